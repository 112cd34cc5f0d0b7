#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

// What a test saw of a message box it answered.
struct MessageBoxSeen {
    bool Shown = false;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> Buttons;
    // As they read, in the language of the program.
    QStringList ButtonTexts;
};

// While it lives, any modal window that opens is recorded and closed: for steps that must
// ask and tell nothing. The progress window is left alone: it shows whenever the machine is
// slow enough for an action to last half a second, and closing it would stop the action.
class UnexpectedModalWatch {
public:
    UnexpectedModalWatch();
    ~UnexpectedModalWatch();
    UnexpectedModalWatch(const UnexpectedModalWatch&) = delete;
    UnexpectedModalWatch& operator=(const UnexpectedModalWatch&) = delete;

    // The texts of the windows that opened, message boxes by their text.
    QStringList Seen() const { return *seen; }

private:
    std::shared_ptr<QStringList> seen = std::make_shared<QStringList>();
    std::unique_ptr<QTimer> timer;
};

// Queues the answer to the next modal window: it must be a message box; its contents are
// recorded and `button` is clicked on it, as a person would.
std::shared_ptr<MessageBoxSeen> AnswerMessageBox(QMessageBox::StandardButton button);
