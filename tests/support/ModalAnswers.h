#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <memory>

// What a test saw of a message box it answered.
struct MessageBoxSeen {
    bool Shown = false;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> Buttons;
};

// Queues the answer to the next modal window: it must be a message box; its contents are
// recorded and `button` is clicked on it, as a person would.
std::shared_ptr<MessageBoxSeen> AnswerMessageBox(QMessageBox::StandardButton button);
