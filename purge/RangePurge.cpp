#include "purge/RangePurge.h"

#include "platform/core/Exception.h"
#include "purge/AbandonedRunGuard.h"
#include "purge/ConnectDatabase.h"
#include "purge/DeletionProgressMonitor.h"
#include "purge/DeletionSteps.h"
#include "purge/PurgeLock.h"
#include "purge/PurgeStatements.h"

namespace {
const QString ConnectStep = QStringLiteral("Подключение к базе данных…");
const QString ItemCountStep = QStringLiteral("Подсчёт РПО…");
const QString TransferCountStep = QStringLiteral("Подсчёт переводов…");
const QString CountsStep = QStringLiteral("Подсчёт РПО и переводов…");
const QString CommitStep = QStringLiteral("Сохранение изменений…");
const QString ItemCountColumn = QStringLiteral("idc");
const QString TransferCountColumn = QStringLiteral("idc1");
} // namespace

void RangePurge::Prepare(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query) {
    database.LoginPrompt = false;
    database.DefaultTransaction = &transaction;
    transaction.DefaultDatabase = &database;
    // The server's own defaults (concurrency, write, wait), the wait bounded.
    for (const char* option : {"concurrency", "write", "wait"})
        transaction.Params.Add(QString::fromLatin1(option));
    transaction.Params.Add(QStringLiteral("lock_timeout=%1").arg(LockTimeoutSeconds));
    query.Database = &database;
    query.Transaction = &transaction;
}

RangePurge::RangePurge(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
                       DatabaseLogin login)
    : database(database), transaction(transaction), query(query), login(std::move(login)) {}

void RangePurge::Connect() {
    ConnectDatabase(database, login.File, login.Login, login.Password);
}

bool RangePurge::TestConnection() {
    try {
        Connect();
        database.SetConnected(false);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Over a long link every round trip tells: one connection, and both counts in one statement.
bool RangePurge::CountSelectedRecords(const QDate& first, const QDate& last,
                                      RunCancellation& cancellation, WorkProgress& progress,
                                      PartialCounts& counted) {
    progress.SetStep(ConnectStep);
    // A count that fails leaves neither the connection nor its transaction open.
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    try {
        Connect();
    } catch (const Exception&) {
        return false;
    }
    counted.Opened = true;
    cancellation.Check();
    progress.SetStep(CountsStep);
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(RangeCountsQuery(first, last));
    query.Open();
    const int items = query.FieldByName(ItemCountColumn).AsInteger();
    const int transfers = query.FieldByName(TransferCountColumn).AsInteger();
    query.Close();
    counted.Items = items;
    counted.Transfers = transfers;
    // Closing commits the transaction of the counts, which changed nothing: a stop may still
    // come.
    guard.Finish();
    database.SetConnected(false);
    return true;
}

int RangePurge::ReadCount(const RunCancellation& cancellation, const QString& statement,
                          const QString& column) {
    cancellation.Check();
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(statement);
    query.Open();
    const int count = query.FieldByName(column).AsInteger();
    query.Close();
    return count;
}

// The deletes stand or fall together: a failure or a stop anywhere before the commit,
// or a failing commit, rolls back the whole run, so no item loses its payment sums without
// being deleted itself. Once the commit has begun the deletion is no longer stopped, and once
// it has succeeded the deletion is done, whatever becomes of the connection. The counts that
// remain are read in its transaction before the commit: read after it, they would first
// collect every row version the deletion left.
RangePurge::Deletion RangePurge::DeleteSelectedRecords(const QDate& first, const QDate& last,
                                                       qint64 expected,
                                                       RunCancellation& cancellation,
                                                       WorkProgress& progress, bool tellDeleted) {
    const PurgeLock lock(login.File);
    progress.SetStep(ConnectStep);
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    DeletionSteps steps(progress, expected);
    // Connects beside the deletion's own connection, so that neither waits for the other.
    std::optional<DeletionProgressMonitor> monitor(
        std::in_place, login, DeletionProgressMonitor::DefaultInterval,
        [&steps](const DeletedRows& deleted) { steps.Read(deleted); });
    Connect();
    if (DeletionProgressMonitor::CanWatch(database.ServerVersion()))
        monitor->Follow(database);
    else
        monitor.reset();
    RunDeletes(first, last, steps, cancellation);
    monitor.reset();
    const std::optional<Counts> deleted = tellDeleted ? ReadDeleted() : std::nullopt;
    progress.SetStep(ItemCountStep);
    const int items = ReadCount(cancellation, RpoCountQuery(first, last), ItemCountColumn);
    progress.SetStep(TransferCountStep);
    const int transfers =
        ReadCount(cancellation, RemittanceCountQuery(first, last), TransferCountColumn);
    progress.SetStep(CommitStep);
    cancellation.BeginCommit();
    transaction.Commit();
    cancellation.EndCommit();
    guard.Finish();
    try {
        database.SetConnected(false);
    } catch (const Exception&) {
        // The rows are gone for good; a connection lost after the commit changes nothing.
    }
    return {deleted, {items, transfers}};
}

std::optional<RangePurge::Counts> RangePurge::ReadDeleted() {
    if (!DeletionProgressMonitor::CanWatch(database.ServerVersion()))
        return std::nullopt;
    const DeletedRows deleted = DeletionProgressMonitor::DeletedBy(query);
    return Counts{static_cast<int>(deleted.Items), static_cast<int>(deleted.Transfers)};
}

void RangePurge::RunDeletes(const QDate& first, const QDate& last, DeletionSteps& steps,
                            const RunCancellation& cancellation) {
    query.Close();
    query.SQL.Clear();
    const auto statements = PurgeStatements(first, last, PurgeFormFor(database.ServerVersion()));
    for (const PurgeStatement& statement : statements) {
        steps.Begin(statement);
        cancellation.Check();
        query.SQL.Clear();
        query.SQL.Add(statement.Text);
        query.ExecSQL();
    }
    query.Close();
}
