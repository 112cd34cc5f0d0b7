#include "purge/PurgeStatements.h"

// NOT EXISTS rather than "ID not in (select PARENT_ID ...)": both select the same rows since ID
// is a non-null key, but Firebird answers NOT IN over a million items in minutes, not seconds.
// The inner tables carry aliases so that RPO.ID and REMITTANCE.ID name the outer row.

QString DateText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString RpoRangeCondition(const QDate& first, const QDate& last) {
    return QStringLiteral("(DOCDATE >= '") + DateText(first) +
           QStringLiteral("') AND DOCDATE <= '") + DateText(last) +
           QStringLiteral("' AND NOT EXISTS (select 1 from RPO c where c.PARENT_ID = RPO.ID)");
}

QString RemittanceRangeCondition(const QDate& first, const QDate& last) {
    return QStringLiteral("(REMITTANCEDATE >= '") + DateText(first) +
           QStringLiteral("') AND REMITTANCEDATE <= '") + DateText(last) +
           QStringLiteral("' AND NOT EXISTS (select 1 from RPO r where r.REMITTANCE_ID = "
                          "REMITTANCE.ID)");
}

QString RpoCountQuery(const QDate& first, const QDate& last) {
    return QStringLiteral("select Count(ID) as idc from RPO where ") +
           RpoRangeCondition(first, last);
}

QString RemittanceCountQuery(const QDate& first, const QDate& last) {
    return QStringLiteral("select Count(ID) as idc1 from REMITTANCE where ") +
           RemittanceRangeCondition(first, last);
}

QString RangeCountsQuery(const QDate& first, const QDate& last) {
    return QStringLiteral("select (") + RpoCountQuery(first, last) + QStringLiteral(") as idc, (") +
           RemittanceCountQuery(first, last) + QStringLiteral(") as idc1 from RDB$DATABASE");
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

// Deletes through the cursor, so each item costs one fetch of the range's scan, and its
// payment sums one lookup by their key.
QString ItemLoop(const QDate& first, const QDate& last) {
    return QStringLiteral("execute block as declare variable ITEM_ID type of column RPO.ID; "
                          "begin for ") +
           SelectedItems(first, last) +
           QStringLiteral(" into :ITEM_ID as cursor ITEMS do begin delete from RPOPAYSUM_VALUES "
                          "where RPOID = :ITEM_ID; delete from RPO where current of ITEMS; end "
                          "end");
}

} // namespace

std::vector<PurgeStatement> PurgeStatements(const QDate& first, const QDate& last, PurgeForm form) {
    PurgeStatement transfers{QStringLiteral("delete from REMITTANCE where ") +
                                 RemittanceRangeCondition(first, last),
                             {PurgedTable::Transfers}};
    if (form == PurgeForm::OneItemLoop)
        return {{ItemLoop(first, last), {PurgedTable::PaySums, PurgedTable::Items}},
                std::move(transfers)};
    return {{QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID in (") +
                 SelectedItems(first, last) + QStringLiteral(")"),
             {PurgedTable::PaySums}},
            {QStringLiteral("delete from RPO where ") + RpoRangeCondition(first, last),
             {PurgedTable::Items}},
            std::move(transfers)};
}
