#pragma once

#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/DeletionArchive.h"
#include "purge/HostColumns.h"

#include <QString>
#include <array>
#include <functional>
#include <map>

// A deletion's archive opened for reading with the embedded engine, in one snapshot, for as long
// as this lives: its record, its columns (those the host had), how many rows of each table it
// holds, and its rows in the order a restore puts them back.
class ArchiveReader {
public:
    // Throws Exception, in Russian first, when the file is missing, no database, or no archive
    // of a deletion this program made.
    explicit ArchiveReader(const QString& path);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const QString& Path() const { return path; }
    const DeletionRecord& Record() const { return record; }
    // The system account that ran the deletion.
    const QString& Account() const { return account; }
    const HostColumns& Columns() const { return columns; }
    qint64 Count(PurgedTable table) const { return counts.at(static_cast<std::size_t>(table)); }

    // Each row of `table` in the order of its IDs, as the current row of a query whose fields
    // are the table's columns in their order; an item whose PARENT_ID names another item of the
    // archive after that one. Throws, before the first row, when items name each other as
    // parents in a circle.
    void Walk(PurgedTable table, const std::function<void(const TIBQuery& row)>& each);

private:
    void Open();
    void ReadRecord();
    // The archived items whose parent is archived too, with how many of their parents are.
    std::map<qint64, int> ChildDepths();

    const QString path;
    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
    DeletionRecord record;
    QString account;
    HostColumns columns;
    std::array<qint64, 3> counts{};
};
