/*
 * Polls Firebird's monitoring tables through an isql-fb child process until a statement with the
 * given beginning is active, then runs a callback. The worker thread owns that process and goes
 * through Open and then Poll, while the constructor waits for Open's outcome, good or bad. `found`
 * and `failure` are plain members written by the worker, so Stop joins the thread before it reads
 * them.
 */
#include "tests/faults/RunningStatementWatch.h"

#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <stdexcept>

namespace {

// Far beyond what a poll takes on a busy machine: only a session that hangs reaches it.
constexpr int AnswerWithinMs = 120'000;

// Each poll ends its transaction: the next one sees the monitoring tables as they are then.
QByteArray PollFor(QString textStart) {
    // Doubled quotes keep the text inside its SQL literal: it's becomes it''s.
    textStart.replace('\'', QStringLiteral("''"));
    return QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                          "MON$ATTACHMENT_ID <> current_connection and MON$SQL_TEXT "
                          "starting with '%1';\ncommit;\n")
        .arg(textStart)
        .toUtf8();
}

// The login goes in the environment, out of the process list.
QProcessEnvironment TestUserEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), testserver::User());
    environment.insert(QStringLiteral("ISC_PASSWORD"), testserver::Password());
    return environment;
}

[[noreturn]] void Fail(QProcess& isql, const QString& what) {
    throw std::runtime_error(
        (what + QStringLiteral(": ") + QString::fromLocal8Bit(isql.readAll())).toStdString());
}

} // namespace

RunningStatementWatch::RunningStatementWatch(QString database, const QString& textStart,
                                             std::function<void()> seen)
    : database(std::move(database)), poll(PollFor(textStart)), seen(std::move(seen)),
      thread([this] { Watch(); }) {
    // Released by a failed Open too, so the constructor does not throw for it; Stop does.
    answering.get_future().wait();
}

RunningStatementWatch::~RunningStatementWatch() {
    stopping = true;
    // Not joinable once Stop has joined it. A failure nobody collected through Stop is dropped
    // here.
    if (thread.joinable())
        thread.join();
}

bool RunningStatementWatch::Stop() {
    stopping = true;
    if (thread.joinable())
        thread.join();
    if (!failure.empty())
        throw std::runtime_error("the statement watch failed: " + failure);
    return found;
}

bool RunningStatementWatch::SeenAfter(const QString& database, const QString& textStart,
                                      const std::function<void()>& start) {
    std::atomic<bool> seen{false};
    // `seen` is declared before the watch and so outlives its thread, even when `start` throws.
    RunningStatementWatch watch(database, textStart, [&seen] { seen = true; });
    start();
    QElapsedTimer waited;
    waited.start();
    while (!seen && waited.elapsed() < 120'000)
        QThread::msleep(50);
    watch.Stop();
    return seen;
}

bool RunningStatementWatch::StatementRuns(QProcess& isql) const {
    isql.write(poll);
    for (;;) {
        if (!isql.canReadLine() && !isql.waitForReadyRead(AnswerWithinMs))
            Fail(isql, QStringLiteral("isql-fb stopped answering"));
        const QString line = QString::fromLocal8Bit(isql.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        bool isNumber = false;
        const qint64 running = line.toLongLong(&isNumber);
        // Error text arrives here too, as the channels are merged. Blank lines are skipped, "0"
        // gives false, "1" gives true, and other text ends the watch.
        if (!isNumber)
            Fail(isql, line);
        return running > 0;
    }
}

void RunningStatementWatch::Open(QProcess& isql) {
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), database});
    if (!isql.waitForStarted())
        Fail(isql, QStringLiteral("cannot start isql-fb: ") + isql.errorString());
    isql.write("set heading off;\n");
    // If the statement already runs at this first poll, Poll skips its loop and calls `seen`
    // directly.
    found = StatementRuns(isql);
}

void RunningStatementWatch::Poll(QProcess& isql) {
    // `stopping` is checked only between polls, so Stop waits for an answer still due.
    while (!stopping && !found)
        found = StatementRuns(isql);
    // Tested without `stopping`: a hit in the last poll still calls `seen` before the join
    // returns.
    if (found)
        seen();
}

void RunningStatementWatch::Watch() {
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.setProcessEnvironment(TestUserEnvironment());
    try {
        Open(isql);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Reached after success and failure alike; otherwise the constructor would wait forever.
    answering.set_value();
    try {
        if (failure.empty())
            Poll(isql);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    isql.kill();
    isql.waitForFinished();
}
