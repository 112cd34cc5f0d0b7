#include "platform/forms/TBackgroundRun.h"

#include "platform/core/WorkBesideEventLoop.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TProgressDialog.h"
#include "platform/forms/TScreen.h"

#include <QApplication>
#include <QEvent>
#include <exception>

namespace {

constexpr int ProgressTickMs = 200;
constexpr int CancelRepeatMs = 100;

// What a person does to the windows. It is dropped, as a disabled window would drop it, rather
// than kept for later: kept, a key pressed during the work could answer a question asked
// after it. Releases pass, so that nothing stays pressed.
bool HeldBack(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

TBackgroundRun::TBackgroundRun(QWidget* owner) : owner(owner) {
    progressDelay.setSingleShot(true);
    progressDelay.setInterval(ProgressDelayMs);
    connect(&progressDelay, &QTimer::timeout, this, [this] { ShowProgress(); });
    progressTick.setInterval(ProgressTickMs);
    connect(&progressTick, &QTimer::timeout, this, [this] { UpdateProgress(); });
    cancelRepeat.setInterval(CancelRepeatMs);
    connect(&cancelRepeat, &QTimer::timeout, this, [this] { OnCancel(); });
}

TBackgroundRun::~TBackgroundRun() = default;

void TBackgroundRun::Execute(const TWork& work) {
    if (Application->ActiveRun())
        throw Refused();
    const TBusyCursor busy;
    Application->SetActiveRun(this);
    qApp->installEventFilter(this);
    report.Start();
    // Once the program is closing, work that can stop does not begin.
    if (Application->ClosePending())
        Cancel();
    const std::exception_ptr failure = RunToEnd(work);
    progressDelay.stop();
    progressTick.stop();
    cancelRepeat.stop();
    qApp->removeEventFilter(this);
    Application->SetActiveRun(nullptr);
    // What the work last told stays the dialog's last word.
    if (dialog)
        UpdateProgress();
    CloseProgress();
    if (failure)
        std::rethrow_exception(failure);
}

std::exception_ptr TBackgroundRun::RunToEnd(const TWork& work) {
    progressDelay.start();
    return RunBesideEventLoop([&] { work(*this); });
}

void TBackgroundRun::SetStep(const QString& value) {
    report.SetStep(value);
}

void TBackgroundRun::SetProgress(qint64 done, qint64 total, const QString& line) {
    report.SetProgress(done, total, line);
    // Not left for the next tick: the last figures may come just before the work ends.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (dialog)
                UpdateProgress();
        },
        Qt::QueuedConnection);
}

void TBackgroundRun::Cancel() {
    if (!OnCancel || cancelAnswer)
        return;
    const bool accepted = OnCancel();
    cancelAnswer = accepted ? QStringLiteral("Отменяется…") : CancelRefusedText;
    if (accepted) {
        report.StopAccepted();
        cancelRepeat.start();
    }
    // The time left goes as the answer comes.
    if (dialog) {
        dialog->ShowCancelAnswer(*cancelAnswer);
        UpdateProgress();
    }
}

void TBackgroundRun::ShowProgress() {
    dialog = std::make_unique<TProgressDialog>(owner);
    if (OnCancel)
        dialog->OnCancel = [this](TObject*) { Cancel(); };
    if (cancelAnswer)
        dialog->ShowCancelAnswer(*cancelAnswer);
    UpdateProgress();
    dialog->show();
    // Still busy, but the dialog's button can be pressed.
    QApplication::changeOverrideCursor(Qt::BusyCursor);
    progressTick.start();
}

// The keyboard goes back to the window the dialog took it from, as it had it before the run;
// a press meant for the dialog as it goes reaches nothing beneath it.
void TBackgroundRun::CloseProgress() {
    if (!dialog)
        return;
    const bool hadTheKeyboard = dialog->isActiveWindow();
    const QRect frame = dialog->frameGeometry();
    dialog.reset();
    Application->WindowClosed(frame);
    if (hadTheKeyboard && owner && owner->isVisible())
        owner->window()->activateWindow();
}

void TBackgroundRun::UpdateProgress() {
    const ProgressReport::Reading reading = report.Read();
    dialog->SetStep(reading.Step);
    const ProgressEstimate& progress = reading.Progress;
    if (progress.Known())
        dialog->SetProgress(progress.Done(), progress.Total(), progress.RemainingMs(),
                            reading.Line);
    dialog->SetElapsed(report.ElapsedMs());
}

bool TBackgroundRun::BelongsToDialog(const QObject* receiver) const {
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return dialog && widget && widget->window() == dialog.get();
}

bool TBackgroundRun::eventFilter(QObject* receiver, QEvent* event) {
    return HeldBack(event->type()) && receiver->isWidgetType() && !BelongsToDialog(receiver);
}
