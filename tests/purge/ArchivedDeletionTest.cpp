// The deletion with its archive, embedded and through both test servers, on a host with
// columns of its own beyond those the purge works by: it deletes what the plain loops delete
// and answers as they do, and the archive holds every row it deleted, every column byte for
// byte, and the deletion's record. Beside another client, the rows it kept are not in the
// archive and the transfers it freed are; stopped midway, it deletes nothing and leaves no
// archive.
#include "purge/DeletionArchive.h"
#include "tests/platform/ibx/DeletionGate.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/purge/ArchiveHost.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

namespace tricky = firebird::tricky;
namespace concurrent = firebird::concurrent;

QList<qint64> Without(const QList<qint64>& all, const QList<qint64>& left) {
    QList<qint64> gone;
    std::copy_if(all.begin(), all.end(), std::back_inserter(gone),
                 [&left](qint64 id) { return !left.contains(id); });
    return gone;
}

// The tricky fixture's rows, with the columns of the host's own.
class TrickyHost : public ::testing::Test {
protected:
    void Create(Reach reach) {
        ASSERT_TRUE(UseServerOf(reach));
        ASSERT_TRUE(folder.isValid());
        const QString script =
            firebird::FixtureScript(QStringLiteral("tricky")) + archivehost::ExtraColumns();
        const QString path = folder.filePath(QStringLiteral("host.fdb"));
        login = archivehost::CreateHost(reach, path, script);
    }

    QTemporaryDir folder;
    DatabaseLogin login;
    const QString archive = folder.filePath(QStringLiteral("archive.fdb"));
    RunCancellation cancellation;
};

class ArchivedDeletion : public TrickyHost, public ::testing::WithParamInterface<Reach> {
protected:
    void SetUp() override { Create(GetParam()); }
};

TEST_P(ArchivedDeletion, DeletesWhatThePlainLoopsDeleteAndArchivesEveryRowOfIt) {
    const QList<qint64> items = Without(tricky::AllRpo, tricky::MainSurvivingRpo);
    const QList<qint64> sums = Without(tricky::AllPaySums, tricky::MainSurvivingPaySums);
    const QList<qint64> transfers = Without(tricky::AllRemittance, tricky::MainSurvivingRemittance);
    const QString deleted = archivehost::RowsWithIds(login.File, true, items, sums, transfers);
    const QString survivors =
        archivehost::RowsWithIds(login.File, true, tricky::MainSurvivingRpo,
                                 tricky::MainSurvivingPaySums, tricky::MainSurvivingRemittance);
    ASSERT_TRUE(deleted.contains(QStringLiteral("CFEEF1FBEBEAE020B9"))) << deleted;

    archivehost::ArchivedPurge purge;
    purge.Run(login, tricky::MainFirst, tricky::MainLast, archive, cancellation);

    EXPECT_EQ(purge.Items.Deleted, items.size());
    EXPECT_EQ(purge.Items.Kept, 0);
    EXPECT_EQ(purge.Items.PaySums, sums.size());
    EXPECT_EQ(purge.Items.Lowest, *std::min_element(items.begin(), items.end()));
    EXPECT_EQ(purge.Items.Highest, *std::max_element(items.begin(), items.end()));
    EXPECT_EQ(purge.Transfers.Deleted, transfers.size());
    EXPECT_EQ(purge.Transfers.PaySums, 0);
    EXPECT_EQ(purge.Transfers.Lowest, 1);
    EXPECT_EQ(purge.Transfers.Highest, 5);
    EXPECT_EQ(purge.ArchivedRows, items.size() + sums.size() + transfers.size());
    EXPECT_EQ(archivehost::EveryRow(login.File, true), survivors);
    EXPECT_EQ(archivehost::EveryArchivedRow(archive, true), deleted);
    EXPECT_EQ(firebird::QueryRows(archive,
                                  QStringLiteral("select FORMAT_VERSION, HOST_DATABASE, "
                                                 "HOST_LOGIN, FIRST_DAY, LAST_DAY, ITEMS, PAYSUMS, "
                                                 "TRANSFERS from ARCHIVED_DELETION"))
                  .simplified(),
              QStringLiteral("FORMAT_VERSION %1 HOST_DATABASE %2 HOST_LOGIN %3 FIRST_DAY "
                             "2013-01-01 LAST_DAY 2013-01-31 ITEMS %4 PAYSUMS %5 TRANSFERS %6")
                  .arg(DeletionArchive::FormatVersion)
                  .arg(login.File, login.Login)
                  .arg(items.size())
                  .arg(sums.size())
                  .arg(transfers.size()));
}

