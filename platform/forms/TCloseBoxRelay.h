#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <cstdint>

// Qt drops the close request of a window that a modal window blocks. While it lives, the close
// box of `window` closes it all the same, the way QWidget::close() does, so that the window's
// own close handling decides. Only the X11 window system is heard; elsewhere it does nothing.
class TCloseBoxRelay : public QAbstractNativeEventFilter {
public:
    explicit TCloseBoxRelay(QWidget* window);
    ~TCloseBoxRelay() override;
    TCloseBoxRelay(const TCloseBoxRelay&) = delete;
    TCloseBoxRelay& operator=(const TCloseBoxRelay&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool IsCloseRequest(const void* message) const;
    bool Blocked() const;

    QPointer<QWidget> window;
    // WM_PROTOCOLS and WM_DELETE_WINDOW; 0 where there is no X11 connection.
    std::uint32_t protocolsAtom = 0;
    std::uint32_t deleteWindowAtom = 0;
    bool installed = false;
};
