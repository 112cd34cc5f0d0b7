#include "purge/RangePurge.h"

#include "platform/core/Exception.h"
#include "purge/AbandonedRunGuard.h"
#include "purge/ConnectDatabase.h"
#include "purge/DeletionProgressMonitor.h"
#include "purge/DeletionSteps.h"
#include "purge/EDeletionInDoubt.h"
#include "purge/ErrorAdvice.h"
#include "purge/HostReferences.h"
#include "purge/PurgeLock.h"

#include <QScopeGuard>

namespace {
const QString ConnectStep = QStringLiteral("Подключение к базе данных…");
const QString WaitForOthersStep =
    QStringLiteral("Ожидание завершения работы других пользователей…");
const QString CountsStep = QStringLiteral("Подсчёт РПО и переводов…");
const QString RemainingCountStep = QStringLiteral("Подсчёт оставшихся РПО и переводов…");
const QString CommitStep = QStringLiteral("Сохранение изменений…");
} // namespace

QString RangePurge::Deletion::KeptSummary() const {
    const int kept = Kept.Items + Kept.Transfers;
    if (kept == 0 || !Deleted)
        return QString();
    return QStringLiteral("Удалено РПО: %1, переводов: %2. Оставлены записи, с которыми в это "
                          "время работали другие пользователи: %3.")
        .arg(Deleted->Items)
        .arg(Deleted->Transfers)
        .arg(kept);
}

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

// The deletion's second transaction reads the host's keys before the deletion's own begins,
// and once that has committed, the counts, which see what others committed meanwhile.
// Read-write, and started before the deletion commits, it keeps the engine from collecting the
// versions the deletion left while it counts over them; a read-only one counts at about three
// times the cost, and one started after the commit collects them first, at twenty.
RangePurge::RangePurge(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
                       DatabaseLogin login)
    : database(database), transaction(transaction), query(query), login(std::move(login)) {
    counting.DefaultDatabase = &database;
    for (const char* option : {"read_committed", "rec_version", "write", "nowait"})
        counting.Params.Add(QString::fromLatin1(option));
    counter.Database = &database;
    counter.Transaction = &counting;
}

void RangePurge::Connect() {
    ConnectDatabase(database, login.File, login.Login, login.Password);
}

bool RangePurge::OpenForDeletion() {
    try {
        Connect();
        // Asked now, while the user reads the question, not once the deletion is under way.
        static_cast<void>(database.ServerVersion());
        // The embedded engine opens a file at once, and while it is open no other program may
        // open it: the user may take his time to answer.
        if (!database.Remote())
            database.SetConnected(false);
        return true;
    } catch (const Exception&) {
        CloseSilently();
        return false;
    }
}

// A connection held open while the user answered may have been dropped meanwhile, as an idle
// link's timeout drops it: nothing has been done on it yet, so it is opened once more, unless
// the user's stop is what ended it. True when it opened the connection.
bool RangePurge::BeginCounting(const RunCancellation& cancellation) {
    if (database.Connected()) {
        try {
            counting.StartTransaction();
            return false;
        } catch (const Exception& error) {
            if (!DatabaseUnreachable(error) || cancellation.Requested())
                throw;
            CloseSilently();
        }
    }
    Connect();
    counting.StartTransaction();
    return true;
}

// A watch of the open connection, in place of any watch of another.
void RangePurge::Watch(std::optional<DeletionProgressMonitor>& monitor, DeletionSteps& steps) {
    monitor.reset();
    if (!DeletionProgressMonitor::CanWatch(database.ServerVersion()))
        return;
    monitor.emplace(login, DeletionProgressMonitor::DefaultInterval,
                    [&steps](const DeletedRows& deleted) { steps.Read(deleted); });
    monitor->Follow(database);
}

// A connection that fails to close is given up by the library all the same.
void RangePurge::CloseSilently() noexcept {
    try {
        database.SetConnected(false);
    } catch (const Exception&) {
        // Nothing more to do about it.
    }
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
    // Both counts, in the one call that runs the select.
    const std::vector<qint64> counts = query.ExecSQLReturning(2);
    counted.Items = static_cast<int>(counts[0]);
    counted.Transfers = static_cast<int>(counts[1]);
    // Closing commits the transaction of the counts, which changed nothing: a stop may still
    // come.
    guard.Finish();
    database.SetConnected(false);
    return true;
}

