#include "tests/support/XDisplay.h"

#include <QElapsedTimer>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

Display* AsDisplay(void* display) {
    return static_cast<Display*>(display);
}

Window ParentOf(Display* x, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, window, &root, &parent, &children, &count) == 0)
        return root;
    if (children)
        XFree(children);
    return parent;
}

// The first keycode the server leaves without symbols, 0 when none is left.
KeyCode UnusedKeycode(Display* x) {
    int first = 0;
    int last = 0;
    XDisplayKeycodes(x, &first, &last);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(x, static_cast<KeyCode>(first), last - first + 1, &perCode);
    KeyCode unused = 0;
    for (int code = first; code <= last && unused == 0; ++code) {
        const KeySym* symbols = map + static_cast<std::ptrdiff_t>(code - first) * perCode;
        if (std::all_of(symbols, symbols + perCode, [](KeySym each) { return each == NoSymbol; }))
            unused = static_cast<KeyCode>(code);
    }
    XFree(map);
    return unused;
}

// The values of a window's property of 32-bit items, at most `most` of them; none where the
// window has no such property.
std::vector<unsigned long> PropertyValues(Display* x, Window window, const char* property,
                                          Atom type, long most) {
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(x, window, XInternAtom(x, property, False), 0, most, False, type,
                           &actualType, &format, &items, &remaining, &data) == Success &&
        data) {
        // Xlib hands 32-bit items over as longs.
        const auto* read = reinterpret_cast<const unsigned long*>(data);
        values.assign(read, read + items);
    }
    if (data)
        XFree(data);
    return values;
}

} // namespace

XDisplay::XDisplay(const QString& windowManagerProgram) {
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    if (!server.waitForStarted() || !server.waitForReadyRead(120'000))
        throw std::runtime_error("Xvfb did not start");
    name = QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed());
    display = XOpenDisplay(name.toLatin1().constData());
    if (!display)
        throw std::runtime_error("cannot open display " + name.toStdString());
    // The program's windows come and go while the test looks at them: a request about one that
    // has gone reads as nothing instead of ending the test with Xlib's default handler.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (!windowManagerProgram.isEmpty())
        StartWindowManager(windowManagerProgram);
}

void XDisplay::StartWindowManager(const QString& program) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name);
    windowManager.setProcessEnvironment(environment);
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.start(program, {});
    QElapsedTimer timer;
    timer.start();
    while (!WindowManagerRuns()) {
        if (windowManager.state() == QProcess::NotRunning || timer.elapsed() > 120'000)
            throw std::runtime_error("the window manager " + program.toStdString() +
                                     " did not start");
        QThread::msleep(50);
    }
}

// A window manager in the EWMH sense announces itself on the root window.
bool XDisplay::WindowManagerRuns() const {
    Display* x = AsDisplay(display);
    return PropertyValues(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1)
               .size() == 1;
}

