#include "RunningStatementWatch.h"

#include "FirebirdFixture.h"

#include <stdexcept>

RunningStatementWatch::RunningStatementWatch(QString database, QString textStart,
                                             std::function<void()> seen)
    : database(std::move(database)), textStart(std::move(textStart)), seen(std::move(seen)),
      thread([this] { Watch(); }) {}

RunningStatementWatch::~RunningStatementWatch() {
    stopping = true;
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

// Each query is a fresh attachment, so each sees the monitoring tables as they are now.
bool RunningStatementWatch::StatementRuns() const {
    QString start = textStart;
    start.replace('\'', QStringLiteral("''"));
    return firebird::QueryInteger(
               database,
               QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                              "MON$ATTACHMENT_ID <> current_connection and MON$SQL_TEXT "
                              "starting with '%1'")
                   .arg(start)) > 0;
}

void RunningStatementWatch::Watch() {
    try {
        while (!stopping) {
            if (StatementRuns()) {
                found = true;
                seen();
                return;
            }
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
}
