#include "purge/PurgeStatements.h"

// NOT EXISTS rather than "ID not in (select PARENT_ID ...)": both select the same rows since ID
// is a non-null key, but Firebird answers NOT IN over a million items in minutes, not seconds.
// The inner tables carry aliases so that RPO.ID and REMITTANCE.ID name the outer row.

QString DateText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

namespace {

// A date column carries a time of day (a timestamp, or any DATE of a dialect-1 database), so the
// last day ends where the next one begins: "<= last" would leave out all of it after midnight.
// No day follows the last one a date can hold, so that one bounds nothing.
QString DateRange(const QString& column, const QDate& first, const QDate& last) {
    QString range = QLatin1Char('(') + column + QStringLiteral(" >= '") + DateText(first) +
                    QStringLiteral("')");
    if (const QDate next = last.addDays(1); next.isValid() && next.year() <= 9999)
        range += QStringLiteral(" AND ") + column + QStringLiteral(" < '") + DateText(next) +
                 QLatin1Char('\'');
    return range;
}

} // namespace

QString RpoRangeCondition(const QDate& first, const QDate& last) {
    return DateRange(QStringLiteral("DOCDATE"), first, last) +
           QStringLiteral(" AND NOT EXISTS (select 1 from RPO c where c.PARENT_ID = RPO.ID)");
}

QString RemittanceRangeCondition(const QDate& first, const QDate& last) {
    return DateRange(QStringLiteral("REMITTANCEDATE"), first, last) +
           QStringLiteral(" AND NOT EXISTS (select 1 from RPO r where r.REMITTANCE_ID = "
                          "REMITTANCE.ID)");
}

QString RpoCountQuery(const QDate& first, const QDate& last) {
    return QStringLiteral("select Count(ID) as idc from RPO where ") +
           RpoRangeCondition(first, last);
}

QString RangeCountsQuery(const QDate& first, const QDate& last) {
    return QStringLiteral("select (select Count(ID) from RPO where ") +
           RpoRangeCondition(first, last) +
           QStringLiteral(") as idc, (select Count(ID) from REMITTANCE where ") +
           RemittanceRangeCondition(first, last) + QStringLiteral(") as idc1 from RDB$DATABASE");
}

QString RemittanceCountQuery(const QDate& first, const QDate& last) {
    return QStringLiteral("select Count(ID) as idc1 from REMITTANCE where ") +
           RemittanceRangeCondition(first, last);
}

// The key's variable takes the column's own type (TYPE OF COLUMN, Firebird 2.5), so the block
// fits whatever the host declared the key as: a type written here could overflow on a wider
// key, and BIGINT is refused by a dialect-1 database. Older servers delete separately.
PurgeForm PurgeFormFor(const std::optional<FirebirdVersion>& server) {
    return server && *server >= FirebirdVersion{2, 5} ? PurgeForm::OneItemLoop
                                                      : PurgeForm::SeparateDeletes;
}

namespace {

QString SelectedItems(const QDate& first, const QDate& last) {
    return QStringLiteral("select ID from RPO where ") + RpoRangeCondition(first, last);
}

// What the engine refuses a single row's delete for, when another client has come between: a
// row that refers to it (foreign_key), a change to it committed since the purge began
// (deadlock, an update conflict), or one still uncommitted, which the deletion, waiting for no
// lock, meets as a conflict at once (lock_conflict; lock_timeout where a wait ran out). The
// row, with what its block deleted before, is undone and kept; any other failure fails the
// whole statement.
const QString KeptRowCodes = QStringLiteral(
    "gdscode foreign_key, gdscode deadlock, gdscode lock_timeout, gdscode lock_conflict");

// A loop over the rows `selection` yields into `key`, of the type of `column`, through the
// cursor `cursor`: `deletes` for each, and the answer of how many went
// and how many stayed, how many payment sums went with them (`deletes` sets GONE to their
// number), and the lowest and highest key that went.
QString ReportingLoop(const QString& column, const QString& selection, const QString& key,
                      const QString& cursor, const QString& deletes) {
    const QString keyType = QStringLiteral(" type of column ") + column;
    return QStringLiteral("execute block returns (DELETED integer, KEPT integer, SUMS integer, "
                          "LOWEST") +
           keyType + QStringLiteral(", HIGHEST") + keyType +
           QStringLiteral(") as declare variable ") + key + keyType +
           QStringLiteral("; declare variable GONE integer; begin DELETED = 0; KEPT = 0; SUMS = "
                          "0; for ") +
           selection + QStringLiteral(" into :") + key + QStringLiteral(" as cursor ") + cursor +
           QStringLiteral(" do begin GONE = 0; ") + deletes +
           QStringLiteral(" DELETED = DELETED + 1; SUMS = SUMS + GONE; if (LOWEST is null or ") +
           key + QStringLiteral(" < LOWEST) then LOWEST = ") + key +
           QStringLiteral("; if (HIGHEST is null or ") + key +
           QStringLiteral(" > HIGHEST) then HIGHEST = ") + key + QStringLiteral("; when ") +
           KeptRowCodes + QStringLiteral(" do KEPT = KEPT + 1; end suspend; end");
}

// Deletes through the cursor, so each item costs one fetch of the range's scan, and its
// payment sums one lookup by their key. The inner block has no handler of its own, so a
// refusal undoes it whole, payment sums included, before the outer one counts the item kept.
QString ItemLoop(const QDate& first, const QDate& last) {
    return ReportingLoop(QStringLiteral("RPO.ID"), SelectedItems(first, last),
                         QStringLiteral("ITEM_ID"), QStringLiteral("ITEMS"),
                         QStringLiteral("begin delete from RPOPAYSUM_VALUES where RPOID = "
                                        ":ITEM_ID; GONE = ROW_COUNT; delete from RPO where "
                                        "current of ITEMS; end"));
}

QString TransferLoop(const QDate& first, const QDate& last) {
    return ReportingLoop(QStringLiteral("REMITTANCE.ID"),
                         QStringLiteral("select ID from REMITTANCE where ") +
                             RemittanceRangeCondition(first, last),
                         QStringLiteral("TRANSFER_ID"), QStringLiteral("TRANSFERS"),
                         QStringLiteral("delete from REMITTANCE where current of TRANSFERS;"));
}

} // namespace

std::vector<PurgeStatement> PurgeStatements(const QDate& first, const QDate& last, PurgeForm form) {
    if (form == PurgeForm::OneItemLoop)
        return {{ItemLoop(first, last), {PurgedTable::PaySums, PurgedTable::Items}, true},
                {TransferLoop(first, last), {PurgedTable::Transfers}, true}};
    return {
        {QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID in (") +
             SelectedItems(first, last) + QStringLiteral(")"),
         {PurgedTable::PaySums}},
        {QStringLiteral("delete from RPO where ") + RpoRangeCondition(first, last),
         {PurgedTable::Items}},
        {QStringLiteral("delete from REMITTANCE where ") + RemittanceRangeCondition(first, last),
         {PurgedTable::Transfers}}};
}