INSTANTIATE_TEST_SUITE_P(Reaches, ArchivedDeletion, ::testing::ValuesIn(EveryReach), ReachCaseName);

struct RefusedCase {
    const char* name;
    // The archive's path under the test's folder.
    const char* path;
    // What the refusal starts with, the path's folder or the file filling in %1.
    const char* refusal;
    bool fileThere;
};

void PrintTo(const RefusedCase& refused, std::ostream* out) {
    *out << refused.name;
}

class ArchiveRefused : public TrickyHost, public ::testing::WithParamInterface<RefusedCase> {
protected:
    void SetUp() override { Create(Reach::Embedded); }
};

// Refused before anything is deleted; a file that is there stays as it was.
TEST_P(ArchiveRefused, DeletesNothingAndSaysWhy) {
    const RefusedCase& refused = GetParam();
    const QString path = folder.filePath(QString::fromUtf8(refused.path));
    if (refused.fileThere) {
        QFile taken(path);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("an earlier archive");
    }
    const QString before = archivehost::EveryRow(login.File, true);
    try {
        archivehost::ArchivedPurge purge;
        purge.Run(login, tricky::MainFirst, tricky::MainLast, path, cancellation);
        FAIL() << "archived into " << path;
    } catch (const Exception& error) {
        const QString subject = refused.fileThere ? path : QFileInfo(path).absolutePath();
        EXPECT_TRUE(error.Message.startsWith(QString::fromUtf8(refused.refusal).arg(subject)))
            << error.Message;
    }
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
    QFile left(path);
    EXPECT_EQ(left.open(QIODevice::ReadOnly) ? left.readAll() : QByteArray(),
              refused.fileThere ? QByteArray("an earlier archive") : QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveRefused,
    ::testing::Values(
        RefusedCase{"FileThere", "archive.fdb",
                    "Архив удаляемых записей не записан: файл %1 уже есть, а архив никогда не "
                    "пишется поверх файла.\n",
                    true},
        RefusedCase{"NoFolder", "missing/archive.fdb",
                    "Архив удаляемых записей не записан: папки %1 нет.\n", false},
        // The client library would read it as a server named "/tmp/…/a" and a path there.
        RefusedCase{"Colon", "a:b.fdb",
                    "Архив удаляемых записей не записан: в пути %1/a:b.fdb есть двоеточие", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The deletion of the concurrent fixture's range, which waits before item 5 while the test holds
// the gate, beside another client of the same database.
class BesideAnother : public ::testing::Test {
protected:
    void Create(Reach reach) {
        ASSERT_TRUE(UseServerOf(reach));
        ASSERT_TRUE(folder.isValid());
        const QString script =
            firebird::FixtureScript(QStringLiteral("concurrent")) + archivehost::ExtraColumns();
        const QString path = folder.filePath(QStringLiteral("host.fdb"));
        login = archivehost::CreateHost(reach, path, script);
        before = archivehost::EveryRow(login.File, true);
    }

    // Another client's connection: read committed, waiting.
    std::unique_ptr<IbxConnection> Client() const {
        auto client = std::make_unique<IbxConnection>();
        for (const char* option : {"read_committed", "rec_version", "write", "wait"})
            client->Transaction.Params.Add(QString::fromLatin1(option));
        client->Open(login.File, login.Login, login.Password);
        return client;
    }

    std::future<void> StartPurge() {
        return std::async(std::launch::async, [this] {
            purge.Run(login, concurrent::First, concurrent::Last, archive, cancellation);
        });
    }

    // The gate before item 5, closed.
    std::unique_ptr<DeletionGate> Gate() const {
        return std::make_unique<DeletionGate>(login.File, QStringLiteral("RPO"),
                                              concurrent::GateItem, login.Login, login.Password);
    }

    // Until the items' loop waits at the gate: items 1 to 4 deleted, by the monitoring tables.
    void AwaitGate() const {
        const auto watcher = Client();
        const QString deletes = QStringLiteral(
            "select cast(coalesce(sum(r.MON$RECORD_DELETES), 0) as integer) as n from "
            "MON$ATTACHMENTS a join MON$TABLE_STATS t on t.MON$STAT_ID = a.MON$STAT_ID join "
            "MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID where "
            "a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION and t.MON$TABLE_NAME = 'RPO'");
        while (watcher->Integer(deletes) < concurrent::GateItem - 1) {
            watcher->Transaction.Commit();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QTemporaryDir folder;
    DatabaseLogin login;
    QString before;
    const QString archive = folder.filePath(QStringLiteral("archive.fdb"));
    RunCancellation cancellation;
    archivehost::ArchivedPurge purge;
};

struct KeptCase {
    const char* name;
    // What the other client commits while the loop waits at the gate.
    const char* write;
    QList<qint64> keptItems;
    QList<qint64> keptTransfers;
};

void PrintTo(const KeptCase& kept, std::ostream* out) {
    *out << kept.name;
}

class ArchivedDeletionKeeping : public BesideAnother,
                                public ::testing::WithParamInterface<std::tuple<KeptCase, Reach>> {
protected:
    void SetUp() override { Create(std::get<Reach>(GetParam())); }
};

TEST_P(ArchivedDeletionKeeping, ArchivesNoRowItKeptAndTheTransfersItFreed) {
    const KeptCase& kept = std::get<KeptCase>(GetParam());
    QList<qint64> items;
    QList<qint64> sums;
    for (qint64 item = 1; item <= concurrent::RpoCount; ++item) {
        if (kept.keptItems.contains(item))
            continue;
        items << item;
        sums << concurrent::PaySumsOf(item);
    }
    const QList<qint64> transfers = Without({1, 2, concurrent::FreedTransfer}, kept.keptTransfers);
    const QString deleted = archivehost::RowsWithIds(login.File, true, items, sums, transfers);

    auto gate = Gate();
    auto deletion = StartPurge();
    AwaitGate();
    const auto other = Client();
    other->Execute(QString::fromLatin1(kept.write));
    other->Transaction.Commit();
    gate->Open();
    deletion.get();

    EXPECT_EQ(purge.Items.Kept, kept.keptItems.size());
    EXPECT_EQ(purge.Items.Deleted, items.size());
    EXPECT_EQ(purge.Items.PaySums, sums.size());
    EXPECT_EQ(purge.Transfers.Kept, kept.keptTransfers.size());
    EXPECT_EQ(purge.Transfers.Deleted, transfers.size());
    EXPECT_EQ(archivehost::EveryArchivedRow(archive, true), deleted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchivedDeletionKeeping,
    ::testing::Combine(
        ::testing::Values(
            KeptCase{"ItemChanged", "update RPO set MASS = MASS + 1 where ID = 8", {8}, {}},
            // Its first payment sum has gone out by then, which the archive must never get.
            KeptCase{"SecondPaySumChanged",
                     "update RPOPAYSUM_VALUES set PAYSUM = PAYSUM + 1 where ID = 82",
                     {8},
                     {}},
            KeptCase{"TransferChanged",
                     "update REMITTANCE set AMOUNT = AMOUNT + 1 where ID = 2",
                     {},
                     {2}}),
        ::testing::ValuesIn(EveryReach)),
    [](const auto& info) {
        return std::string(std::get<KeptCase>(info.param).name) + "_" +
               ReachName(std::get<Reach>(info.param));
    });

class ArchivedDeletionStopped : public BesideAnother, public ::testing::WithParamInterface<Reach> {
protected:
    void SetUp() override { Create(GetParam()); }
};

TEST_P(ArchivedDeletionStopped, MidwayDeletesNothingAndLeavesNoArchive) {
    auto gate = Gate();
    auto deletion = StartPurge();
    AwaitGate();
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_TRUE(cancellation.Request());
    EXPECT_THROW(deletion.get(), Exception);
    // The embedded engine of isql-fb opens the file once this process holds it no more.
    gate.reset();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("host.fdb")});
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
}

INSTANTIATE_TEST_SUITE_P(Reaches, ArchivedDeletionStopped, ::testing::ValuesIn(EveryReach),
                         ReachCaseName);

} // namespace
