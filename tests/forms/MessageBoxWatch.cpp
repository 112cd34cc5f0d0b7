/*
 * Polls every 20 ms, since a modal box's own event loop still fires timers while its caller
 * blocks.
 */
#include "tests/forms/MessageBoxWatch.h"

#include <QApplication>
#include <QMessageBox>

MessageBoxWatch::MessageBoxWatch() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen << box->text();
            box->close();
        }
    });
    timer.start(20);
}
