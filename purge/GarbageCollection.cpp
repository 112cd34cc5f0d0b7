/*
 * Makes the engine visit the rows of three tables after a committed deletion and reports how that
 * went as an Outcome. Run lends the connection to the cancellation and has Collect do the work,
 * then detaches and disconnects. Collect connects, asks the monitoring tables whether an older
 * transaction stands in the way, and then either looks up who holds it or counts each table in
 * turn, all in one transaction. The steps share one query, so each closes it and clears its SQL
 * before adding its own.
 */
#include "purge/GarbageCollection.h"

#include "platform/core/Exception.h"
#include "purge/ConnectDatabase.h"

#include <QStringList>
#include <array>
#include <utility>

namespace {

const std::array<QString, 3> Tables{QStringLiteral("RPO"), QStringLiteral("RPOPAYSUM_VALUES"),
                                    QStringLiteral("REMITTANCE")};

} // namespace

const QString GarbageCollection::Step = QStringLiteral("Освобождение места в базе данных…");

// A read committed transaction takes no snapshot for its whole length, as a concurrency one would,
// and with rec_version and nowait it does not wait for writers.
GarbageCollection::GarbageCollection(DatabaseLogin login) : login(std::move(login)) {
    JoinComponents(database, transaction, query,
                   {"read", "read_committed", "rec_version", "nowait"});
}

GarbageCollection::Outcome GarbageCollection::Run(qint64 deletion, RunCancellation& cancellation,
                                                  WorkProgress& progress) {
    // Attached before Collect opens the connection and detached before it is closed, so the
    // cancellation has the database just while Collect runs.
    cancellation.Attach(database);
    const Outcome outcome = Collect(deletion, cancellation, progress);
    cancellation.Detach();
    try {
        database.SetConnected(false);
    } catch (const Exception&) {
        // The reads are over whatever their connection's end.
    }
    return outcome;
}

GarbageCollection::Outcome GarbageCollection::Collect(qint64 deletion,
                                                      const RunCancellation& cancellation,
                                                      WorkProgress& progress) {
    try {
        progress.SetStep(Step);
        cancellation.Check();
        ConnectDatabase(database, login.File, login.Login, login.Password);
        // A deletion of 0 skips the check by short circuit, as there is no number to compare with.
        if (deletion != 0 && HeldBackBefore(deletion)) {
            transaction.Commit();
            return Outcome::HeldBack;
        }
        // The count shown is of tables already read: 0 of 3, 1 of 3, 2 of 3. A request to stop is
        // looked for before each read.
        for (std::size_t read = 0; read < Tables.size(); ++read) {
            progress.SetProgress(
                static_cast<qint64>(read), Tables.size(),
                QStringLiteral("Прочитано таблиц: %1 из %2").arg(read).arg(Tables.size()));
            cancellation.Check();
            ReadWhole(Tables.at(read));
        }
        transaction.Commit();
        return Outcome::Collected;
    } catch (const Exception&) {
        query.CloseSilently();
        transaction.RollbackSilently();
        // The exception itself is not examined: once a stop was requested, whatever failure ended
        // the work counts as Stopped.
        return cancellation.Requested() ? Outcome::Stopped : Outcome::Failed;
    }
}

// The versions may go once every snapshot still open is younger than the deletion.
bool GarbageCollection::HeldBackBefore(qint64 deletion) {
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(
        QStringLiteral("select MON$OLDEST_SNAPSHOT, MON$OLDEST_ACTIVE from MON$DATABASE"));
    const std::vector<qint64> oldest = query.ExecSQLReturning(2);
    // An equal number still holds back: for deletion 500 an oldest snapshot of 500 gives true, 501
    // gives false.
    if (oldest[0] > deletion)
        return false;
    // The oldest active transaction is still open, so its connection can be looked up, while the
    // snapshot number may belong to one that has ended.
    ReadHolder(oldest[1]);
    return true;
}

void GarbageCollection::ReadHolder(qint64 oldestActive) {
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(
        QStringLiteral("select a.MON$REMOTE_PROCESS as PROGRAM, a.MON$USER as USER_NAME, "
                       "coalesce(a.MON$REMOTE_HOST, a.MON$REMOTE_ADDRESS) as HOST from "
                       "MON$TRANSACTIONS t join MON$ATTACHMENTS a on a.MON$ATTACHMENT_ID = "
                       "t.MON$ATTACHMENT_ID where t.MON$TRANSACTION_ID = %1")
            .arg(oldestActive));
    query.Open();
    const QString program = query.FieldByName(QStringLiteral("PROGRAM")).AsString();
    const QString user = query.FieldByName(QStringLiteral("USER_NAME")).AsString();
    const QString host = query.FieldByName(QStringLiteral("HOST")).AsString();
    query.Close();
    // A connection the user may not see gives no row; the embedded engine's names no program.
    if (user.isEmpty())
        return;
    QStringList parts{QStringLiteral("программа")};
    if (!program.isEmpty())
        parts << program;
    parts << QStringLiteral("пользователя %1").arg(user);
    if (!host.isEmpty())
        parts << QStringLiteral("с компьютера %1").arg(host);
    holder = parts.join(QLatin1Char(' '));
}

void GarbageCollection::ReadWhole(const QString& table) {
    query.Close();
    query.SQL.Clear();
    // Firebird stores no row count, so a count without a condition has to visit the whole table.
    // The number is dropped.
    query.SQL.Add(QStringLiteral("select count(*) from ") + table);
    query.ExecSQLReturning(1);
}
