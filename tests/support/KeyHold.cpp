#include "tests/support/KeyHold.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace {

void ToFocusWindow(QEvent::Type type, int key, bool repeated) {
    if (QWindow* window = QGuiApplication::focusWindow())
        qt_handleKeyEvent(window, type, key, Qt::NoModifier, QString(), repeated);
}

} // namespace

KeyHold::KeyHold(int key, int ms) : key(key), ms(ms) {
    held.start();
    repeats.setInterval(RepeatMs);
    QObject::connect(&repeats, &QTimer::timeout, [this] { Repeat(); });
    repeats.start();
    // A timer of its own: a timer's handler does not run again while it is still running, and
    // the press may start a run, or a question, that waits in a loop of its own.
    QTimer::singleShot(0, [this] { ToFocusWindow(QEvent::KeyPress, this->key, false); });
}

void KeyHold::Repeat() {
    if (held.elapsed() >= ms) {
        repeats.stop();
        ToFocusWindow(QEvent::KeyRelease, key, false);
        released = true;
        return;
    }
    ToFocusWindow(QEvent::KeyRelease, key, true);
    ToFocusWindow(QEvent::KeyPress, key, true);
}
