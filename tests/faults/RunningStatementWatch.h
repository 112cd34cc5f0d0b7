#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>

class QProcess;

// Watches a database on the loopback server from a thread of its own, through one isql
// session as the test user (who sees the statements of every attachment of that user), and
// calls `seen` once, on that thread, as soon as a statement starting with `textStart` runs.
class RunningStatementWatch {
public:
    // Returns once the session answers, so that nothing that follows can run unwatched.
    RunningStatementWatch(QString database, const QString& textStart, std::function<void()> seen);
    ~RunningStatementWatch();
    RunningStatementWatch(const RunningStatementWatch&) = delete;
    RunningStatementWatch& operator=(const RunningStatementWatch&) = delete;

    // Ends the watch; whether the statement was seen running. A failure of the watch itself
    // throws std::runtime_error with its message.
    bool Stop();

    // Runs `start` under a watch and waits up to two minutes for the statement to run; whether
    // it did.
    static bool SeenAfter(const QString& database, const QString& textStart,
                          const std::function<void()>& start);

private:
    void Watch();
    // Starts the session and polls once.
    void Open(QProcess& isql);
    void Poll(QProcess& isql);
    bool StatementRuns(QProcess& isql) const;

    const QString database;
    const QByteArray poll;
    const std::function<void()> seen;
    std::atomic<bool> stopping{false};
    bool found = false;
    std::string failure;
    std::promise<void> answering;
    std::thread thread;
};
