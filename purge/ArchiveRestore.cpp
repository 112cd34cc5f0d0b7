/*
 * Puts the rows of a deletion's archive back into the database in one transaction, all or nothing.
 * Rows are read from the archive table by table, gathered into groups and sent as generated
 * EXECUTE BLOCK statements, which insert the rows whose ID is free and count the others. The
 * counts gather over all the tables; a single taken ID then makes the restore throw before the
 * commit, and the guard rolls everything back. Full groups share one prepared statement, and the
 * smaller last group of a table has a query of its own.
 */
#include "purge/ArchiveRestore.h"

#include "purge/AbandonedRunGuard.h"
#include "purge/ConnectDatabase.h"
#include "purge/ERestoreCollision.h"
#include "purge/RunCommit.h"

#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <ibase.h>

namespace {

const QString ConnectStep = QStringLiteral("Подключение к базе данных…");
const QString CommitStep = QStringLiteral("Сохранение изменений…");

// The order the rows go back in: what a row refers to before the row.
constexpr std::array<PurgedTable, 3> Order{PurgedTable::Transfers, PurgedTable::Items,
                                           PurgedTable::PaySums};

// A call's bounds: the engine takes some 255 tables a statement (each row names its table
// twice), a message of 64 KB and, up to Firebird 3, a statement of 64 KB.
constexpr int MostRowsPerCall = 100;
constexpr qsizetype MostMessageBytes = 48 * qsizetype{1024};
constexpr qsizetype MostStatementBytes = 60 * qsizetype{1024};

// PaySums leaves the switch for the return below it, so the function has a result on each path.
QString StepOf(PurgedTable table) {
    switch (table) {
    case PurgedTable::Transfers:
        return QStringLiteral("Восстановление переводов…");
    case PurgedTable::Items:
        return QStringLiteral("Восстановление РПО…");
    case PurgedTable::PaySums:
        break;
    }
    return QStringLiteral("Восстановление сумм платежей РПО…");
}

// The table as the refusal names the rows taken.
QString TakenRowsOf(PurgedTable table) {
    switch (table) {
    case PurgedTable::Transfers:
        return QStringLiteral("переводов");
    case PurgedTable::Items:
        return QStringLiteral("РПО");
    case PurgedTable::PaySums:
        break;
    }
    return QStringLiteral("сумм платежей РПО");
}

// Numbered from one: the third row's first column is P3_1. The name ties a parameter's declaration
// to its uses in the block's body; the values themselves are bound by place.
QString Parameter(int row, int column) {
    return QStringLiteral("P%1_%2").arg(row + 1).arg(column + 1);
}

// Each row looked up by its ID first: a row taken is counted, the first few named, and left
// alone; the others go in. The answer is the block's one row, which comes back with the call.
QString BatchStatement(const std::vector<HostColumn>& columns, const QString& table, int idPlace,
                       int rows) {
    // Declared row by row, columns in order: for two rows of three columns P1_1, P1_2, P1_3, P2_1
    // and so on. PutBatch binds in this same order, so neither may change alone.
    QStringList parameters;
    QStringList names;
    for (const HostColumn& column : columns)
        names << column.Identifier();
    QString body;
    for (int row = 0; row < rows; ++row) {
        QStringList values;
        for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
            // Each parameter takes the type of the host's own column, so the block needs no table
            // of types here.
            parameters << Parameter(row, column) + QStringLiteral(" type of column ") + table +
                              QLatin1Char('.') + columns[column].Identifier() +
                              QStringLiteral(" = ?");
            values << QLatin1Char(':') + Parameter(row, column);
        }
        // The ID serves both the lookup and the list of taken ones, where each is put after a
        // space.
        const QString id = QLatin1Char(':') + Parameter(row, idPlace);
        body += QStringLiteral(" if (exists(select 1 from ") + table +
                QStringLiteral(" where ID = ") + id +
                QStringLiteral(")) then begin TAKEN = TAKEN + 1; if (TAKEN <= ") +
                QString::number(ArchiveRestore::TakenNamed) +
                QStringLiteral(") then TAKEN_IDS = TAKEN_IDS || ' ' || ") + id +
                QStringLiteral("; end else insert into ") + table + QStringLiteral(" (") +
                names.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                values.join(QStringLiteral(", ")) + QStringLiteral(");");
    }
    // Both answers are set first, as a variable starts out null and null + 1 stays null. Without
    // suspend the block would return no row.
    return QStringLiteral("execute block (") + parameters.join(QStringLiteral(", ")) +
           QStringLiteral(
               ") returns (TAKEN integer, TAKEN_IDS varchar(200) character set ASCII) as "
               "begin TAKEN = "
               "0; TAKEN_IDS = '';") +
           body + QStringLiteral(" suspend; end");
}