// A failure or a stop anywhere before the commit has ended, or a failing commit, rolls back the
// whole run, so no item loses its payment sums without being deleted itself; once the commit
// has succeeded the deletion is done, whatever becomes of the connection.
//
// Another client keeps working meanwhile. The deletion's snapshot sees none of its changes, so
// a row it has changed since, or still holds, makes the engine refuse that row's delete, and
// the loop keeps the row. A row that newly refers to a deleted one is stopped by the host's
// foreign key, where there is one: refused while the purge runs, or refusing the purge's delete
// of the row it names, which the loop keeps. Where there is none, nothing in the engine would
// meet it, so the tables it would be written to are reserved for the whole purge: writers of
// them wait until it ends, and it begins once those at work have ended.
RangePurge::Deletion RangePurge::DeleteSelectedRecords(const QDate& first, const QDate& last,
                                                       Counts expected,
                                                       RunCancellation& cancellation,
                                                       WorkProgress& progress) {
    const PurgeLock lock(login.File);
    progress.SetStep(ConnectStep);
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    DeletionSteps steps(progress, {expected.Items, expected.Transfers});
    // Beside the deletion's connection, from the start where that was open already, else once
    // it has opened: the server then opens the file for neither while the other waits for it.
    std::optional<DeletionProgressMonitor> monitor;
    if (database.Connected())
        Watch(monitor, steps);
    if (BeginCounting(cancellation))
        Watch(monitor, steps);
    const PurgeForm form = PurgeFormFor(database.ServerVersion());
    StartPurgeTransaction(TablesToReserve(form), progress);
    Deletion deletion = RunDeletes(first, last, form, steps, cancellation);
    // No reading may come after the last word.
    monitor.reset();
    if (deletion.Deleted)
        steps.End({deletion.Deleted->Items, deletion.Deleted->Transfers});
    cancellation.Check();
    progress.SetStep(CommitStep);
    Commit(cancellation);
    guard.Finish();
    CountCommitted(first, last, cancellation, progress, deletion);
    try {
        database.SetConnected(false);
    } catch (const Exception&) {
        // The rows are gone for good; a connection lost after the commit changes nothing.
    }
    return deletion;
}

// The separate deletes keep no row alone, so on a server that runs them nothing else may
// write the three tables meanwhile.
QStringList RangePurge::TablesToReserve(PurgeForm form) {
    if (form == PurgeForm::SeparateDeletes)
        return {QStringLiteral("RPO"), QStringLiteral("RPOPAYSUM_VALUES"),
                QStringLiteral("REMITTANCE")};
    return HostReferences::Read(counter).UnguardedTables();
}

void RangePurge::StartPurgeTransaction(const QStringList& reserved, WorkProgress& progress) {
    const TStrings params = transaction.Params;
    const auto restore = qScopeGuard([&] { transaction.Params = params; });
    for (const QString& table : reserved) {
        transaction.Params.Add(QStringLiteral("lock_write=") + table);
        transaction.Params.Add(QStringLiteral("protected"));
    }
    if (!reserved.isEmpty())
        progress.SetStep(WaitForOthersStep);
    transaction.StartTransaction();
}

RangePurge::Deletion RangePurge::RunDeletes(const QDate& first, const QDate& last, PurgeForm form,
                                            DeletionSteps& steps,
                                            const RunCancellation& cancellation) {
    Deletion deletion;
    Counts deleted;
    bool counted = true;
    for (const PurgeStatement& statement : PurgeStatements(first, last, form)) {
        steps.Begin(statement);
        cancellation.Check();
        query.Close();
        query.SQL.Clear();
        query.SQL.Add(statement.Text);
        if (!statement.Reports) {
            query.ExecSQL();
            counted = false;
            continue;
        }
        // DELETED, KEPT, in the one call that runs the loop.
        const std::vector<qint64> answer = query.ExecSQLReturning(2);
        const bool transfers = statement.Tables.back() == PurgedTable::Transfers;
        (transfers ? deleted.Transfers : deleted.Items) += static_cast<int>(answer[0]);
        (transfers ? deletion.Kept.Transfers : deletion.Kept.Items) += static_cast<int>(answer[1]);
    }
    if (counted)
        deletion.Deleted = deleted;
    return deletion;
}

// A commit the server refused leaves the transaction to roll back; one whose answer the
// connection lost may have been carried out or not, whatever the rollback after it reports
// (the client library takes one over a lost connection for done).
void RangePurge::Commit(RunCancellation& cancellation) {
    cancellation.BeginCommit();
    try {
        transaction.Commit();
    } catch (const Exception& failure) {
        bool rolledBack = true;
        try {
            transaction.Rollback();
        } catch (const Exception&) {
            rolledBack = false;
        }
        if (!rolledBack || DatabaseUnreachable(failure))
            throw EDeletionInDoubt(failure.Message);
        throw;
    }
    cancellation.EndCommit();
}

// The deletion stands whatever becomes of its counts.
void RangePurge::CountCommitted(const QDate& first, const QDate& last,
                                const RunCancellation& cancellation, WorkProgress& progress,
                                Deletion& deletion) {
    try {
        progress.SetStep(RemainingCountStep);
        cancellation.Check();
        counter.Close();
        counter.SQL.Clear();
        counter.SQL.Add(RangeCountsQuery(first, last));
        // Both counts, in the one call that runs the select.
        const std::vector<qint64> counts = counter.ExecSQLReturning(2);
        counting.Commit();
        deletion.Remaining = Counts{static_cast<int>(counts[0]), static_cast<int>(counts[1])};
    } catch (const Exception&) {
        counter.CloseSilently();
        counting.RollbackSilently();
        deletion.CountFailed = !cancellation.Requested();
    }
}
