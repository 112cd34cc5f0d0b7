#include "platform/forms/TProgressDialog.h"

#include "platform/core/DurationText.h"

#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <limits>

namespace {

constexpr int Margin = 10;
constexpr int DesignedTextWidth = 300;
constexpr int RowHeight = 16;
constexpr int RowGap = 4;
constexpr int ButtonGap = 6;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int BottomMargin = 7;

// A bar's range is an int; a larger count is shown at a coarser grain.
int BarUnits(qint64 units, qint64 total) {
    // Adding 1 keeps the grain above zero and the result within an int: a total of 5000000000
    // gives a grain of 3 and 1666666666 units.
    const qint64 grain = total / std::numeric_limits<int>::max() + 1;
    return static_cast<int>(units / grain);
}

} // namespace

TProgressDialog::TProgressDialog(QWidget* owner)
    : QDialog(owner), ownerCloseBox(owner ? owner->window() : nullptr),
      textWidth(DesignedTextWidth) {
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(owner ? owner->window()->windowTitle() : QString());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    // The owner's designed font.
    setAttribute(Qt::WA_WindowPropagation);

    StepLabel = NewTextRow("StepLabel");
    TimeLabel = NewTextRow("TimeLabel");
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    ProgressLabel = NewTextRow("ProgressLabel");
    ProgressLabel->hide();
    AnswerLabel = NewTextRow("AnswerLabel");
    CancelButton = new TBitBtn(this, "CancelButton");
    CancelButton->SetBounds(0, 0, ButtonWidth, ButtonHeight);
    CancelButton->SetCaption(QStringLiteral("Отмена"));
    CancelButton->OnClick = [this](TObject* sender) {
        if (OnCancel)
            OnCancel(sender);
    };
    Arrange();
}

TLabel* TProgressDialog::NewTextRow(const char* name) {
    auto* label = new TLabel(this, name);
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    label->SetBounds(Margin, 0, DesignedTextWidth, RowHeight);
    return label;
}

void TProgressDialog::SetStep(const QString& step) {
    StepLabel->SetCaption(step);
    Arrange();
}

void TProgressDialog::SetElapsed(qint64 milliseconds) {
    TimeLabel->SetCaption(ElapsedText(milliseconds));
    Arrange();
}

void TProgressDialog::SetProgress(qint64 done, qint64 total, std::optional<qint64> remainingMs,
                                  const QString& line) {
    // The bar and its line go between the time and the answer to a stop.
    ProgressBar->show();
    ProgressLabel->show();
    if (done >= total) {
        ProgressBar->setRange(0, 0);
    } else {
        ProgressBar->setRange(0, BarUnits(total, total));
        ProgressBar->setValue(BarUnits(done, total));
    }
    ProgressLabel->SetCaption(remainingMs ? line + RemainingText(*remainingMs) : line);
    ProgressBar->setAccessibleName(line);
    Arrange();
}

void TProgressDialog::ShowCancelAnswer(const QString& answer) {
    AnswerLabel->SetCaption(answer);
    CancelButton->setEnabled(false);
    Arrange();
}

// The rows one under the other, the button centred below them. A row keeps the height its
// longest text took, so that the button stays under the pointer while texts come and go.
void TProgressDialog::Arrange() {
    textWidth = std::max(textWidth, WidestTextNeeded());
    int top = PlaceTextRow(StepLabel, Margin);
    top = PlaceTextRow(TimeLabel, top);
    if (!ProgressBar->isHidden()) {
        ProgressBar->setGeometry(Margin, top, textWidth, RowHeight);
        top = PlaceTextRow(ProgressLabel, top + RowHeight + RowGap);
    }
    const int buttonTop = PlaceTextRow(AnswerLabel, top) - RowGap + ButtonGap;
    const int width = textWidth + 2 * Margin;
    CancelButton->move((width - ButtonWidth) / 2, buttonTop);
    setFixedSize(width, buttonTop + ButtonHeight + BottomMargin);
    KeepOnScreen();
}

// A word no line of the designed width holds widens the window, as far as the screen allows.
int TProgressDialog::WidestTextNeeded() const {
    int widest = 0;
    for (const TLabel* label : {StepLabel, TimeLabel, ProgressLabel, AnswerLabel})
        widest = std::max(widest, label->minimumSizeHint().width());
    const int frame = frameGeometry().width() - width();
    return std::min(widest, screen()->availableGeometry().width() - frame - 2 * Margin);
}

// Where the next row begins.
int TProgressDialog::PlaceTextRow(TLabel* label, int top) {
    const int height = std::max(label->height(), label->heightForWidth(textWidth));
    label->setGeometry(Margin, top, textWidth, height);
    return top + height + RowGap;
}

// Grown past an edge of the screen, the window moves back onto it.
void TProgressDialog::KeepOnScreen() {
    if (!isVisible())
        return;
    const QRect available = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const int left =
        std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int top =
        std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    if (left != frame.left() || top != frame.top())
        move(left, top);
}

void TProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CancelButton->setVisible(static_cast<bool>(OnCancel));
    if (CancelButton->isVisible())
        CancelButton->setFocus();
}

void TProgressDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    KeepOnScreen();
}

void TProgressDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    KeepOnScreen();
}

void TProgressDialog::reject() {
    // The base reject is not called, as it would hide the dialog while the work still runs. With
    // the button hidden or spent, the key does nothing.
    if (CancelButton->isVisible() && CancelButton->isEnabled())
        CancelButton->click();
}
