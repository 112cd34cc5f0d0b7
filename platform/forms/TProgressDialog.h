#pragma once

#include "platform/forms/TBitBtn.h"
#include "platform/forms/TCloseBoxRelay.h"
#include "platform/forms/TLabel.h"
#include "platform/forms/TNotifyEvent.h"

#include <QDialog>
#include <QProgressBar>
#include <optional>

// The modal window of a long piece of work: the step that runs, the time so far, for work that
// counts what it has done a bar and a line of how far it is, and, for work that can be
// stopped, "Отмена", which Esc and the close box press too. It closes only when
// its owner hides it at the end of the work. The owner's window, which it blocks, can still be
// closed through its close box.
class TProgressDialog : public QDialog {
    Q_OBJECT

public:
    explicit TProgressDialog(QWidget* owner);

    TLabel* StepLabel;
    TLabel* TimeLabel;
    // Shown from the first progress on.
    QProgressBar* ProgressBar;
    TLabel* ProgressLabel;
    TLabel* AnswerLabel;
    TBitBtn* CancelButton;

    // Runs when the person asks to stop; without it the dialog offers no way to.
    TNotifyEvent OnCancel;

    void SetStep(const QString& step);
    void SetElapsed(qint64 milliseconds);
    // `line` tells how far the work is; the time left follows it. Once `done` has reached
    // `total` the bar is busy: the work goes on for an amount it could not count.
    void SetProgress(qint64 done, qint64 total, std::optional<qint64> remainingMs,
                     const QString& line);
    // What became of the request to stop, shown from then on; the button is spent.
    void ShowCancelAnswer(const QString& answer);

protected:
    void showEvent(QShowEvent* event) override;
    // Esc and the close box.
    void reject() override;

private:
    void ShowProgressControls();

    TCloseBoxRelay ownerCloseBox;
};
