#include "platform/forms/TDestroyedWindowRelay.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

TDestroyedWindowRelay::TDestroyedWindowRelay(QWidget* window) : window(window) {
    // The offscreen platform answers for X11 too, without a connection.
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    qApp->installNativeEventFilter(this);
    installed = true;
}

TDestroyedWindowRelay::~TDestroyedWindowRelay() {
    if (installed)
        qApp->removeNativeEventFilter(this);
}

// The window's own destruction, by Qt, leaves it without the id the event names.
bool TDestroyedWindowRelay::nativeEventFilter(const QByteArray& eventType, void* message,
                                              qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t" || !window)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY)
        return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (destroyed->window == window->internalWinId())
        // Queued: the close handling may save, wait for a run to stop, or show a dialog.
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    return false;
}
