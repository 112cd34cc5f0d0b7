/*
 * Runs a private Xvfb server and drives windows on it by two routes. Finding, clicking and typing
 * each launch a separate xdotool process, while window state, the close message and pictures go
 * through one Xlib connection held for the object's life. Both reach the same server through the
 * display name read from Xvfb's output. The id that WaitForWindow returns is what the other window
 * methods take.
 */
#include "tests/e2e/XDisplay.h"

#include <QElapsedTimer>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdexcept>

namespace {

Display* AsDisplay(void* display) {
    return static_cast<Display*>(display);
}

} // namespace

XDisplay::XDisplay() {
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // With -displayfd, Xvfb picks a free display number itself and writes it to descriptor 1 once
    // it is ready, so servers running side by side do not collide.
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    if (!server.waitForStarted() || !server.waitForReadyRead(20000))
        throw std::runtime_error("Xvfb did not start");
    // The output "99\n" becomes ":99".
    name = QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed());
    display = XOpenDisplay(name.toLatin1().constData());
    if (!display)
        throw std::runtime_error("cannot open display " + name.toStdString());
}

XDisplay::~XDisplay() {
    // The connection must close while the server still runs: Xlib ends the whole process when it
    // loses its server.
    if (display)
        XCloseDisplay(AsDisplay(display));
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
    server.waitForFinished();
}

QString XDisplay::Xdotool(const QStringList& arguments) const {
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    // Blocks for up to 20 s. If xdotool cannot start, the result is an empty string, which
    // WaitForWindow takes as no windows yet.
    xdotool.waitForFinished(20000);
    return QString::fromUtf8(xdotool.readAllStandardOutput());
}

unsigned long XDisplay::WaitForWindow(const QString& title, int timeoutMs) const {
    // xdotool's own name search does not match non-Latin titles: list the program's windows
    // by their class and compare the titles here.
    QElapsedTimer timer;
    timer.start();
    // The time is checked only between rounds, so a slow search can outlast timeoutMs.
    while (timer.elapsed() < timeoutMs) {
        const QStringList windows =
            Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--class"), QStringLiteral("rpo-purge")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& window : windows)
            if (Xdotool({QStringLiteral("getwindowname"), window}).trimmed() == title) {
                // Mapped is not yet ready for keys: give the program a moment to settle.
                QThread::msleep(300);
                return window.toULong();
            }
        QThread::msleep(100);
    }
    return 0;
}

bool XDisplay::WaitUntilGone(unsigned long window, int timeoutMs) const {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        XWindowAttributes attributes{};
        // Errors from earlier requests are delivered here, to the handler they belong to, before
        // it is swapped out.
        XSync(AsDisplay(display), False);
        // Asking about a destroyed window raises BadWindow, and Xlib's default handler would exit
        // the process.
        const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const bool exists = XGetWindowAttributes(AsDisplay(display), window, &attributes) != 0;
        XSync(AsDisplay(display), False);
        XSetErrorHandler(previous);
        // A window that still exists but is unmapped, or has an unmapped ancestor, counts as gone.
        if (!exists || attributes.map_state != IsViewable)
            return true;
        QThread::msleep(100);
    }
    return false;
}

void XDisplay::Click(unsigned long window, int x, int y) const {
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

void XDisplay::Keys(unsigned long window, const QStringList& keys) const {
    Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--window"), QString::number(window),
                        QStringLiteral("--delay"), QStringLiteral("50")} +
            keys);
}

// The text travels as a single argument with no shell between, so spaces and quotes need no
// escaping.
void XDisplay::Type(unsigned long window, const QString& text) const {
    Xdotool({QStringLiteral("type"), QStringLiteral("--window"), QString::number(window),
             QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// This only asks: the window stays until its program acts on the message, so follow it with
// WaitUntilGone.
void XDisplay::RequestClose(unsigned long window) const {
    Display* x = AsDisplay(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    // No reply is awaited, so without the flush the event could sit in Xlib's buffer.
    XFlush(x);
}

// The window must be viewable and wholly on the screen, or XGetImage raises BadMatch.
QImage XDisplay::Grab(unsigned long window) const {
    Display* x = AsDisplay(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    XImage* image =
        XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return {};
    // On the 24-bit screen a pixel is laid out as 0xRRGGBB, which this format takes unchanged.
    QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int row = 0; row < attributes.height; ++row)
        for (int column = 0; column < attributes.width; ++column)
            picture.setPixel(column, row, static_cast<QRgb>(XGetPixel(image, column, row)));
    XDestroyImage(image);
    return picture;
}
