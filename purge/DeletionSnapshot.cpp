/*
 * Reads the state a deletion starts from through the caller's query, as one row of numbers taken
 * apart by position. The purge form chooses between a query for the two counts alone and one that
 * also brings the references and transaction numbers.
 */
#include "purge/DeletionSnapshot.h"

namespace {

// Read() takes these seven columns by index, so a change of their order or number must be made
// there too.
QString SnapshotQuery(const QDate& first, const QDate& last) {
    return QStringLiteral("select (select Count(ID) from RPO where ") +
           RpoRangeCondition(first, last) +
           QStringLiteral(") as idc, (select Count(ID) from REMITTANCE where ") +
           RemittanceRangeCondition(first, last) +
           QStringLiteral(") as idc1, k.ITEM_PARENTS, k.ITEM_TRANSFERS, k.PAYSUM_ITEMS, (select "
                          "MON$OLDEST_ACTIVE from MON$DATABASE) as OLDEST_ACTIVE, "
                          "CURRENT_TRANSACTION from (") +
           HostReferences::Query() + QStringLiteral(") k");
}

} // namespace

DeletionSnapshot DeletionSnapshot::Read(TIBQuery& query, const QDate& first, const QDate& last,
                                        PurgeForm form) {
    // The query is reused: Add appends, so text left from an earlier statement would run into this
    // one.
    query.Close();
    query.SQL.Clear();
    DeletionSnapshot snapshot;
    if (form == PurgeForm::SeparateDeletes) {
        query.SQL.Add(RangeCountsQuery(first, last));
        const std::vector<qint64> counts = query.ExecSQLReturning(2);
        snapshot.Counts = {static_cast<int>(counts[0]), static_cast<int>(counts[1])};
        // The references and both transaction numbers keep their defaults.
        return snapshot;
    }
    query.SQL.Add(SnapshotQuery(first, last));
    const std::vector<qint64> answer = query.ExecSQLReturning(7);
    snapshot.Counts = {static_cast<int>(answer[0]), static_cast<int>(answer[1])};
    snapshot.References = HostReferences::FromAnswer(answer[2], answer[3], answer[4]);
    snapshot.OldestActive = answer[5];
    snapshot.Transaction = answer[6];
    return snapshot;
}
