// What the archive costs over a long link, through each test server: the rows the deletion
// archives come back with its fetches, hundreds at a time, and the restore puts them back some
// seventy a call; neither costs a round trip per row. The bounds are what they cost now (17 and
// 59 round trips for 4,430 rows, on either server) with some room.
#include "purge/ArchiveReader.h"
#include "purge/ArchiveRestore.h"
#include "tests/faults/CountedLink.h"
#include "tests/faults/ProjectTool.h"
#include "tests/purge/ArchiveHost.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/TestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Late enough that nothing can lean on an instant link, short enough for a quick test.
constexpr std::chrono::milliseconds LinkDelay{1};

constexpr int DeletionRoundTrips = 22;
constexpr int RestoreRoundTrips = 70;

class Progress : public WorkProgress {
public:
    void SetStep(const QString& /*step*/) override {}
    void SetProgress(qint64 /*done*/, qint64 /*total*/, const QString& /*line*/) override {}
};

class ArchiveTraffic : public ::testing::TestWithParam<Reach> {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseServerOf(GetParam()));
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("sample.fdb"));
        firebird::CreateServerDatabase(
            path, firebird::HostSchema() +
                      RunProjectTool(QStringLiteral("make-sample-db"),
                                     {QStringLiteral("--rows-sql"), QStringLiteral("--items"),
                                      QStringLiteral("3000"), QStringLiteral("--transfers"),
                                      QStringLiteral("900"), QStringLiteral("--paysums"),
                                      QStringLiteral("6000"), QStringLiteral("--from"),
                                      QStringLiteral("2024-01-01"), QStringLiteral("--months"),
                                      QStringLiteral("6")}));
        link.emplace(LinkDelay);
        login = {link->ConnectionString(path), testserver::User(), testserver::Password()};
    }

    QTemporaryDir folder;
    std::optional<CountedLink> link;
    DatabaseLogin login;
    const QString archive = folder.filePath(QStringLiteral("archive.fdb"));
};

TEST_P(ArchiveTraffic, RowsTravelManyARoundTrip) {
    archivehost::ArchivedPurge purge;
    const auto deletion = link->During([&] {
        RunCancellation cancellation;
        purge.Run(login, QDate(2024, 2, 1), QDate(2024, 4, 30), archive, cancellation);
    });
    const qint64 rows = purge.ArchivedRows;
    ASSERT_EQ(rows, 4430);
    EXPECT_LE(deletion.RoundTrips, DeletionRoundTrips);

    const auto restore = link->During([&] {
        ArchiveReader reader(archive);
        TIBDatabase database(nullptr);
        TIBTransaction transaction(nullptr);
        TIBQuery query(nullptr);
        RunCancellation cancellation;
        Progress progress;
        ArchiveRestore(database, transaction, query, login).Restore(reader, cancellation, progress);
    });
    EXPECT_LE(restore.RoundTrips, RestoreRoundTrips);
    EXPECT_EQ(restore.LeftOpen, 0);
}

INSTANTIATE_TEST_SUITE_P(Reaches, ArchiveTraffic, ::testing::ValuesIn(ServerReaches),
                         ReachCaseName);

} // namespace
