// The restore of a deletion's archive, embedded and through both test servers: a deletion with
// its archive and then its restore leave every row of the three tables as it was, extra columns
// and all; items go back after the items they name as parents; a row whose ID the host holds
// meanwhile is never written over, and the restore then changes nothing and says which; an
// archive that is none is refused.
#include "purge/ArchiveRestore.h"

#include "platform/core/Clock.h"
#include "platform/core/WorkProgress.h"
#include "purge/ArchiveReader.h"
#include "purge/ERestoreCollision.h"
#include "tests/faults/ProjectTool.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/purge/ArchiveHost.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

namespace {

namespace tricky = firebird::tricky;

// The steps as they came, and the last progress line.
class Steps : public WorkProgress {
public:
    // A step reported several times in a row is kept once, so a test can list the steps without
    // knowing how often each was told. The lock covers the writes; the tests read the results
    // without it, after Restore has returned.
    void SetStep(const QString& step) override {
        const std::scoped_lock lock(guard);
        if (steps.isEmpty() || steps.back() != step)
            steps << step;
    }
    // Keeps only the latest line, which is enough to see where the count ended.
    void SetProgress(qint64 /*done*/, qint64 /*total*/, const QString& line) override {
        const std::scoped_lock lock(guard);
        last = line;
    }
    QStringList steps;
    QString last;

private:
    std::mutex guard;
};

// Shared ground of the restore tests: Create makes the host and photographs its rows into before,
// Purge deletes the fixture's main range into the archive, and Restore puts the archive back.
// Create has to come first, since the other two work on the login it fills in.
class ArchiveRestoreTest : public ::testing::Test {
protected:
    // A failed ASSERT returns from Create alone, but as it is called from SetUp, GoogleTest then
    // skips the test's body.
    void Create(Reach reach, firebird::Dialect dialect = firebird::Dialect::Three) {
        ASSERT_TRUE(UseServerOf(reach));
        ASSERT_TRUE(folder.isValid());
        const QString script =
            firebird::FixtureScript(QStringLiteral("tricky")) + archivehost::ExtraColumns();
        const QString path = folder.filePath(QStringLiteral("host.fdb"));
        // Makes the same choice as CreateHost, which takes no dialect and so cannot serve the
        // dialect 1 tests.
        if (ThroughServer(reach)) {
            login = {firebird::CreateServerDatabase(path, script, dialect), testserver::User(),
                     testserver::Password()};
        } else {
            firebird::CreateDatabase(path, script, dialect);
            login = {path, QStringLiteral("SYSDBA"), QString()};
        }
        // Taken after the extra columns are filled, so a round trip has to bring those values back
        // too.
        before = archivehost::EveryRow(login.File, true);
    }

    // The counts stay in purge, where the tests compare them with what the restore reports.
    void Purge() {
        RunCancellation cancellation;
        purge.Run(login, tricky::MainFirst, tricky::MainLast, archive, cancellation);
    }

    // The reader comes first, so a file that is no archive is refused before any connection to the
    // host is set up. Each call has its own components and cancellation, so nothing carries over
    // from the deletion or from an earlier restore.
    ArchiveRestore::Rows Restore() {
        ArchiveReader reader(archive);
        TIBDatabase database(nullptr);
        TIBTransaction transaction(nullptr);
        TIBQuery query(nullptr);
        ArchiveRestore restore(database, transaction, query, login);
        RunCancellation cancellation;
        return restore.Restore(reader, cancellation, progress);
    }

