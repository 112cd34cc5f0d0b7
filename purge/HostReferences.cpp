/*
 * Finds out which of three references between the purged tables the database itself enforces by
 * foreign keys. Read runs the select and hands its three numbers to FromAnswer, which makes them
 * flags; Query gives out the same text, so a caller can run it elsewhere and pass the answer to
 * FromAnswer.
 */
#include "purge/HostReferences.h"

namespace {

// One row whatever the schema: each reference found (1) or not (0). A key counts when it is
// the column's alone and names the ID of the table referred to.
const QString ReferencesQuery = QStringLiteral(
    "select"
    " coalesce(max(iif(CHILD = 'RPO' and CHILD_COLUMN = 'PARENT_ID' and PARENT = 'RPO', 1, 0)),"
    " 0) as ITEM_PARENTS,"
    " coalesce(max(iif(CHILD = 'RPO' and CHILD_COLUMN = 'REMITTANCE_ID' and PARENT = "
    "'REMITTANCE', 1, 0)), 0) as ITEM_TRANSFERS,"
    " coalesce(max(iif(CHILD = 'RPOPAYSUM_VALUES' and CHILD_COLUMN = 'RPOID' and PARENT = "
    "'RPO', 1, 0)), 0) as PAYSUM_ITEMS "
    "from (select trim(fk.RDB$RELATION_NAME) as CHILD, trim(fs.RDB$FIELD_NAME) as CHILD_COLUMN,"
    " trim(pk.RDB$RELATION_NAME) as PARENT"
    " from RDB$RELATION_CONSTRAINTS fk"
    " join RDB$REF_CONSTRAINTS r on r.RDB$CONSTRAINT_NAME = fk.RDB$CONSTRAINT_NAME"
    " join RDB$RELATION_CONSTRAINTS pk on pk.RDB$CONSTRAINT_NAME = r.RDB$CONST_NAME_UQ"
    " join RDB$INDEX_SEGMENTS fs on fs.RDB$INDEX_NAME = fk.RDB$INDEX_NAME"
    " join RDB$INDEX_SEGMENTS ps on ps.RDB$INDEX_NAME = pk.RDB$INDEX_NAME"
    " where fk.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' and trim(ps.RDB$FIELD_NAME) = 'ID'"
    " and trim(r.RDB$DELETE_RULE) in ('RESTRICT', 'NO ACTION')"
    " and (select count(*) from RDB$INDEX_SEGMENTS s where s.RDB$INDEX_NAME = "
    "fk.RDB$INDEX_NAME) = 1)");

} // namespace

// Just keys whose delete rule is RESTRICT or NO ACTION count; one with CASCADE or SET NULL is
// answered with 0, like a missing one.
QString HostReferences::Query() {
    return ReferencesQuery;
}

// The arguments come in the order of the select's columns, and all share one type, so a swap would
// go unnoticed. An answer of 1, 0, 1 sets ItemParents and PaySumItems.
HostReferences HostReferences::FromAnswer(qint64 itemParents, qint64 itemTransfers,
                                          qint64 paySumItems) {
    HostReferences references;
    references.ItemParents = itemParents != 0;
    references.ItemTransfers = itemTransfers != 0;
    references.PaySumItems = paySumItems != 0;
    return references;
}

// In the one call that runs the select.
HostReferences HostReferences::Read(TIBQuery& query) {
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(ReferencesQuery);
    // With no matching key each max is null and its coalesce makes it 0, so there is still one row
    // of three numbers.
    const std::vector<qint64> found = query.ExecSQLReturning(3);
    return FromAnswer(found[0], found[1], found[2]);
}
