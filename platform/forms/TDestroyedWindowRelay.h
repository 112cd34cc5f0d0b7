#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

// Another X client may destroy a window of the program (XDestroyWindow), which Qt does not
// notice. While it lives, `window` destroyed so closes as its close box closes it, the way
// QWidget::close() does, so that the window's own close handling decides; for the main window
// that ends the program. Only the X11 window system is heard; elsewhere it does nothing.
class TDestroyedWindowRelay : public QAbstractNativeEventFilter {
public:
    explicit TDestroyedWindowRelay(QWidget* window);
    ~TDestroyedWindowRelay() override;
    TDestroyedWindowRelay(const TDestroyedWindowRelay&) = delete;
    TDestroyedWindowRelay& operator=(const TDestroyedWindowRelay&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> window;
    bool installed = false;
};
