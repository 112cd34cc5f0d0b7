#pragma once

#include <QObject>
#include <QRect>

class QMouseEvent;

// Keeps a mouse press meant for a window that has just closed from whatever lies beneath it:
// one on the spot the window covered, within the double-click interval of its going, was aimed
// before the person could see it go («Отмена» of a run's progress over the main window's
// «Удалить»). It is dropped, and its release with it. While it lives it watches every mouse
// press of the application.
class LatePresses : public QObject {
public:
    LatePresses();
    ~LatePresses() override;
    LatePresses(const LatePresses&) = delete;
    LatePresses& operator=(const LatePresses&) = delete;

    // A window has just gone from `frame`, in global coordinates.
    void WindowClosed(const QRect& frame);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    // Whether the event is to be dropped.
    bool Pressed(const QMouseEvent& press);
    bool Released(const QMouseEvent& release);
    bool Late(const QMouseEvent& press) const;

    QRect closedFrame;
    qint64 closedAtMs = 0;
    Qt::MouseButtons dropped;
};
