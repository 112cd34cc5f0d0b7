#include "platform/core/WorkBesideEventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <atomic>
#include <system_error>
#include <thread>

std::exception_ptr RunBesideEventLoop(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::atomic<bool> ended{false};
    // Lives until the worker has been joined: its last word is posted to it.
    QObject waker;
    try {
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            ended = true;
            // Wakes the loop below, which waits for events.
            QMetaObject::invokeMethod(
                &waker, [] {}, Qt::QueuedConnection);
        });
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worker.join();
    } catch (const std::system_error&) {
        // No thread to run it on: the work never began.
        failure = std::current_exception();
    }
    return failure;
}
