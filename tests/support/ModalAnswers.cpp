/*
 * Deals with modal windows for tests while the code that opened them is still waiting. One path
 * queues a handler that records a message box and clicks a button; the other looks for modal
 * windows on a timer and closes them. Both report through shared objects that their callbacks own
 * too.
 */
#include "tests/support/ModalAnswers.h"

#include "platform/forms/TApplication.h"
#include "platform/forms/TProgressDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

std::shared_ptr<MessageBoxSeen> AnswerMessageBox(QMessageBox::StandardButton button) {
    auto seen = std::make_shared<MessageBoxSeen>();
    // The handler runs after this function has returned, so it holds the record by shared pointer
    // and the button by value.
    Application->AnswerNextModal([seen, button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) {
            ADD_FAILURE() << "expected a message box, got " << dialog->metaObject()->className();
            // Closed although the test has failed, or the code that opened it would go on waiting.
            dialog->close();
            return;
        }
        // Everything is read before the click, which ends the box.
        seen->Shown = box->isVisible();
        seen->Title = box->windowTitle();
        seen->Text = box->text();
        seen->Icon = box->icon();
        for (QAbstractButton* each : box->buttons()) {
            seen->Buttons << box->standardButton(each);
            seen->ButtonTexts << each->text();
        }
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

UnexpectedModalWatch::UnexpectedModalWatch() : timer(std::make_unique<QTimer>()) {
    QObject::connect(timer.get(), &QTimer::timeout, [seen = seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || qobject_cast<TProgressDialog*>(modal))
            return;
        auto* box = qobject_cast<QMessageBox*>(modal);
        *seen << (box ? box->text() : modal->windowTitle());
        modal->close();
    });
    timer->start(20);
}

UnexpectedModalWatch::~UnexpectedModalWatch() = default;
