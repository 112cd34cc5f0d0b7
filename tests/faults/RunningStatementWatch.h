#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Watches a database on the loopback server from a thread of its own, through isql as the
// test user (who sees the statements of every attachment of that user), and calls `seen`
// once, on that thread, as soon as a statement starting with `textStart` is running.
class RunningStatementWatch {
public:
    RunningStatementWatch(QString database, QString textStart, std::function<void()> seen);
    ~RunningStatementWatch();
    RunningStatementWatch(const RunningStatementWatch&) = delete;
    RunningStatementWatch& operator=(const RunningStatementWatch&) = delete;

    // Ends the watch; whether the statement was seen running. A failure of the watch itself
    // throws std::runtime_error with its message.
    bool Stop();

private:
    void Watch();
    bool StatementRuns() const;

    const QString database;
    const QString textStart;
    const std::function<void()> seen;
    std::atomic<bool> stopping{false};
    bool found = false;
    std::string failure;
    std::thread thread;
};