XDisplay::~XDisplay() {
    if (windowManager.state() != QProcess::NotRunning) {
        windowManager.terminate();
        if (!windowManager.waitForFinished(5000))
            windowManager.kill();
        windowManager.waitForFinished();
    }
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
    xdotool.waitForFinished(120'000);
    return QString::fromUtf8(xdotool.readAllStandardOutput());
}

unsigned long XDisplay::WaitForWindow(const QString& title, int timeoutMs) const {
    return WaitForWindowWhere(title, timeoutMs, [](unsigned long) { return true; });
}

unsigned long XDisplay::WaitForOtherWindow(const QString& title, unsigned long except,
                                           int timeoutMs) const {
    return WaitForWindowWhere(title, timeoutMs,
                              [except](unsigned long window) { return window != except; });
}

unsigned long XDisplay::WaitForMainWindow(const QString& title, int timeoutMs) const {
    return WaitForWindowWhere(title, timeoutMs,
                              [this](unsigned long window) { return !IsDialog(window); });
}

bool XDisplay::IsDialog(unsigned long window) const {
    Display* x = AsDisplay(display);
    const std::vector<unsigned long> types =
        PropertyValues(x, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, 16);
    const Atom dialog = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    return std::find(types.begin(), types.end(), dialog) != types.end();
}

unsigned long XDisplay::WaitForWindowWhere(const QString& title, int timeoutMs,
                                           const std::function<bool(unsigned long)>& fits) const {
    // xdotool's own name search does not match non-Latin titles: list the program's windows
    // by their class and compare the titles here.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QStringList windows =
            Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--class"), QStringLiteral("rpo-purge")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& window : windows)
            if (Xdotool({QStringLiteral("getwindowname"), window}).trimmed() == title &&
                fits(window.toULong())) {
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
        const bool exists = XGetWindowAttributes(AsDisplay(display), window, &attributes) != 0;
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

bool XDisplay::HasFocus(unsigned long window) const {
    Display* x = AsDisplay(display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    while (focus != 0 && focus != PointerRoot && focus != DefaultRootWindow(x)) {
        if (focus == window)
            return true;
        focus = ParentOf(x, focus);
    }
    return false;
}

bool XDisplay::WaitForFocus(unsigned long window) const {
    QElapsedTimer timer;
    timer.start();
    while (!HasFocus(window)) {
        if (timer.elapsed() >= FocusTimeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// With the focus, as the keyboard sends them: xdotool would decide for each press and each
// release alone whether to send it to the window, and a key that closes the window on its
// press would get its release sent to a window that is gone, leaving the key held down and
// repeating into the next window.
// A key the keymap has no keycode for (a Cyrillic letter, say) gets one of its own for good.
// Left to xdotool, it would be bound for the one press and taken back straight after, and a
// program that reads the new keymap only after that sees a key without a symbol: an
// accelerator such as Alt+О then does nothing.
void XDisplay::BindKeys(const QStringList& keys) const {
    Display* x = AsDisplay(display);
    for (const QString& combination : keys) {
        const QString name = combination.section(QLatin1Char('+'), -1);
        const KeySym symbol = XStringToKeysym(name.toLatin1().constData());
        if (symbol == NoSymbol || XKeysymToKeycode(x, symbol) != 0)
            continue;
        const KeyCode code = UnusedKeycode(x);
        if (code == 0)
            throw std::runtime_error("no keycode left for " + name.toStdString());
        KeySym lowerAndUpper[2] = {NoSymbol, NoSymbol};
        XConvertCase(symbol, &lowerAndUpper[0], &lowerAndUpper[1]);
        XChangeKeyboardMapping(x, code, 2, lowerAndUpper, 1);
    }
    XSync(x, False);
}

void XDisplay::Keys(unsigned long window, const QStringList& keys) const {
    BindKeys(keys);
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")};
    if (!WaitForFocus(window))
        arguments << QStringLiteral("--window") << QString::number(window);
    Xdotool(arguments + keys);
}

void XDisplay::Type(unsigned long window, const QString& text) const {
    WaitForFocus(window);
    Xdotool({QStringLiteral("type"), QStringLiteral("--window"), QString::number(window),
             QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void XDisplay::HoldKey(unsigned long window, const QString& key, int ms) const {
    WaitForFocus(window);
    Xdotool({QStringLiteral("keydown"), key, QStringLiteral("sleep"),
             QString::number(ms / 1000.0, 'f', 3), QStringLiteral("keyup"), key});
}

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
    XFlush(x);
}

void XDisplay::DestroyWindow(unsigned long window) const {
    Display* x = AsDisplay(display);
    XDestroyWindow(x, window);
    XFlush(x);
}

void XDisplay::Minimise(unsigned long window) const {
    Xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(window)});
}

void XDisplay::Activate(unsigned long window) const {
    Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
}

bool XDisplay::Framed(unsigned long window) const {
    Display* x = AsDisplay(display);
    return ParentOf(x, window) != DefaultRootWindow(x);
}

QPoint XDisplay::OuterPosition(unsigned long window) const {
    Display* x = AsDisplay(display);
    Window outer = window;
    for (Window parent = ParentOf(x, outer); parent != DefaultRootWindow(x);
         parent = ParentOf(x, outer))
        outer = parent;
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, outer, &attributes);
    return {attributes.x, attributes.y};
}

QImage XDisplay::Grab(unsigned long window) const {
    Display* x = AsDisplay(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    XImage* image =
        XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int row = 0; row < attributes.height; ++row)
        for (int column = 0; column < attributes.width; ++column)
            picture.setPixel(column, row, static_cast<QRgb>(XGetPixel(image, column, row)));
    XDestroyImage(image);
    return picture;
}
