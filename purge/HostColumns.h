#pragma once

#include "platform/ibx/TIBQuery.h"
#include "purge/PurgeStatements.h"

#include <QString>
#include <array>
#include <vector>

// One stored column of a table, as the system tables describe it.
struct HostColumn {
    QString Name;
    // RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_SCALE, RDB$FIELD_PRECISION.
    int Type = 0;
    int SubType = 0;
    int Scale = 0;
    int Precision = 0;
    // Of text, in characters; its character set by name (NONE where the column names none).
    int CharacterLength = 0;
    QString CharacterSet;

    // The name as a statement names it, quoted: whatever the host called it.
    QString Identifier() const;
    // The column's type as a table of another database declares it (dialect 3): the same
    // values in the same bytes, text in its own character set. A NUMERIC that an old dialect-1
    // database keeps as a DOUBLE PRECISION is declared as one, so that its bits stay as they
    // are. Throws Exception for a type no table of the purge may hold (an array).
    QString Declaration() const;
};

// The stored columns of the three tables the purge deletes from, in their order, read from the
// system tables of the database, whatever the host added to them: what an archive of their
// rows mirrors. Columns computed from others are left out, as nothing can be stored in them.
class HostColumns {
public:
    // In the query's transaction, in one select. Throws Exception when a table is missing or
    // lacks a column the purge works by (ID; RPO.PARENT_ID; RPOPAYSUM_VALUES.RPOID), or holds
    // a column of a type an archive cannot take.
    static HostColumns Read(TIBQuery& query);

    static QString TableName(PurgedTable table);

    const std::vector<HostColumn>& Of(PurgedTable table) const;
    // The place of the named column among the table's, from 0; -1 when it has none.
    int IndexOf(PurgedTable table, const QString& column) const;

private:
    std::array<std::vector<HostColumn>, 3> tables;
};
