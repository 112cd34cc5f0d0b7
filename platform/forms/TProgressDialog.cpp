#include "platform/forms/TProgressDialog.h"

#include <QShowEvent>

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
    AnswerLabel = new TLabel(this, "AnswerLabel");
    AnswerLabel->SetAutoSize(false);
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

void TProgressDialog::ShowCancelAnswer(const QString& answer) {
    AnswerLabel->SetCaption(answer);
    CancelButton->setEnabled(false);
}

QString TProgressDialog::ElapsedText(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    return QStringLiteral("Прошло %1:%2")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CancelButton->setVisible(static_cast<bool>(OnCancel));
    if (CancelButton->isVisible())
        CancelButton->setFocus();
}

void TProgressDialog::reject() {
    if (CancelButton->isVisible() && CancelButton->isEnabled())
        CancelButton->click();
}
