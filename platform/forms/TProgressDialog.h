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
// Every text shows whole: it wraps at the window's width, which grows for a word too long for
// it, and the window grows for the lines, staying on the screen.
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
    // `line` tells how far the work is; the time left, if known, follows it. Once `done` has
    // reached `total` the bar is busy: the work goes on for an amount it could not count.
    void SetProgress(qint64 done, qint64 total, std::optional<qint64> remainingMs,
                     const QString& line);
    // What became of the request to stop, shown from then on; the button is spent.
    void ShowCancelAnswer(const QString& answer);

protected:
    void showEvent(QShowEvent* event) override;
    // A window manager carries out a resize or a move, and adds its frame, when it gets to it:
    // only then are the window's size and frame known.
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Esc and the close box.
    void reject() override;

private:
    TLabel* NewTextRow(const char* name);
    void Arrange();
    int WidestTextNeeded() const;
    int PlaceTextRow(TLabel* label, int top);
    void KeepOnScreen();

    TCloseBoxRelay ownerCloseBox;
    int textWidth;
};
