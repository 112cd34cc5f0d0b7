#include "purge/RangePurge.h"

#include "platform/core/Exception.h"
#include "purge/AbandonedRunGuard.h"
#include "purge/ArchivingDeletion.h"
#include "purge/ConnectDatabase.h"
#include "purge/DeletionProgressMonitor.h"
#include "purge/DeletionSteps.h"
#include "purge/ECountsChanged.h"
#include "purge/EDeletionInDoubt.h"
#include "purge/ErrorAdvice.h"
#include "purge/PurgeLock.h"
#include "purge/RunCommit.h"

#include <QScopeGuard>

namespace {
const QString ConnectStep = QStringLiteral("Подключение к базе данных…");
const QString WaitForOthersStep =
    QStringLiteral("Ожидание завершения работы других пользователей…");
const QString CountsStep = QStringLiteral("Подсчёт РПО и переводов…");
const QString EarliestStep = QStringLiteral("Поиск самой ранней записи…");
const QString RemainingCountStep = QStringLiteral("Подсчёт оставшихся РПО и переводов…");
const QString CommitStep = QStringLiteral("Сохранение изменений…");
} // namespace

void RangePurge::Prepare(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query) {
    database.LoginPrompt = false;
    JoinComponents(database, transaction, query, {"concurrency", "write", "nowait"});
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

QString RangePurge::PartialCounts::OpenFailureText() const {
    if (!OpenFailure)
        return QString();
    try {
        std::rethrow_exception(OpenFailure);
    } catch (const Exception& error) {
        return AdvisedMessage(error);
    }
}

bool RangePurge::TryConnect(PartialCounts& counted) {
    if (std::exchange(leftOpen, false) && database.Connected()) {
        counted.Opened = true;
        return true;
    }
    try {
        Connect();
    } catch (const Exception&) {
        counted.OpenFailure = std::current_exception();
        return false;
    }
    counted.Opened = true;
    return true;
}

// Each minimum walks its date index from the start: a row or two, whatever the tables hold.
std::optional<QDate> RangePurge::EarliestRecordDate(RunCancellation& cancellation,
                                                    WorkProgress& progress,
                                                    PartialCounts& counted) {
    progress.SetStep(ConnectStep);
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    if (!TryConnect(counted))
        return std::nullopt;
    cancellation.Check();
    progress.SetStep(EarliestStep);
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(QStringLiteral(
        "select min(D) as EARLIEST from (select cast(min(DOCDATE) as date) as D from RPO union "
        "all select min(REMITTANCEDATE) from REMITTANCE)"));
    query.Open();
    const QDate earliest = query.FieldByName(QStringLiteral("EARLIEST")).AsDate();
    query.Close();
    guard.Finish();
    leftOpen = true;
    if (!earliest.isValid())
        return std::nullopt;
    return earliest;
}

// Counted in the transaction that is to delete, so that its snapshot, not another one, holds
// what the question names. The separate deletes reserve their tables for the whole deletion,
// which others must not wait for while the question stands: they count again once answered.
bool RangePurge::CountForDeletion(const QDate& first, const QDate& last,
                                  RunCancellation& cancellation, WorkProgress& progress,
                                  PartialCounts& counted) {
    begun.reset();
    progress.SetStep(ConnectStep);
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    if (!TryConnect(counted))
        return false;
    cancellation.Check();
    progress.SetStep(CountsStep);
    const PurgeForm form = PurgeFormFor(database.ServerVersion());
    BeginDeletion(first, last, form, {}, progress);
    counted.Items = begun->Snapshot.Counts.Items;
    counted.Transfers = begun->Snapshot.Counts.Transfers;
    if (form == PurgeForm::SeparateDeletes) {
        begun.reset();
        transaction.Rollback();
    }
    guard.Finish();
    return true;
}

void RangePurge::LetOthersOpenTheFile() noexcept {
    try {
        if (!database.Connected() || database.Remote())
            return;
    } catch (const Exception&) {
        // A connection that cannot tell is given up all the same.
    }
    begun.reset();
    transaction.RollbackSilently();
    CloseSilently();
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

bool RangePurge::TestConnection(QString* failure) {
    try {
        Connect();
        database.SetConnected(false);
        return true;
    } catch (const Exception& error) {
        if (failure)
            *failure = AdvisedMessage(error);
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
    if (!TryConnect(counted))
        return false;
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
// Another client keeps working meanwhile, and nobody waits for the purge but for a row it has
// deleted. The deletion's snapshot sees none of their changes, so a row changed since, or still
// held, makes the engine refuse that row's delete, and the loop keeps the row. A row that newly
// refers to a deleted one is stopped by the host's foreign key, where there is one: refused
// while the purge runs, or refusing the purge's delete of the row it names, which the loop
// keeps. Where there is none, nothing a client can ask of the engine would stop it without
// stopping every writer, so such references are looked for once the deletion has committed,
// and told.
RangePurge::Deletion RangePurge::DeleteSelectedRecords(const QDate& first, const QDate& last,
                                                       Counts named, RunCancellation& cancellation,
                                                       WorkProgress& progress) {
    const PurgeLock lock(login.File);
    progress.SetStep(ConnectStep);
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    DeletionSteps steps(progress, {named.Items, named.Transfers});
    // Beside the deletion's connection, from the start where that was open already, else once
    // it has opened: the server then opens the file for neither while the other waits for it.
    std::optional<DeletionProgressMonitor> monitor;
    if (database.Connected())
        Watch(monitor, steps);
    if (BeginCounting(cancellation)) {
        begun.reset();
        Watch(monitor, steps);
    }
    if (!HoldsDeletionOf(first, last)) {
        const PurgeForm form = PurgeFormFor(database.ServerVersion());
        BeginDeletion(first, last, form, TablesToReserve(form), progress);
        const Counts now = begun->Snapshot.Counts;
        if (now.Items > named.Items || now.Transfers > named.Transfers) {
            monitor.reset();
            KeepForTheNextAnswer(guard);
            throw ECountsChanged(now);
        }
    }
    const PurgeForm form = begun->Form;
    const std::optional<HostColumns> columns = ArchivedColumns(form);
    std::optional<DeletionArchive> archive;
    if (columns)
        archive.emplace(archivePath, *columns);
    Deletes deletes =
        archive ? RunArchivingDeletes(first, last, *columns, *archive, steps, cancellation)
                : RunDeletes(first, last, form, steps, cancellation);
    // No reading may come after the last word.
    monitor.reset();
    Deletion& deletion = deletes.Told;
    if (deletion.Deleted)
        steps.End({deletion.Deleted->Items, deletion.Deleted->Transfers});
    cancellation.Check();
    if (archive) {
        archive->Complete({QDateTime::currentDateTime(), login.File, login.Login, first, last,
                           deletion.Deleted->Items, deletion.DeletedPaySums,
                           deletion.Deleted->Transfers});
        deletion.Archive = archive->Path();
    }
    progress.SetStep(CommitStep);
    Commit(cancellation, archive ? &*archive : nullptr);
    guard.Finish();
    CountCommitted(first, last, cancellation, progress, deletes, deletion);
    const qint64 committed = begun->Snapshot.Transaction;
    begun.reset();
    try {
        database.SetConnected(false);
    } catch (const Exception&) {
        // The rows are gone for good; a connection lost after the commit changes nothing.
    }
    GarbageCollection collection(login);
    deletion.Collection = collection.Run(committed, cancellation, progress);
    deletion.CollectionHolder = collection.Holder();
    return deletion;
}

bool RangePurge::HoldsDeletionOf(const QDate& first, const QDate& last) const {
    return begun && begun->First == first && begun->Last == last && transaction.InTransaction();
}

void RangePurge::KeepForTheNextAnswer(AbandonedRunGuard& guard) {
    if (begun->Form != PurgeForm::OneItemLoop || !database.Remote()) {
        begun.reset();
        return;
    }
    counting.Commit();
    guard.Finish();
}

void RangePurge::BeginDeletion(const QDate& first, const QDate& last, PurgeForm form,
                               const QStringList& reserved, WorkProgress& progress) {
    begun.reset();
    StartPurgeTransaction(reserved, progress);
    begun = BegunDeletion{first, last, form, DeletionSnapshot::Read(query, first, last, form)};
}

// The separate deletes keep no row alone, so on a server that runs them nothing else may
// write the three tables meanwhile.
QStringList RangePurge::TablesToReserve(PurgeForm form) {
    if (form == PurgeForm::SeparateDeletes)
        return {QStringLiteral("RPO"), QStringLiteral("RPOPAYSUM_VALUES"),
                QStringLiteral("REMITTANCE")};
    return {};
}

// A reservation waits for the writers at work on its tables to end, up to the lock timeout.
void RangePurge::StartPurgeTransaction(const QStringList& reserved, WorkProgress& progress) {
    const TStrings params = transaction.Params;
    const auto restore = qScopeGuard([&] { transaction.Params = params; });
    if (!reserved.isEmpty()) {
        transaction.Params.Clear();
        for (const char* option : {"concurrency", "write", "wait"})
            transaction.Params.Add(QString::fromLatin1(option));
        transaction.Params.Add(QStringLiteral("lock_timeout=%1").arg(LockTimeoutSeconds));
        progress.SetStep(WaitForOthersStep);
    }
    for (const QString& table : reserved) {
        transaction.Params.Add(QStringLiteral("lock_write=") + table);
        transaction.Params.Add(QStringLiteral("protected"));
    }
    // The snapshot the last step read in is the deletion's, where it needs no reservation.
    if (transaction.InTransaction() && reserved.isEmpty())
        return;
    transaction.RollbackSilently();
    transaction.StartTransaction();
}

RangePurge::Deletes RangePurge::RunDeletes(const QDate& first, const QDate& last, PurgeForm form,
                                           DeletionSteps& steps,
                                           const RunCancellation& cancellation) {
    Deletes deletes;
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
        // DELETED, KEPT, SUMS, LOWEST, HIGHEST, in the one call that runs the loop.
        const std::vector<qint64> answer = query.ExecSQLReturning(LoopAnswerColumns);
        const bool transfers = statement.Tables.back() == PurgedTable::Transfers;
        (transfers ? deleted.Transfers : deleted.Items) += static_cast<int>(answer[0]);
        (transfers ? deletes.Told.Kept.Transfers : deletes.Told.Kept.Items) +=
            static_cast<int>(answer[1]);
        deletes.Told.DeletedPaySums += static_cast<int>(answer[2]);
        if (answer[0] > 0)
            (transfers ? deletes.Transfers : deletes.Items).Take({answer[3], answer[4]});
    }
    if (counted)
        deletes.Told.Deleted = deleted;
    return deletes;
}

// The archive is made in the deletion's own snapshot, from the host's columns as it holds them:
// the separate deletes of an older server hand no rows over, so they cannot archive.
std::optional<HostColumns> RangePurge::ArchivedColumns(PurgeForm form) {
    if (archivePath.isEmpty())
        return std::nullopt;
    if (form != PurgeForm::OneItemLoop)
        throw Exception(QStringLiteral("Архив удаляемых записей не записан: сервер базы данных "
                                       "старше Firebird 2.5 не передаёт удаляемые записи. Удалите "
                                       "без архива или через сервер новее."));
    return HostColumns::Read(query);
}

RangePurge::Deletes RangePurge::RunArchivingDeletes(const QDate& first, const QDate& last,
                                                    const HostColumns& columns,
                                                    DeletionArchive& archive, DeletionSteps& steps,
                                                    const RunCancellation& cancellation) {
    const ArchivingDeletion loops(first, last, columns);
    const std::vector<PurgeStatement> statements =
        PurgeStatements(first, last, PurgeForm::OneItemLoop);
    const auto archived = [&cancellation](qint64) { cancellation.Check(); };
    Deletes deletes;
    steps.Begin(statements.front(), ArchivingDeletion::Step);
    cancellation.Check();
    const ArchivingDeletion::Figures items = loops.DeleteItems(query, archive, archived);
    steps.Begin(statements.back(), ArchivingDeletion::Step);
    cancellation.Check();
    const ArchivingDeletion::Figures transfers = loops.DeleteTransfers(query, archive, archived);
    deletes.Told.Deleted =
        Counts{static_cast<int>(items.Deleted), static_cast<int>(transfers.Deleted)};
    deletes.Told.Kept = {static_cast<int>(items.Kept), static_cast<int>(transfers.Kept)};
    deletes.Told.DeletedPaySums = static_cast<int>(items.PaySums);
    deletes.Items.Take({items.Lowest, items.Highest});
    deletes.Transfers.Take({transfers.Lowest, transfers.Highest});
    return deletes;
}

// A commit the server refused leaves the transaction to roll back, and an archive of what did
// not go is taken back; one whose answer the connection lost may have been carried out or not,
// whatever the rollback after it reports (the client library takes one over a lost connection
// for done), and its archive stays, which the message names.
void RangePurge::Commit(RunCancellation& cancellation, DeletionArchive* archive) {
    CommitRun(transaction, cancellation, [&](const Exception& failure, bool inDoubt) {
        if (inDoubt) {
            const QString archived =
                archive ? QStringLiteral("Архив удаляемых записей: %1\n\n").arg(archive->Path())
                        : QString();
            throw EDeletionInDoubt(archived + failure.Message, cancellation.GaveUpTheCommit());
        }
        if (archive)
            archive->Withdraw();
    });
}

// The deletion stands whatever becomes of its counts.
void RangePurge::CountCommitted(const QDate& first, const QDate& last,
                                const RunCancellation& cancellation, WorkProgress& progress,
                                const Deletes& deletes, Deletion& deletion) {
    try {
        progress.SetStep(RemainingCountStep);
        cancellation.Check();
        counter.Close();
        counter.SQL.Clear();
        counter.SQL.Add(RangeCountsQuery(first, last));
        // Both counts, in the one call that runs the select.
        const std::vector<qint64> counts = counter.ExecSQLReturning(2);
        const DeletionSnapshot& snapshot = begun->Snapshot;
        if (begun->Form == PurgeForm::OneItemLoop && !snapshot.References.GuardsAll())
            deletion.Orphans =
                LeftReferences::Find(counter, snapshot.References, deletes.Items, deletes.Transfers,
                                     snapshot.OldestActive, database.ServerVersion());
        counting.Commit();
        deletion.Remaining = Counts{static_cast<int>(counts[0]), static_cast<int>(counts[1])};
    } catch (const Exception&) {
        counter.CloseSilently();
        counting.RollbackSilently();
        deletion.CountFailed = !cancellation.Requested();
    }
}