    QTemporaryDir folder;
    DatabaseLogin login;
    QString before;
    // Initialised from folder, which therefore has to stay declared above it.
    const QString archive = folder.filePath(QStringLiteral("archive.fdb"));
    archivehost::ArchivedPurge purge;
    Steps progress;
};

class ArchiveRoundTrip : public ArchiveRestoreTest, public ::testing::WithParamInterface<Reach> {
protected:
    void SetUp() override { Create(GetParam()); }
};

TEST_P(ArchiveRoundTrip, ADeletionAndItsRestoreLeaveEveryRowAsItWas) {
    // A second of leeway, so that a time which loses its fraction on the way into the archive
    // still counts as no earlier than the start.
    const QDateTime started = Clock::Now().addSecs(-1);
    Purge();
    // Without this check a deletion that took nothing would pass the whole round trip.
    ASSERT_NE(archivehost::EveryRow(login.File, true), before);
    {
        // The block closes this reader before Restore opens the same archive with one of its own.
        const ArchiveReader reader(archive);
        // The order in Rows is items, payment sums, transfers, the same order in which the run
        // gives its counts to Complete.
        EXPECT_EQ(ArchiveRestore::Held(reader),
                  (ArchiveRestore::Rows{purge.Items.Deleted, purge.Items.PaySums,
                                        purge.Transfers.Deleted}));
        // The record has to return what ArchivedPurge::Run gave it: the login and range of the run
        // and the counts of its loops.
        const DeletionRecord& record = reader.Record();
        EXPECT_GE(record.When, started);
        EXPECT_LE(record.When, Clock::Now());
        EXPECT_EQ(record.Database, login.File);
        EXPECT_EQ(record.Login, login.Login);
        EXPECT_EQ(record.First, tricky::MainFirst);
        EXPECT_EQ(record.Last, tricky::MainLast);
        EXPECT_EQ(record.Items, purge.Items.Deleted);
        EXPECT_EQ(record.PaySums, purge.Items.PaySums);
        EXPECT_EQ(record.Transfers, purge.Transfers.Deleted);
        EXPECT_FALSE(reader.Account().isEmpty());
    }
    EXPECT_EQ(Restore(), (ArchiveRestore::Rows{purge.Items.Deleted, purge.Items.PaySums,
                                               purge.Transfers.Deleted}));
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
    // The restore goes the opposite way to the deletion: transfers before the items that refer to
    // them, items before the payment sums that name them by RPOID.
    EXPECT_EQ(progress.steps, (QStringList{QStringLiteral("Подключение к базе данных…"),
                                           QStringLiteral("Восстановление переводов…"),
                                           QStringLiteral("Восстановление РПО…"),
                                           QStringLiteral("Восстановление сумм платежей РПО…"),
                                           QStringLiteral("Сохранение изменений…")}));
    // The count must end at its total. The 23 comes from the fixture's main range, so a change to
    // those rows changes it here.
    EXPECT_EQ(progress.last, QStringLiteral("Восстановлено 23 из 23"));
}

// Taken meanwhile: a transfer and seven items of the archive's IDs, which stay as they are.
TEST_P(ArchiveRoundTrip, RowsTakenMeanwhileAreNeverWrittenOverAndNothingIsRestored) {
    // The deletion comes first because it frees the IDs that the script below takes again.
    Purge();
    QString taken = QStringLiteral("insert into REMITTANCE (ID, REMITTANCEDATE, AMOUNT) values "
                                   "(4, '01.06.2013', 1.00);\n");
    for (const qint64 id : {112, 121, 140, 142, 143, 150, 151})
        taken += QStringLiteral("insert into RPO (ID, DOCDATE, BARCODE) values (%1, '01.06.2013', "
                                "'TAKEN');\n")
                     .arg(id);
    // The new rows fill only three columns, with values of their own, so writing over one would
    // show in the comparison at the end.
    firebird::RunScript(login.File, taken);
    const QString held = archivehost::EveryRow(login.File, true);
    try {
        Restore();
        FAIL() << "restored over the rows taken";
    } catch (const ERestoreCollision& error) {
        // The message lists the first five IDs of a table and counts the rest: seven items are
        // taken, five are named, and 7 - 5 leaves the 2 at the end. Payment sums go unmentioned,
        // as none of their IDs were taken.
        EXPECT_EQ(error.Message,
                  QStringLiteral("Ничего не восстановлено: в базе данных уже есть записи с ID "
                                 "восстанавливаемых, а поверх них архив не пишется.\nЗаняты ID "
                                 "переводов — 1 (ID 4); РПО — 7 (ID 112, 121, 140, 142, 143 и ещё "
                                 "2)."));
    }
    // Compared with the rows as they stood after the script: the taken rows are unchanged, and the
    // archive's rows whose IDs were free have not come back either.
    EXPECT_EQ(archivehost::EveryRow(login.File, true), held);
}

INSTANTIATE_TEST_SUITE_P(Reaches, ArchiveRoundTrip, ::testing::ValuesIn(EveryReach), ReachCaseName);

// An older host in dialect 1, which keeps its NUMERICs of many digits as DOUBLE PRECISION and
// its DATEs with a time of day: the archive keeps those bits as they are.
class DialectOneRoundTrip : public ArchiveRestoreTest, public ::testing::WithParamInterface<Reach> {
protected:
    void SetUp() override { Create(GetParam(), firebird::Dialect::One); }
};

TEST_P(DialectOneRoundTrip, ADeletionAndItsRestoreLeaveEveryRowAsItWas) {
    Purge();
    // Makes sure that the range picks the expected number of items in dialect 1 too, where a date
    // carries a time; otherwise the round trip could succeed on fewer rows.
    ASSERT_EQ(purge.Items.Deleted, tricky::MainRpoCount);
    EXPECT_EQ(Restore(), (ArchiveRestore::Rows{purge.Items.Deleted, purge.Items.PaySums,
                                               purge.Transfers.Deleted}));
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
}

INSTANTIATE_TEST_SUITE_P(Reaches, DialectOneRoundTrip, ::testing::ValuesIn(EveryReach),
                         ReachCaseName);

// The sample's rows, made where the host is: chains of parents, transfers the items free, two
// payment sums an item; three months of the six go and come back, many calls' worth.
class SampleRoundTrip : public ArchiveRestoreTest, public ::testing::WithParamInterface<Reach> {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseServerOf(GetParam()));
        ASSERT_TRUE(folder.isValid());
        // The tool supplies only rows, so the schema has to come before them. The 6000 sums over
        // 3000 items make the two for each item, and six months from 2024-01-01 run to the end of
        // June.
        const QString script =
            firebird::HostSchema() +
            RunProjectTool(
                QStringLiteral("make-sample-db"),
                {QStringLiteral("--rows-sql"), QStringLiteral("--items"), QStringLiteral("3000"),
                 QStringLiteral("--transfers"), QStringLiteral("900"), QStringLiteral("--paysums"),
                 QStringLiteral("6000"), QStringLiteral("--from"), QStringLiteral("2024-01-01"),
                 QStringLiteral("--months"), QStringLiteral("6")});
        const QString path = folder.filePath(QStringLiteral("sample.fdb"));
        login = archivehost::CreateHost(GetParam(), path, script);
        // This host never gets the extra columns, so its rows are printed without them here and
        // after the restore.
        before = archivehost::EveryRow(login.File, false);
    }
};

