#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

// A virtual X server of the test's own (Xvfb, 1024 x 768) and what a person does on it:
// find a window, click, type, press keys (xdotool, through XTest), ask a window to close as
// a window manager would, and take a picture of it.
class XDisplay {
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    QString Name() const { return name; }

    // The id of the visible top-level window with exactly this title; 0 after `timeoutMs`.
    unsigned long WaitForWindow(const QString& title, int timeoutMs = 20000) const;
    bool WaitUntilGone(unsigned long window, int timeoutMs = 20000) const;

    void Click(unsigned long window, int x, int y) const;
    void Keys(unsigned long window, const QStringList& keys) const;
    void Type(unsigned long window, const QString& text) const;
    // The close box: WM_DELETE_WINDOW, the request a window manager sends.
    void RequestClose(unsigned long window) const;
    QImage Grab(unsigned long window) const;

private:
    QString Xdotool(const QStringList& arguments) const;

    QProcess server;
    QString name;
    void* display = nullptr;
};
