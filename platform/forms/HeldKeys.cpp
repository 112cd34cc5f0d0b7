#include "platform/forms/HeldKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// The same key event on its way from the widget that took it up to a parent, or the widget
// itself again.
bool OnTheWayUp(const QWidget* taker, const QWidget* receiver) {
    return receiver == taker || receiver->isAncestorOf(taker);
}

} // namespace

HeldKeys::HeldKeys() {
    QCoreApplication::instance()->installEventFilter(this);
}

HeldKeys::~HeldKeys() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool HeldKeys::eventFilter(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    return type == QEvent::KeyPress ? Pressed(widget, key) : Released(widget, key);
}

// The window system repeats a held key as a release and a press of the same moment. X11 marks
// them as a repeat only when the press has already arrived as the release is read, which a
// busy machine does not always manage.
bool HeldKeys::IsRepeat(const QKeyEvent& press) const {
    if (press.isAutoRepeat())
        return true;
    const auto released = lastRelease.constFind(press.key());
    return released != lastRelease.constEnd() && press.timestamp() != 0 &&
           released->Time == press.timestamp();
}

bool HeldKeys::Pressed(QWidget* receiver, const QKeyEvent& press) {
    QPointer<QWidget>& taker = pressedOn[press.key()];
    if (IsRepeat(press)) {
        if (!taker)
            taker = lastRelease.value(press.key()).Taker;
        if (taker && taker->window() != receiver->window())
            return true;
    }
    lastRelease.remove(press.key());
    // A repeat goes on in the widget that has the focus now, as the Tab key moves it.
    if (!taker || !OnTheWayUp(taker, receiver))
        taker = receiver;
    return false;
}

bool HeldKeys::Released(QWidget* receiver, const QKeyEvent& release) {
    const auto held = pressedOn.find(release.key());
    if (held == pressedOn.end())
        return false;
    const QPointer<QWidget> taker = held.value();
    if (!taker || OnTheWayUp(taker, receiver)) {
        if (!release.isAutoRepeat()) {
            pressedOn.erase(held);
            lastRelease.insert(release.key(), {release.timestamp(), taker});
        }
        return false;
    }
    // Each repeat comes with a release of its own.
    if (release.isAutoRepeat())
        return taker->window() != receiver->window();
    pressedOn.erase(held);
    lastRelease.insert(release.key(), {release.timestamp(), taker});
    QKeyEvent forTaker(QEvent::KeyRelease, release.key(), release.modifiers(),
                       release.nativeScanCode(), release.nativeVirtualKey(),
                       release.nativeModifiers(), release.text(), false, release.count());
    forTaker.setTimestamp(release.timestamp());
    QCoreApplication::sendEvent(taker, &forTaker);
    return true;
}