TEST_P(SampleRoundTrip, ADeletionAndItsRestoreLeaveEveryRowAsItWas) {
    RunCancellation cancellation;
    purge.Run(login, QDate(2024, 2, 1), QDate(2024, 4, 30), archive, cancellation);
    // Loose floors rather than exact counts: spread evenly, three months of six would hold about
    // 1500 of the 3000 items and 450 of the 900 transfers. They guard against a round trip of next
    // to nothing.
    EXPECT_GT(purge.Items.Deleted, 1000);
    EXPECT_GT(purge.Transfers.Deleted, 100);
    EXPECT_EQ(Restore(), (ArchiveRestore::Rows{purge.Items.Deleted, purge.Items.PaySums,
                                               purge.Transfers.Deleted}));
    EXPECT_EQ(archivehost::EveryRow(login.File, false), before);
}

INSTANTIATE_TEST_SUITE_P(Reaches, SampleRoundTrip, ::testing::ValuesIn(EveryReach), ReachCaseName);

class ArchiveRestoreEmbedded : public ArchiveRestoreTest {
protected:
    void SetUp() override { Create(Reach::Embedded); }
};

// An archive made here of a chain of three items and their payment sums, the child first; the
// host's keys refuse a child before its parent.
TEST_F(ArchiveRestoreEmbedded, ItemsGoBackAfterTheirParents) {
    {
        // The block ends both the host connection and the archive before the script deletes the
        // rows and Restore opens the archive.
        IbxConnection host;
        host.Open(login.File);
        const HostColumns columns = HostColumns::Read(host.Query);
        DeletionArchive archived(archive, columns);
        // Descending IDs put 112 into the archive first, then 111 and 110, so a restore that
        // simply followed the archive's order would meet a child before its parent.
        for (const auto& [table, select] :
             {std::pair{PurgedTable::Items,
                        QStringLiteral("select * from RPO where ID in (110, 111, 112) order by ID "
                                       "desc")},
              std::pair{PurgedTable::PaySums,
                        QStringLiteral("select * from RPOPAYSUM_VALUES where RPOID in (110, "
                                       "111, 112)")}}) {
            // The query has already served HostColumns::Read and, on the second pass, the items,
            // so it is closed and emptied before it takes new text.
            host.Query.Close();
            host.Query.SQL.Clear();
            host.Query.SQL.Add(select);
            for (host.Query.Open(); !host.Query.Eof(); host.Query.Next()) {
                std::vector<TField> values;
                // With select * the row hands over its columns in the table's own order, the extra
                // ones included.
                for (int column = 0; column < host.Query.FieldCount(); ++column)
                    values.push_back(host.Query.Fields(column));
                archived.Add(table, values);
            }
        }
        // Three items, two payment sums and no transfers, the counts Restore is expected to report
        // below.
        archived.Complete(
            {Clock::Now(), login.File, login.Login, tricky::MainFirst, tricky::MainLast, 3, 2, 0});
    }
    // Payment sums go first and then the items from child to parent, 112, 111, 110, since the
    // host's keys refuse to drop a row that another still refers to.
    firebird::RunScript(login.File,
                        QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID in (110, 111, "
                                       "112);\ndelete from RPO where ID = 112;\ndelete from RPO "
                                       "where ID = 111;\ndelete from RPO where ID = 110;\n"));
    EXPECT_EQ(Restore(), (ArchiveRestore::Rows{3, 2, 0}));
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
}

