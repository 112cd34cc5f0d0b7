/*
 * Shows a long job in a window of fixed size that grows once, by one row, at the first counted
 * progress. The owner feeds it through the setters. A request to stop goes from Esc, the close box
 * or the button through CancelButton to OnCancel, until ShowCancelAnswer disables that button.
 * OnCancel has to be set before the dialog is shown, since showEvent decides by it whether the
 * button appears.
 */
#include "platform/forms/TProgressDialog.h"

#include "platform/core/DurationText.h"

#include <QShowEvent>
#include <limits>

namespace {

constexpr int ProgressRowHeight = 40;

// A bar's range is an int; a larger count is shown at a coarser grain.
int BarUnits(qint64 units, qint64 total) {
    // Adding 1 keeps the grain above zero and the result within an int: a total of 5000000000
    // gives a grain of 3 and 1666666666 units.
    const qint64 grain = total / std::numeric_limits<int>::max() + 1;
    return static_cast<int>(units / grain);
}

} // namespace

TProgressDialog::TProgressDialog(QWidget* owner)
    : QDialog(owner), ownerCloseBox(owner ? owner->window() : nullptr) {
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(owner ? owner->window()->windowTitle() : QString());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    // The owner's designed font.
    setAttribute(Qt::WA_WindowPropagation);
    setFixedSize(320, 104);

    StepLabel = new TLabel(this, "StepLabel");
    StepLabel->SetAutoSize(false);
    StepLabel->SetBounds(10, 10, 300, 16);
    TimeLabel = new TLabel(this, "TimeLabel");
    TimeLabel->SetAutoSize(false);
    TimeLabel->SetBounds(10, 30, 300, 16);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(10, 50, 300, 16);
    ProgressBar->setTextVisible(false);
    // Hidden explicitly, because Qt otherwise shows a child together with its parent.
    ProgressBar->hide();
    ProgressLabel = new TLabel(this, "ProgressLabel");
    ProgressLabel->SetAutoSize(false);
    ProgressLabel->SetBounds(10, 70, 300, 16);
    ProgressLabel->hide();
    AnswerLabel = new TLabel(this, "AnswerLabel");
    AnswerLabel->SetAutoSize(false);
    // The same place as the hidden bar; the first progress moves this label down to 90.
    AnswerLabel->SetBounds(10, 50, 300, 16);
    CancelButton = new TBitBtn(this, "CancelButton");
    CancelButton->SetBounds(122, 72, 75, 25);
    CancelButton->SetCaption(QStringLiteral("Отмена"));
    CancelButton->OnClick = [this](TObject* sender) {
        if (OnCancel)
            OnCancel(sender);
    };
}

void TProgressDialog::SetStep(const QString& step) {
    StepLabel->SetCaption(step);
}

void TProgressDialog::SetElapsed(qint64 milliseconds) {
    TimeLabel->SetCaption(ElapsedText(milliseconds));
}

void TProgressDialog::SetProgress(qint64 done, qint64 total, std::optional<qint64> remainingMs,
                                  const QString& line) {
    ShowProgressControls();
    // A total of zero lands here too; Qt draws the range 0 to 0 as a busy bar.
    if (done >= total) {
        ProgressBar->setRange(0, 0);
    } else {
        ProgressBar->setRange(0, BarUnits(total, total));
        // Scaled by the same total as the range, so both share one grain and the proportion holds.
        ProgressBar->setValue(BarUnits(done, total));
    }
    ProgressLabel->SetCaption(remainingMs ? line + RemainingText(*remainingMs) : line);
    ProgressBar->setAccessibleName(line);
}

// The bar and its line go between the time and the answer to a stop.
void TProgressDialog::ShowProgressControls() {
    // Once show() was called isHidden is false, even while the dialog itself is off the screen, so
    // the row is added only once.
    if (!ProgressBar->isHidden())
        return;
    ProgressBar->show();
    ProgressLabel->show();
    AnswerLabel->move(AnswerLabel->x(), AnswerLabel->y() + ProgressRowHeight);
    CancelButton->move(CancelButton->x(), CancelButton->y() + ProgressRowHeight);
    setFixedSize(width(), height() + ProgressRowHeight);
}

void TProgressDialog::ShowCancelAnswer(const QString& answer) {
    AnswerLabel->SetCaption(answer);
    CancelButton->setEnabled(false);
}

void TProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CancelButton->setVisible(static_cast<bool>(OnCancel));
    if (CancelButton->isVisible())
        CancelButton->setFocus();
}

void TProgressDialog::reject() {
    // The base reject is not called, as it would hide the dialog while the work still runs. With
    // the button hidden or spent, the key does nothing.
    if (CancelButton->isVisible() && CancelButton->isEnabled())
        CancelButton->click();
}
