#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

// Keeps each key held down with the widget that took its press, wherever the keyboard focus
// goes meanwhile (a window that opens, the progress window of a run): its release goes to
// that widget, so that nothing there stays pressed or repeating, and its repeats reach no
// other window, so that a key held on a button does not answer the question the button asks.
// While it lives it watches every key of the application.
class HeldKeys : public QObject {
public:
    HeldKeys();
    ~HeldKeys() override;
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    struct Release {
        quint64 Time = 0;
        QPointer<QWidget> Taker;
    };

    // Whether the event is to be dropped.
    bool Pressed(QWidget* receiver, const QKeyEvent& press);
    bool Released(QWidget* receiver, const QKeyEvent& release);
    bool IsRepeat(const QKeyEvent& press) const;

    QHash<int, QPointer<QWidget>> pressedOn;
    QHash<int, Release> lastRelease;
};
