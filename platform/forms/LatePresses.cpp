#include "platform/forms/LatePresses.h"

#include "platform/core/MonotonicClock.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

LatePresses::LatePresses() {
    QCoreApplication::instance()->installEventFilter(this);
}

LatePresses::~LatePresses() {
    QCoreApplication::instance()->removeEventFilter(this);
}

void LatePresses::WindowClosed(const QRect& frame) {
    closedFrame = frame;
    closedAtMs = MonotonicClock::NowMs();
}

bool LatePresses::eventFilter(QObject* receiver, QEvent* event) {
    if (!receiver->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return Pressed(static_cast<const QMouseEvent&>(*event));
    case QEvent::MouseButtonRelease:
        return Released(static_cast<const QMouseEvent&>(*event));
    default:
        return false;
    }
}

// Each press begins a click of its own, late or not; a double click goes the way of the press
// it follows.
bool LatePresses::Pressed(const QMouseEvent& press) {
    const bool late = Late(press) || (press.type() == QEvent::MouseButtonDblClick &&
                                      dropped.testFlag(press.button()));
    dropped.setFlag(press.button(), late);
    return late;
}

bool LatePresses::Released(const QMouseEvent& release) {
    if (!dropped.testFlag(release.button()))
        return false;
    dropped.setFlag(release.button(), false);
    return true;
}

// A press counts from the moment it arrives, close behind the moment it was made: the event's
// own time is on the window system's clock, which nothing here can read.
bool LatePresses::Late(const QMouseEvent& press) const {
    return closedFrame.contains(press.globalPosition().toPoint()) &&
           MonotonicClock::NowMs() - closedAtMs <=
               QGuiApplication::styleHints()->mouseDoubleClickInterval();
}
