#include "ModalAnswers.h"

#include "TApplication.h"

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

std::shared_ptr<MessageBoxSeen> AnswerMessageBox(QMessageBox::StandardButton button) {
    auto seen = std::make_shared<MessageBoxSeen>();
    Application->AnswerNextModal([seen, button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) {
            ADD_FAILURE() << "expected a message box, got " << dialog->metaObject()->className();
            dialog->close();
            return;
        }
        seen->Shown = box->isVisible();
        seen->Title = box->windowTitle();
        seen->Text = box->text();
        seen->Icon = box->icon();
        for (QAbstractButton* each : box->buttons())
            seen->Buttons << box->standardButton(each);
        QAbstractButton* target = box->button(button);
        if (!target) {
            ADD_FAILURE() << "the message box has no such button";
            box->close();
            return;
        }
        QTest::mouseClick(target, Qt::LeftButton);
    });
    return seen;
}
