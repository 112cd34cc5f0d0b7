#pragma once

#include "platform/core/Exception.h"

#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class HeldKeys;
class LatePresses;
class QApplication;
class QDialog;
class QRect;
class QTranslator;
class QWidget;
class TBackgroundRun;
class TDestroyedWindowRelay;
class TForm;

// The program's application object: message loop, modal message box, standard error dialog
// and the forms it owns until the process ends. Each key held down stays with the widget that
// took its press (HeldKeys); a mouse press meant for a window as it closed reaches nothing
// (LatePresses).
class TApplication {
public:
    // Message-box buttons and answers, with the values the host platform gave them.
    enum MessageBoxFlags {
        MB_OK = 0x0,
        MB_YESNO = 0x4,
        MB_ICONERROR = 0x10,
        MB_ICONINFORMATION = 0x40
    };
    enum MessageBoxResult { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

    explicit TApplication(QApplication& app);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Loads Qt's own texts (standard buttons, dialogs, context menus) in the language of the
    // default locale: the user's, unless the program has set one of its own. In Russian, the
    // message boxes and the file dialog read so even where Qt's translations are missing.
    void Initialize();
    bool MainFormOnTaskBar = false;

    // Creates a form owned by the application; the first one created is the main form, which
    // closes, ending the program, also when another client destroys its window.
    template <class Form> void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>(nullptr);
        reference = form.get();
        Adopt(std::move(form));
    }
    TForm* MainForm() const { return mainForm; }

    // Shows the main form and runs the message loop until it closes.
    void Run();

    // The caption of the error dialog: the executable's file name up to its first point,
    // every letter after the first in lower case, until the program gives its own.
    QString Title() const { return title; }
    void SetTitle(const QString& value) { title = value; }

    // While a close waits for its handler to return, no box waits for an answer: it is taken
    // as closed unanswered. Once the session ends nobody is there to read one: its text goes
    // to standard error instead.
    int MessageBox(const QString& text, const QString& caption, int flags);
    void ShowException(const Exception& error);
    // A failure whose outcome the user must learn however the program ends: its error box
    // shows also while a close waits (not once the session ends, when nobody reads it), and
    // its text goes to standard error as well.
    void ShowOutcome(const Exception& error);

    // Runs an event handler; what it throws is shown with the error dialog, as the loop
    // would, and the program goes on; a handler whose run was refused ends silently. Closes
    // that waited for it follow once it has returned.
    void HandleEvent(const std::function<void()>& handler);

    // The background run in progress, set by TBackgroundRun.
    TBackgroundRun* ActiveRun() const { return activeRun; }
    void SetActiveRun(TBackgroundRun* run) { activeRun = run; }

    // A request to close a window: false outside a background run, where the caller closes
    // as usual. During a run it asks the run to stop and keeps `close` until the handler that
    // started the run has returned.
    bool DeferClose(std::function<void()> close);
    bool ClosePending() const { return !pendingCloses.empty(); }
    // Closes every window the ordinary way, the end of the program on request from outside
    // (the end of the session); during a background run, once it has stopped.
    void CloseAllWindows();
    bool SessionEnding() const { return sessionEnding; }

    // A window has just gone from `frame`, in global coordinates: a press there in the next
    // moments was meant for it.
    void WindowClosed(const QRect& frame);

    // Runs a modal dialog; the next queued answer, if any, is given the shown dialog.
    int ExecModal(QDialog& dialog);

    // For tests: the next modal dialog is handed to this once it is shown, instead of
    // waiting for a person. Answers are used in the order they were queued.
    void AnswerNextModal(std::function<void(QWidget* dialog)> answer);
    bool HasPendingAnswers() const { return !answers.empty(); }

    static QString TitleFromExecutable(const QString& filePath);
    // The error dialog's text: a period is added after a last character whose code is above
    // the period's.
    static QString ErrorDialogText(const QString& message);

private:
    void Adopt(std::unique_ptr<TForm> form);
    int ShowMessageBox(const QString& text, const QString& caption, int flags);
    void PostPendingCloses();
    static void NoteOnStandardError(const QString& text);

    QApplication& app;
    QString title;
    std::vector<std::unique_ptr<TForm>> forms;
    TForm* mainForm = nullptr;
    std::unique_ptr<TDestroyedWindowRelay> mainFormDestroyed;
    std::unique_ptr<QTranslator> ownTexts;
    std::unique_ptr<QTranslator> translator;
    std::unique_ptr<HeldKeys> heldKeys;
    std::unique_ptr<LatePresses> latePresses;
    std::deque<std::function<void(QWidget*)>> answers;
    TBackgroundRun* activeRun = nullptr;
    std::vector<std::function<void()>> pendingCloses;
    bool sessionEnding = false;
};

extern TApplication* Application;