// Made by hand: no deletion takes an item with children, let alone a circle of them.
TEST_F(ArchiveRestoreEmbedded, ItemsThatAreEachOthersParentsAreRefusedAndNothingChanges) {
    Purge();
    // Changes the finished archive so that 140 names 142, 142 names 143 and 143 names 140: none of
    // the three can go in first.
    firebird::RunScript(archive,
                        QStringLiteral("update RPO set PARENT_ID = 142 where ID = 140;\n"
                                       "update RPO set PARENT_ID = 143 where ID = 142;\n"
                                       "update RPO set PARENT_ID = 140 where ID = 143;\n"));
    // The state to hold on to is the one after the deletion, not before, because a refused restore
    // must leave the host exactly as it found it.
    const QString deleted = archivehost::EveryRow(login.File, true);
    try {
        Restore();
        FAIL() << "restored a circle of parents";
    } catch (const Exception& error) {
        // One item of the circle is enough to find it by; the message names 140, the lowest of the
        // three.
        EXPECT_EQ(error.Message,
                  QStringLiteral("В архиве %1 РПО ссылаются друг на друга по кругу (PARENT_ID, "
                                 "РПО 140): по порядку их не восстановить.")
                      .arg(archive));
    }
    EXPECT_EQ(archivehost::EveryRow(login.File, true), deleted);
}

TEST_F(ArchiveRestoreEmbedded, AFileThatIsNoArchiveIsRefused) {
    const QString missing = folder.filePath(QStringLiteral("missing.fdb"));
    // Two kinds of wrong file: one that does not exist, and the host itself, a real database that
    // has the three tables but is not an archive.
    for (const auto& [path, refusal] :
         {std::pair{missing, QStringLiteral("Архива %1 нет.").arg(missing)},
          std::pair{login.File,
                    QStringLiteral("Файл %1 — не архив удалённых записей этой программы.\n\n")
                        .arg(login.File)}}) {
        try {
            const ArchiveReader reader(path);
            // Unlike FAIL, this does not leave the test, so the second path is tried even when the
            // first was accepted.
            ADD_FAILURE() << "read " << path;
        } catch (const Exception& error) {
            // Only the beginning is compared, as the second refusal goes on after its blank line
            // with text this test does not fix.
            EXPECT_TRUE(error.Message.startsWith(refusal)) << error.Message;
        }
    }
    // The host was itself offered as an archive, and the attempt to read it must not have changed
    // its rows.
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
}

} // namespace
