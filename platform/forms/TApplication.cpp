/*
 * Runs the main form and the message loop, and brings message boxes, handler failures and window
 * closes together so that they do not get in each other's way. Initialize and the creation of the
 * forms come before Run. A close asked for during a background run cancels the run, waits in
 * pendingCloses and is posted to the loop once the handler has returned. Until then, and for good
 * once sessionEnding is set, MessageBox answers by itself instead of opening a box.
 */
#include "platform/forms/TApplication.h"

#include "platform/forms/HeldKeys.h"
#include "platform/forms/LatePresses.h"
#include "platform/forms/RussianQtTexts.h"
#include "platform/forms/TBackgroundRun.h"
#include "platform/forms/TDestroyedWindowRelay.h"
#include "platform/forms/TForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <utility>

TApplication* Application = nullptr;

TApplication::TApplication(QApplication& app)
    : app(app), title(TitleFromExecutable(QCoreApplication::applicationFilePath())),
      heldKeys(std::make_unique<HeldKeys>()), latePresses(std::make_unique<LatePresses>()) {
    Application = this;
}

TApplication::~TApplication() {
    // The relay was built on the main form, so it goes before that form does. Application stays
    // set until the end, since the forms' destructors may still use it.
    mainFormDestroyed.reset();
    forms.clear();
    for (QTranslator* installed : {translator.get(), ownTexts.get()})
        if (installed)
            QCoreApplication::removeTranslator(installed);
    Application = nullptr;
}

void TApplication::Initialize() {
    // Translators installed later are asked first: Qt's own before the program's.
    if (QLocale().language() == QLocale::Russian) {
        ownTexts = std::make_unique<RussianQtTexts>();
        QCoreApplication::installTranslator(ownTexts.get());
    }
    translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator.get());
    // Window titles are the forms' captions alone, with no program name appended.
    QGuiApplication::setApplicationDisplayName(QString());
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    if (!mainForm) {
        mainForm = form.get();
        // A taskbar entry of its own, and the program ends when it closes.
        mainForm->setWindowFlag(Qt::Window, true);
        mainFormDestroyed = std::make_unique<TDestroyedWindowRelay>(mainForm);
    }
    forms.push_back(std::move(form));
}

void TApplication::Run() {
    if (!mainForm)
        return;
    // The end came while the main form was being made, before it could be closed.
    if (sessionEnding) {
        // A quit before exec() has no effect on it, so the loop is not entered at all once the
        // form is closed.
        mainForm->close();
        return;
    }
    mainForm->show();
    app.exec();
}

QString TApplication::TitleFromExecutable(const QString& filePath) {
    // "/opt/REPORT.v2.exe" gives "REPORT" here and "Report" below; a name that begins with a point
    // gives an empty title.
    const QString name = QFileInfo(filePath).fileName().section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString TApplication::ErrorDialogText(const QString& message) {
    // Compares character codes: "Done" becomes "Done.", while "Done!" stays, as "!" is 33 and the
    // period 46.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

int TApplication::MessageBox(const QString& text, const QString& caption, int flags) {
    if (sessionEnding)
        NoteOnStandardError(text);
    // A question nobody answered counts as No, and a box without Yes and No as cancelled, even one
    // that offers OK alone.
    if (ClosePending() || sessionEnding)
        return (flags & MB_YESNO) != 0 ? IDNO : IDCANCEL;
    return ShowMessageBox(text, caption, flags);
}

void TApplication::ShowOutcome(const Exception& error) {
    const QString text = ErrorDialogText(error.Message);
    NoteOnStandardError(text);
    // Goes past MessageBox, which would swallow the box while a close is pending.
    if (!sessionEnding)
        ShowMessageBox(text, title, MB_ICONERROR);
}

int TApplication::ShowMessageBox(const QString& text, const QString& caption, int flags) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Messages may hold "<" or "&", which Qt could otherwise take for markup.
    box.setTextFormat(Qt::PlainText);
    if ((flags & MB_ICONERROR) != 0)
        box.setIcon(QMessageBox::Critical);
    else if ((flags & MB_ICONINFORMATION) != 0)
        box.setIcon(QMessageBox::Information);
    if ((flags & MB_YESNO) != 0) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    ExecModal(box);
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Ok:
        return IDOK;
    default:
        // No button was clicked, as when code ends the dialog, for example a queued answer.
        return (flags & MB_YESNO) != 0 ? IDNO : IDCANCEL;
    }
}

void TApplication::ShowException(const Exception& error) {
    // An error box has OK alone.
    MessageBox(ErrorDialogText(error.Message), title, MB_ICONERROR);
}

void TApplication::HandleEvent(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const TBackgroundRun::Refused&) {
        // A handler that a timer or a posted event started inside another's run.
    } catch (const Exception& error) {
        // With a close pending this shows nothing, since it goes through MessageBox.
        ShowException(error);
    } catch (...) {
        ShowException(Exception(QString()));
    }
    // A handler nested inside another's run returns while that run is still active; the closes
    // then wait for the outer handler.
    if (!activeRun)
        PostPendingCloses();
}

bool TApplication::DeferClose(std::function<void()> close) {
    if (!activeRun)
        return false;
    // Queued before Cancel, so that ClosePending already holds while the run is asked to stop. If
    // the run refuses, the close still waits for its end.
    pendingCloses.push_back(std::move(close));
    activeRun->Cancel();
    return true;
}

// Handed to the message loop, as the requests came: a close inside the handler's stack would
// pull the window from under what called it.
void TApplication::PostPendingCloses() {
    // The list is emptied before the closes run, so a form may ask its closing question in a box
    // again, unless the session is ending.
    for (auto& close : std::exchange(pendingCloses, {}))
        QTimer::singleShot(0, &app, std::move(close));
}

void TApplication::NoteOnStandardError(const QString& text) {
    const QByteArray line =
        (QCoreApplication::applicationName() + QStringLiteral(": ") + text + QLatin1Char('\n'))
            .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void TApplication::CloseAllWindows() {
    // Set before any window closes, so that questions the forms ask on closing are answered
    // without a box.
    sessionEnding = true;
    if (!DeferClose([] { QApplication::closeAllWindows(); }))
        QApplication::closeAllWindows();
}

void TApplication::WindowClosed(const QRect& frame) {
    latePresses->WindowClosed(frame);
}

int TApplication::ExecModal(QDialog& dialog) {
    if (!answers.empty()) {
        auto answer = std::move(answers.front());
        // Removed before the dialog runs, so that a second dialog opened from this one takes the
        // following answer.
        answers.pop_front();
        QPointer<QDialog> shown(&dialog);
        // The zero timer fires only inside the loop that exec() starts below, when the dialog is
        // already shown.
        QTimer::singleShot(0, &dialog, [shown, answer = std::move(answer)] {
            if (shown)
                answer(shown);
        });
    }
    return dialog.exec();
}

void TApplication::AnswerNextModal(std::function<void(QWidget* dialog)> answer) {
    answers.push_back(std::move(answer));
}
