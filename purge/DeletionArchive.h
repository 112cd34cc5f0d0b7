#pragma once

#include "platform/core/Exception.h"
#include "platform/ibx/TField.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/HostColumns.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <memory>
#include <vector>

// What an archive tells of the deletion whose rows it holds.
struct DeletionRecord {
    // When it ran, in local time.
    QDateTime When;
    // The host's database as the settings name it, and the login it was opened with.
    QString Database;
    QString Login;
    // The range, first and last day.
    QDate First;
    QDate Last;
    // The rows it deleted.
    qint64 Items = 0;
    qint64 PaySums = 0;
    qint64 Transfers = 0;
};

// The archive of one deletion: a Firebird database of its own in a new file, made with the
// embedded engine, that any Firebird tool can read. Tables RPO, RPOPAYSUM_VALUES and
// REMITTANCE have the host's stored columns with their types, each row's values as the host
// kept them; ARCHIVED_DELETION holds one row, the deletion's record, and the account of the
// system user who ran it. Rows go in one at a time as the deletion streams them, all in one
// transaction, which Complete commits; the file is then on the disk and closed. An archive
// destroyed before it completed is removed: no half archive is left behind.
//
// Every failure raises Exception saying first, in Russian, what stands in the way (the file
// exists, the folder may not be written, the disk is full) and then the engine's own text.
class DeletionArchive {
public:
    // The layout of the archive's tables; a restore refuses any other.
    static constexpr int FormatVersion = 1;

    // Creates the file at `path` (made absolute), which must not exist: an existing file is
    // refused, never overwritten. A path the client library would send to a server (with a
    // colon) is refused as well.
    DeletionArchive(const QString& path, HostColumns columns);
    ~DeletionArchive();
    DeletionArchive(const DeletionArchive&) = delete;
    DeletionArchive& operator=(const DeletionArchive&) = delete;

    const QString& Path() const { return path; }
    // The rows added and not forgotten.
    qint64 Rows() const { return rows; }

    // One row of `table`: a value for each of its columns, in their order.
    void Add(PurgedTable table, const std::vector<TField>& values);
    // Takes out rows added before, by their ID, for rows the deletion kept after all: an item
    // goes with its payment sums. Each ID reads its table through, as rows without an index
    // are added fastest: for a few rows, not for many.
    void Forget(PurgedTable table, const std::vector<qint64>& ids);
    // Adds the deletion's record, commits, closes the file and makes sure that it is on the
    // disk, folder entry and all. Not before the last row.
    void Complete(const DeletionRecord& record);
    // Removes the completed archive, of a deletion that did not take place after all (its
    // commit refused); does nothing before Complete.
    void Withdraw();

    // "rpo-purge-ГГГГ-ММ-ДД-ЧЧММСС_ГГГГ-ММ-ДД_ГГГГ-ММ-ДД.fdb" in `folder`: the time a
    // deletion runs and its range.
    static QString PathInFolder(const QString& folder, const QDateTime& when, const QDate& first,
                                const QDate& last);

private:
    void RefuseUnfitPath() const;
    void Create();
    void CreateTables();
    TIBQuery& Statement(const QString& sql);
    void Close() noexcept;
    [[noreturn]] void Fail(const Exception& error) const;

    const QString path;
    const HostColumns columns;
    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    // The inserts of the three tables, in the order of PurgedTable, prepared once.
    std::array<std::unique_ptr<TIBQuery>, 3> inserts;
    TIBQuery statement{nullptr};
    bool created = false;
    bool completed = false;
    qint64 rows = 0;
};