// As many rows as a call may take, by the bytes a row of the archive holds.
int RowsPerCall(const TIBQuery& row, const std::vector<HostColumn>& columns, const QString& table,
                int idPlace) {
    // Ten columns of 100 bytes, each with two four-byte integers on top, make 1080 bytes a row;
    // 49152 / 1080 gives 45 rows a call.
    qsizetype rowBytes = 0;
    for (int column = 0; column < row.FieldCount(); ++column)
        rowBytes +=
            row.Fields(column).Column().Length + 2 * static_cast<qsizetype>(sizeof(ISC_LONG));
    // The inner bound keeps a row of no bytes from dividing by zero. The clamp lets a row larger
    // than the whole allowance still go, alone, and holds tiny rows to MostRowsPerCall.
    int rows = static_cast<int>(std::clamp<qsizetype>(
        MostMessageBytes / std::max<qsizetype>(rowBytes, 1), 1, MostRowsPerCall));
    // The length of the text depends on the names of the table and its columns, so it is measured
    // on the statement itself: 100 rows, then 50, then 25, until it fits. One row is sent whatever
    // its length.
    while (rows > 1 &&
           BatchStatement(columns, table, idPlace, rows).toUtf8().size() > MostStatementBytes)
        rows /= 2;
    return rows;
}

// Fields stay in the order of the archive's columns, the order in which BatchStatement declares a
// row's parameters.
std::vector<TField> Values(const TIBQuery& row) {
    std::vector<TField> values;
    values.reserve(row.FieldCount());
    for (int column = 0; column < row.FieldCount(); ++column)
        values.push_back(row.Fields(column));
    return values;
}

} // namespace

// Uses the counts taken when the archive was opened, so no table is read again.
ArchiveRestore::Rows ArchiveRestore::Held(const ArchiveReader& archive) {
    return {archive.Count(PurgedTable::Items), archive.Count(PurgedTable::PaySums),
            archive.Count(PurgedTable::Transfers)};
}

// Sets up the components without connecting; Restore does that. The wait for a row locked by
// another transaction is bounded by lock_timeout, where a plain wait would have no end.
ArchiveRestore::ArchiveRestore(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
                               DatabaseLogin login)
    : database(database), transaction(transaction), query(query), login(std::move(login)) {
    database.LoginPrompt = false;
    transaction.Params.Clear();
    JoinComponents(database, transaction, query, {"concurrency", "write", "wait"});
    transaction.Params.Add(QStringLiteral("lock_timeout=%1").arg(LockTimeoutSeconds));
    // Both queries work in the same transaction, so one commit or rollback covers the full groups
    // and the last ones.
    lastBatch.Database = &database;
    lastBatch.Transaction = &transaction;
}

ArchiveRestore::~ArchiveRestore() = default;

ArchiveRestore::Rows ArchiveRestore::Restore(ArchiveReader& archive, RunCancellation& cancellation,
                                             WorkProgress& progress) {
    progress.SetStep(ConnectStep);
    // Made before connecting, so that an exception from any later step, up to Finish, abandons the
    // run.
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    ConnectDatabase(database, login.File, login.Login, login.Password);
    cancellation.Check();
    transaction.StartTransaction();
    const Rows held = Held(archive);
    total = held.Items + held.PaySums + held.Transfers;
    // Goes through all the tables even when taken IDs have turned up, so that the refusal can name
    // them all at once. The rows inserted meanwhile go with the rollback.
    for (const PurgedTable table : Order)
        PutBack(archive, table, cancellation, progress);
    if (std::any_of(taken.begin(), taken.end(), [](const Taken& each) { return each.Count > 0; }))
        RefuseTaken();
    // The last check for a stop before the commit begins.
    cancellation.Check();
    progress.SetStep(CommitStep);
    Commit(cancellation);
    // Only after the commit has returned: if Commit throws, the guard must still find the run
    // unfinished.
    guard.Finish();
    try {
        database.SetConnected(false);
    } catch (const Exception&) {
        // The rows are back for good; a connection lost after the commit changes nothing.
    }
    return held;
}

