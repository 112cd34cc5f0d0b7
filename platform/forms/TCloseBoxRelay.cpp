/*
 * Watches the raw xcb events of the whole application for a window manager's request to close one
 * window, and acts only while another window is modal. The constructor looks up the two atoms such
 * a request is recognised by and then installs the filter; without an X11 connection neither
 * happens. A matching request is taken from Qt and becomes a queued close().
 */
#include "platform/forms/TCloseBoxRelay.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// The 1 asks only for an atom that already exists; a name nobody has interned, like a failed
// request, yields XCB_ATOM_NONE. The reply is malloc'ed by xcb, hence std::free.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

TCloseBoxRelay::TCloseBoxRelay(QWidget* window) : window(window) {
    // The offscreen platform answers for X11 too, without a connection.
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    protocolsAtom = InternAtom(connection, "WM_PROTOCOLS");
    deleteWindowAtom = InternAtom(connection, "WM_DELETE_WINDOW");
    qApp->installNativeEventFilter(this);
    installed = true;
}

TCloseBoxRelay::~TCloseBoxRelay() {
    if (installed)
        qApp->removeNativeEventFilter(this);
}

bool TCloseBoxRelay::nativeEventFilter(const QByteArray& eventType, void* message,
                                       qintptr* /*result*/) {
    // The order matters: the event type makes the casts of the message valid, and IsCloseRequest
    // rules out a destroyed window before Blocked dereferences it.
    if (eventType != "xcb_generic_event_t" || !IsCloseRequest(message) || !Blocked())
        return false;
    // Queued: the close handling may run a dialog, which must not nest in the event's delivery.
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    return true;
}

bool TCloseBoxRelay::IsCloseRequest(const void* message) const {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by another client, as close requests are,
    // so it is masked off before comparing.
    if (!window || deleteWindowAtom == XCB_ATOM_NONE ||
        (event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    return request->format == 32 && request->type == protocolsAtom &&
           request->data.data32[0] == deleteWindowAtom &&
           request->window == window->internalWinId();
}

// An unblocked window gets its close request from Qt itself.
bool TCloseBoxRelay::Blocked() const {
    const QWindow* modal = QGuiApplication::modalWindow();
    return modal && modal != window->windowHandle();
}
