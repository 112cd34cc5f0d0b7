#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// A virtual X server of the test's own (Xvfb, 1024 x 768), bare or with a window manager on it,
// and what a person does there: find a window, click, type, press keys (xdotool, through
// XTest), ask a window to close as a window manager would, and take a picture of it.
class XDisplay {
public:
    // `windowManager`: the program of a window manager to run on the server (openbox, say),
    // or empty for a bare server.
    explicit XDisplay(const QString& windowManager = {});
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    QString Name() const { return name; }

    // The id of the visible top-level window with exactly this title; 0 after `timeoutMs`, far
    // beyond what a busy machine takes.
    unsigned long WaitForWindow(const QString& title, int timeoutMs = 120'000) const;
    // The same for a window other than `except`, which may bear the same title.
    unsigned long WaitForOtherWindow(const QString& title, unsigned long except,
                                     int timeoutMs = 120'000) const;
    // The same for a main window: not a dialog that carries the same title.
    unsigned long WaitForMainWindow(const QString& title, int timeoutMs = 120'000) const;
    bool WaitUntilGone(unsigned long window, int timeoutMs = 120'000) const;

    void Click(unsigned long window, int x, int y) const;
    // Keys and text go to the window once it has the keyboard focus, as a person waits for a
    // new window to become active before typing (a window manager gives it the focus a little
    // after it appears); after `FocusTimeoutMs` they are sent all the same.
    void Keys(unsigned long window, const QStringList& keys) const;
    void Type(unsigned long window, const QString& text) const;
    // Holds `key` down for `ms`, the X server repeating it as it does for a held key, then
    // lets it go.
    void HoldKey(unsigned long window, const QString& key, int ms) const;
    // The close box: WM_DELETE_WINDOW, the request a window manager sends.
    void RequestClose(unsigned long window) const;
    // What a hostile or broken client can do to any window: destroy it (XDestroyWindow).
    void DestroyWindow(unsigned long window) const;
    // What a taskbar does: asks the window manager to minimise the window (WM_CHANGE_STATE),
    // or to activate it (_NET_ACTIVE_WINDOW), which restores a minimised one. Each waits until
    // the window is hidden or shown; without a window manager nothing happens.
    void Minimise(unsigned long window) const;
    void Activate(unsigned long window) const;
    QImage Grab(unsigned long window) const;
    // Whether a window manager has put the window into a frame of its own.
    bool Framed(unsigned long window) const;
    // Where the window's outermost part (its frame, if it has one) stands on the screen.
    QPoint OuterPosition(unsigned long window) const;

private:
    static constexpr int FocusTimeoutMs = 10000;

    unsigned long WaitForWindowWhere(const QString& title, int timeoutMs,
                                     const std::function<bool(unsigned long)>& fits) const;
    // Whether the window tells the window manager that it is a dialog (_NET_WM_WINDOW_TYPE).
    bool IsDialog(unsigned long window) const;

    QString Xdotool(const QStringList& arguments) const;
    void BindKeys(const QStringList& keys) const;
    bool HasFocus(unsigned long window) const;
    // Whether the window got the focus.
    bool WaitForFocus(unsigned long window) const;
    void StartWindowManager(const QString& program);
    bool WindowManagerRuns() const;

    QProcess server;
    QProcess windowManager;
    QString name;
    void* display = nullptr;
};
