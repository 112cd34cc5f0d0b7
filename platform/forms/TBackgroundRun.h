#pragma once

#include "platform/core/ProgressReport.h"
#include "platform/core/WorkProgress.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TProgressDialog;

// A handler's slow work (database statements) on a thread of its own, while the handler waits
// for it in a local event loop: the windows go on painting and answering the window manager,
// while user input to them is dropped, so that no other handler can start and nothing
// visible changes; the busy cursor shows. Work still running after ProgressDelayMs shows a
// modal progress dialog, the one window that takes input; a press meant for it as it closes
// reaches nothing beneath it. Execute returns once the work has ended, rethrowing what it
// threw. The work must touch no widget.
// One run at a time: timers and posted events still reach the windows meanwhile, and a
// handler they start may ask for another run, which is refused.
class TBackgroundRun : public QObject, public WorkProgress {
    Q_OBJECT

public:
    // Thrown by Execute when another run is in progress; the handler that asked ends there,
    // as if its input had been dropped, and the event loop shows nothing.
    struct Refused : std::exception {
        const char* what() const noexcept override { return "another run is in progress"; }
    };

    using TWork = std::function<void(TBackgroundRun& run)>;
    // Asked on the user-interface thread to stop the work: whether it will.
    using TCancelRequest = std::function<bool()>;

    static constexpr int ProgressDelayMs = 500;

    // The progress dialog belongs to `owner`, whose caption it carries.
    explicit TBackgroundRun(QWidget* owner);
    ~TBackgroundRun() override;
    TBackgroundRun(const TBackgroundRun&) = delete;
    TBackgroundRun& operator=(const TBackgroundRun&) = delete;

    // Without it the work cannot be stopped and the dialog offers no "Отмена". With it,
    // "Отмена", Esc, the dialog's close box and a request to close a window ask it, once;
    // an accepted stop is asked again until the work ends.
    TCancelRequest OnCancel;
    // Shown when OnCancel refuses.
    QString CancelRefusedText;

    // Throws Refused, running nothing, while another run is in progress.
    void Execute(const TWork& work);
    // The step the dialog names; from any thread.
    void SetStep(const QString& step) override;
    // How many of the work's units are done, of how many; from any thread. The dialog shows
    // a bar, busy once the total is reached, and `line`, to which it adds the time left once
    // there is enough to go on. It shows each as soon as it comes.
    void SetProgress(qint64 done, qint64 total, const QString& line) override;
    // Asks OnCancel, if any, to stop the work.
    void Cancel();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    // Runs the work on its thread and waits for it in a local event loop; what it threw.
    std::exception_ptr RunToEnd(const TWork& work);
    void ShowProgress();
    void CloseProgress();
    void UpdateProgress();
    bool BelongsToDialog(const QObject* receiver) const;

    QPointer<QWidget> owner;
    std::unique_ptr<TProgressDialog> dialog;
    QTimer progressDelay;
    QTimer progressTick;
    QTimer cancelRepeat;
    std::optional<QString> cancelAnswer;
    ProgressReport report;
};
