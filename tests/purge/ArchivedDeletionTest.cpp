// The deletion with its archive, embedded and through both test servers, on a host with
// columns of its own beyond those the purge works by: it deletes what the plain loops delete
// and answers as they do, and the archive holds every row it deleted, every column byte for
// byte, and the deletion's record.
#include "purge/DeletionArchive.h"
#include "tests/purge/ArchiveHost.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

namespace tricky = firebird::tricky;

QList<qint64> Without(const QList<qint64>& all, const QList<qint64>& left) {
    QList<qint64> gone;
    std::copy_if(all.begin(), all.end(), std::back_inserter(gone),
                 [&left](qint64 id) { return !left.contains(id); });
    return gone;
}

class ArchivedDeletion : public ::testing::TestWithParam<Reach> {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseServerOf(GetParam()));
        ASSERT_TRUE(folder.isValid());
        const QString script =
            firebird::FixtureScript(QStringLiteral("tricky")) + archivehost::ExtraColumns();
        const QString path = folder.filePath(QStringLiteral("host.fdb"));
        if (ThroughServer(GetParam())) {
            login = {firebird::CreateServerDatabase(path, script), testserver::User(),
                     testserver::Password()};
        } else {
            firebird::CreateDatabase(path, script);
            login = {path, QStringLiteral("SYSDBA"), QString()};
        }
    }

    QTemporaryDir folder;
    DatabaseLogin login;
    const QString archive = folder.filePath(QStringLiteral("archive.fdb"));
    RunCancellation cancellation;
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

} // namespace
