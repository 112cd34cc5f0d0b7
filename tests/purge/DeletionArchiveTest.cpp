// The archive's file on its own: rows taken out again by their IDs (an item with its payment
// sums), what it counts, the file removed when it was never completed or when the deletion it
// holds did not take place, and the record it keeps.
#include "purge/DeletionArchive.h"

#include "platform/core/Clock.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/purge/ArchiveHost.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

namespace tricky = firebird::tricky;

// Each test gets a new temporary folder with its own host database, so rows and archive files left
// by one test can't reach the next.
class DeletionArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        firebird::CreateDatabase(host, firebird::FixtureScript(QStringLiteral("tricky")) +
                                           archivehost::ExtraColumns());
        connection.Open(host);
        // Read after the script has added the extra columns, so the description covers the same
        // columns that the "select *" statements of AddAll return.
        columns = HostColumns::Read(connection.Query);
    }

    // The rows of `select` into the archive as `table`'s.
    void AddRows(DeletionArchive& archive, PurgedTable table, const QString& select) {
        // The one query serves every call, so it is closed before its SQL is replaced; Clear drops
        // the previous select, to which Add would otherwise append.
        connection.Query.Close();
        connection.Query.SQL.Clear();
        connection.Query.SQL.Add(select);
        for (connection.Query.Open(); !connection.Query.Eof(); connection.Query.Next()) {
            // Built anew for each row, in the order of the select's columns.
            std::vector<TField> values;
            for (int column = 0; column < connection.Query.FieldCount(); ++column)
                values.push_back(connection.Query.Fields(column));
            archive.Add(table, values);
        }
        connection.Query.Close();
    }

    // Three items, their five payment sums (three of them of item 150) and two transfers: ten rows
    // in all.
    void AddAll(DeletionArchive& archive) {
        AddRows(archive, PurgedTable::Items,
                QStringLiteral("select * from RPO where ID in (140, 142, 150)"));
        AddRows(archive, PurgedTable::PaySums,
                QStringLiteral("select * from RPOPAYSUM_VALUES where RPOID in (140, 142, 150)"));
        AddRows(archive, PurgedTable::Transfers,
                QStringLiteral("select * from REMITTANCE where ID in (1, 4)"));
    }

    // The counts are what remains after the removals in the first test, but they are plain input:
    // another test completes an empty archive with them and expects them stored unchanged.
    DeletionRecord Record() const {
        return {QDateTime(QDate(2025, 3, 1), QTime(2, 0, 5)),
                QStringLiteral("сервер:/база.fdb"),
                QStringLiteral("оператор"),
                tricky::MainFirst,
                tricky::MainLast,
                2,
                2,
                1};
    }

    // Declared first because host and path are built from it; being destroyed last, it also
    // outlives the connection to the database inside it.
    QTemporaryDir folder;
    const QString host = folder.filePath(QStringLiteral("host.fdb"));
    const QString path = folder.filePath(QStringLiteral("archive.fdb"));
    IbxConnection connection;
    HostColumns columns;
};

TEST_F(DeletionArchiveTest, ForgetsRowsByTheirIdsAnItemWithItsPaySums) {
    {
        DeletionArchive archive(path, columns);
        AddAll(archive);
        EXPECT_EQ(archive.Rows(), 3 + 5 + 2);
        archive.Forget(PurgedTable::Items, {150});
        // Item 150 takes its three payment sums along, so four rows go: 10 - 4 = 6.
        EXPECT_EQ(archive.Rows(), 2 + 2 + 2);
        // Only 1002 is still in the archive; 999 matches no row there and changes nothing, so the
        // total falls by one here and by one more for the transfer, to 4.
        archive.Forget(PurgedTable::PaySums, {1002, 999});
        archive.Forget(PurgedTable::Transfers, {4});
        EXPECT_EQ(archive.Rows(), 2 + 1 + 1);
        // Must come before the scope ends: an archive destroyed without it removes its file, and
        // there would be nothing to read below.
        archive.Complete(Record());
    }
    connection.Database.SetConnected(false);
    EXPECT_EQ(archivehost::EveryArchivedRow(path, true),
              archivehost::RowsWithIds(host, true, {140, 142}, {1001}, {1}));
}

TEST_F(DeletionArchiveTest, KeepsTheRecordOfTheDeletion) {
    DeletionArchive archive(path, columns);
    archive.Complete(Record());
    connection.Database.SetConnected(false);
    // simplified() folds runs of spaces and line breaks into single spaces, so the comparison
    // doesn't depend on column padding. The system account isn't part of Record(); the expected
    // name is that of the process's effective user.
    EXPECT_EQ(
        firebird::QueryRows(path, QStringLiteral("select * from ARCHIVED_DELETION")).simplified(),
        QStringLiteral("FORMAT_VERSION 1 DELETED_AT 2025-03-01 02:00:05.0000 HOST_DATABASE "
                       "сервер:/база.fdb HOST_LOGIN оператор SYSTEM_ACCOUNT %1 FIRST_DAY "
                       "2013-01-01 LAST_DAY 2013-01-31 ITEMS 2 PAYSUMS 2 TRANSFERS 1")
            .arg(QString::fromLocal8Bit(getpwuid(geteuid())->pw_name)));
}

TEST_F(DeletionArchiveTest, AnArchiveNeverCompletedLeavesNoFile) {
    {
        DeletionArchive archive(path, columns);
        AddAll(archive);
        EXPECT_TRUE(QFile::exists(path));
    }
    EXPECT_FALSE(QFile::exists(path));
    // The host database alone is left, so the archive has left no other file beside it either.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("host.fdb")});
}

// The deletion's commit was refused: the archive holds no deletion.
TEST_F(DeletionArchiveTest, AWithdrawnArchiveIsRemoved) {
    DeletionArchive archive(path, columns);
    AddAll(archive);
    // Before Complete a withdrawal leaves the file in place; after it, the same call removes the
    // file at once, while the archive object still exists.
    archive.Withdraw();
    EXPECT_TRUE(QFile::exists(path));
    archive.Complete(Record());
    EXPECT_TRUE(QFile::exists(path));
    archive.Withdraw();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(DeletionArchivePath, NamesTheTimeAndTheRange) {
    // The time comes first, written without colons (02:00:05 as 020005), then the first and last
    // day of the range.
    EXPECT_EQ(
        DeletionArchive::PathInFolder(QStringLiteral("/var/archives"),
                                      QDateTime(QDate(2025, 3, 1), QTime(2, 0, 5)),
                                      QDate(2013, 1, 1), QDate(2013, 1, 31)),
        QStringLiteral("/var/archives/rpo-purge-2025-03-01-020005_2013-01-01_2013-01-31.fdb"));
}

} // namespace