// The rows of a call wait here, a call's worth at most, whatever the archive holds.
void ArchiveRestore::PutBack(ArchiveReader& archive, PurgedTable table,
                             const RunCancellation& cancellation, WorkProgress& progress) {
    // With 250 rows and 100 to a call, two calls go through query and the remaining 50 through
    // lastBatch. A table with no rows sends nothing, as the statement is built only when a group
    // is ready.
    progress.SetStep(StepOf(table));
    // Batch keeps the statement of a query that is still active, so both are closed here;
    // otherwise the previous table's statement would be used for this one.
    query.Close();
    lastBatch.Close();
    // Zero means not worked out yet: the size depends on column lengths, known only once the first
    // row is there.
    fullRows = 0;
    std::vector<std::vector<TField>> rows;
    archive.Walk(table, [&](const TIBQuery& row) {
        if (fullRows == 0)
            fullRows = RowsPerCall(row, archive.Columns().Of(table), HostColumns::TableName(table),
                                   archive.Columns().IndexOf(table, QStringLiteral("ID")));
        rows.push_back(Values(row));
        if (static_cast<int>(rows.size()) == fullRows) {
            // Checked before each full call, so a stop takes effect between calls as well.
            cancellation.Check();
            PutBatch(archive, table, rows, progress);
            rows.clear();
        }
    });
    if (!rows.empty())
        PutBatch(archive, table, rows, progress);
}

void ArchiveRestore::PutBatch(const ArchiveReader& archive, PurgedTable table,
                              const std::vector<std::vector<TField>>& rows,
                              WorkProgress& progress) {
    TIBQuery& batch = Batch(archive, table, static_cast<int>(rows.size()));
    // Runs on across rows: with three columns, the second row starts at parameter 3.
    int parameter = 0;
    for (const std::vector<TField>& row : rows)
        for (const TField& value : row)
            batch.Params(parameter++).Assign(value);
    batch.OpenSingleton();
    Taken& of = taken.at(static_cast<std::size_t>(table));
    of.Count += batch.FieldByName(QStringLiteral("TAKEN")).AsLargeInt();
    // The list begins with a space, as in " 12 15"; the empty part before it is dropped, leaving
    // 12 and 15.
    const QStringList ids = batch.FieldByName(QStringLiteral("TAKEN_IDS"))
                                .AsString()
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Each call names up to TakenNamed of its own, so the limit is applied again over the whole
    // table.
    for (const QString& id : ids)
        if (of.First.size() < TakenNamed)
            of.First << id.toLongLong();
    // Counts rows sent, taken ones included, and runs on from table to table towards the total of
    // all three.
    done += static_cast<qint64>(rows.size());
    progress.SetProgress(done, total,
                         QStringLiteral("Восстановлено %1 из %2").arg(done).arg(total));
}

// A full group reuses the statement prepared for the first one. A smaller group needs fewer
// parameters, hence a different text and a separate query, which leaves the full statement as it
// is.
TIBQuery& ArchiveRestore::Batch(const ArchiveReader& archive, PurgedTable table, int rows) {
    TIBQuery& batch = rows == fullRows ? query : lastBatch;
    if (!batch.Active()) {
        batch.SQL.Clear();
        batch.SQL.Add(BatchStatement(archive.Columns().Of(table), HostColumns::TableName(table),
                                     archive.Columns().IndexOf(table, QStringLiteral("ID")), rows));
        batch.Prepare();
    }
    return batch;
}

// Tables come in the order of restoring, those without a collision left out. With 7 IDs taken and
// 5 of them kept by number, the list ends by saying that there are 2 more.
void ArchiveRestore::RefuseTaken() const {
    QStringList tables;
    for (const PurgedTable table : Order) {
        const Taken& of = taken.at(static_cast<std::size_t>(table));
        if (of.Count == 0)
            continue;
        QStringList ids;
        for (const qint64 id : of.First)
            ids << QString::number(id);
        QString named = ids.join(QStringLiteral(", "));
        if (of.Count > of.First.size())
            named += QStringLiteral(" и ещё %1").arg(of.Count - of.First.size());
        tables
            << QStringLiteral("%1 — %2 (ID %3)").arg(TakenRowsOf(table)).arg(of.Count).arg(named);
    }
    throw ERestoreCollision(QStringLiteral("Ничего не восстановлено: в базе данных уже есть "
                                           "записи с ID восстанавливаемых, а поверх них архив не "
                                           "пишется.\nЗаняты ID ") +
                            tables.join(QStringLiteral("; ")) + QLatin1Char('.'));
}

// As the deletion commits: a refused commit is rolled back, one whose answer the connection
// lost may have gone through or not.
void ArchiveRestore::Commit(RunCancellation& cancellation) {
    // Only the doubtful outcome gets its own message here; for another failure the callback
    // returns and leaves it to CommitRun. Repeating the restore, as the message advises, cannot
    // double the rows: had they gone in, their IDs would be found taken.
    CommitRun(transaction, cancellation, [](const Exception& failure, bool inDoubt) {
        if (inDoubt)
            throw Exception(QStringLiteral("Неизвестно, восстановлены ли записи: связь с базой "
                                           "данных прервалась, пока восстановление "
                                           "сохранялось.\nПосчитайте записи периода архива и "
                                           "повторите восстановление, если их нет.\n\n") +
                            failure.Message);
    });
}
