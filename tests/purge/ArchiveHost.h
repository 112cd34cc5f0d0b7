#pragma once

#include "purge/ArchivingDeletion.h"
#include "purge/DatabaseLogin.h"
#include "purge/RunCancellation.h"
#include "tests/support/TestServer.h"

#include <QDate>
#include <QString>
#include <functional>

// Host databases for the tests of the archive, and the deletion with its archive as the
// program runs it.
namespace archivehost {

// Run after the host schema and its rows: columns a host may add beyond those the purge works
// by, in each of the three tables (Cyrillic text in WIN1251 and UTF8 columns, NUMERICs, blobs
// of text and bytes, one of several segments), filled on some rows and NULL on the others.
QString ExtraColumns();

// A host database made from `script` at `path`, through `reach` (its test server must be in
// use): the test server's user, or the embedded engine's SYSDBA.
DatabaseLogin CreateHost(Reach reach, const QString& path, const QString& script);

// Every row of the three tables as isql-fb prints them, each table ordered by ID: texts and
// blobs by their bytes, so that the same rows print the same. `extras`: with the columns of
// ExtraColumns.
QString EveryRow(const QString& database, bool extras);
// The same for the archive's tables, which hold the columns the host had.
QString EveryArchivedRow(const QString& archive, bool extras);
// The rows of `database` whose IDs are listed, per table, as EveryRow prints them.
QString RowsWithIds(const QString& database, bool extras, const QList<qint64>& items,
                    const QList<qint64>& paySums, const QList<qint64>& transfers);

// The deletion of a range with its archive, on components of its own, in the order the
// deletion runs it: the transaction with the purge's parameters, the host's columns, the
// archive, the items' loop, the transfers' loop, the archive completed, the host's commit. A
// failure or a stop rolls the host back and leaves no archive.
struct ArchivedPurge {
    ArchivingDeletion::Figures Items;
    ArchivingDeletion::Figures Transfers;
    // As the progress last told.
    qint64 ArchivedRows = 0;
    // Called once the archive is made, before the first row is deleted.
    std::function<void()> ArchiveMade = [] {};

    void Run(const DatabaseLogin& login, const QDate& first, const QDate& last,
             const QString& archive, RunCancellation& cancellation);
};

} // namespace archivehost
