// The deletion's account of itself, with the embedded engine and through each test server:
// what it deleted, as its loops count it, and what remains of the range.
#include "purge/RangePurge.h"

#include "tests/support/FirebirdFixture.h"
#include "tests/support/TestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace firebird;

// Takes the deletion's progress reports and drops them; the tests look only at the returned
// account and at the database.
struct NoProgress : WorkProgress {
    void SetStep(const QString&) override {}
    void SetProgress(qint64, qint64, const QString&) override {}
};

class RangePurgeDeletion : public ::testing::TestWithParam<Reach> {
protected:
    // Points XDG_STATE_HOME into the temporary folder before anything else, then makes the
    // database. An ASSERT that fails here keeps the test body from running, but TearDown still
    // puts the old value back.
    void SetUp() override {
        savedStateHome = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        const QString path = dir.filePath(QStringLiteral("tricky.fdb"));
        ASSERT_TRUE(UseServerOf(GetParam()));
        if (!ThroughServer(GetParam())) {
            CreateDatabase(path, FixtureScript(QStringLiteral("tricky")));
            // With the embedded engine the login names the file itself and has an empty password;
            // through a server it takes the name that CreateServerDatabase returns and that
            // server's own user.
            login = {path, QStringLiteral("SYSDBA"), QString()};
        } else {
            login = {CreateServerDatabase(path, FixtureScript(QStringLiteral("tricky"))),
                     testserver::User(), testserver::Password()};
        }
        RangePurge::Prepare(connection, transaction, query);
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", savedStateHome); }

    // Declared first, so destroyed last: the query, transaction and connection are gone before the
    // folder with the database file is removed.
    QTemporaryDir dir;
    QByteArray savedStateHome;
    DatabaseLogin login;
    TIBDatabase connection{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
};

// Transfer 3 goes with the items that alone referred to it, though no count named it; items
// 111 and 170 lost their last children, so they are free to go now.
TEST_P(RangePurgeDeletion, TellsWhatItDeletedAndWhatRemains) {
    RangePurge purge(connection, transaction, query, login);
    RunCancellation cancellation;
    NoProgress progress;
    const RangePurge::Deletion deletion = purge.DeleteSelectedRecords(
        tricky::MainFirst, tricky::MainLast, {tricky::MainRpoCount, tricky::MainRemittanceCount},
        cancellation, progress);
    // Stops the test here if there is no count, since the next lines dereference it.
    ASSERT_TRUE(deletion.Deleted);
    // The expected number comes from the fixture's lists, all items less the survivors, and not
    // from the counts handed to the call.
    EXPECT_EQ(deletion.Deleted->Items, tricky::AllRpo.size() - tricky::MainSurvivingRpo.size());
    EXPECT_EQ(deletion.Deleted->Transfers,
              tricky::AllRemittance.size() - tricky::MainSurvivingRemittance.size());
    ASSERT_TRUE(deletion.Remaining);
    EXPECT_EQ(deletion.Remaining->Items, 2);
    EXPECT_EQ(deletion.Remaining->Transfers, 0);
    EXPECT_EQ(deletion.Kept.Items + deletion.Kept.Transfers, 0);
    // Checks the account against the table itself, asked for by the database's name and not
    // through the purge's own query.
    EXPECT_EQ(QueryIntegers(login.File, QStringLiteral("select ID from RPO order by ID")),
              tricky::MainSurvivingRpo);
}

TEST_P(RangePurgeDeletion, ARangeWithNothingToDeleteDeletesNothing) {
    RangePurge purge(connection, transaction, query, login);
    RunCancellation cancellation;
    NoProgress progress;
    // January 2000 holds nothing to delete, and the counts passed are empty. Deleted must still
    // hold a value, with two zeros: a run that found nothing is not the same as a run with no
    // account.
    const RangePurge::Deletion deletion = purge.DeleteSelectedRecords(
        QDate(2000, 1, 1), QDate(2000, 1, 31), {}, cancellation, progress);
    ASSERT_TRUE(deletion.Deleted);
    EXPECT_EQ(deletion.Deleted->Items, 0);
    EXPECT_EQ(deletion.Deleted->Transfers, 0);
    EXPECT_EQ(QueryIntegers(login.File, QStringLiteral("select ID from RPO order by ID")),
              tricky::AllRpo);
}

INSTANTIATE_TEST_SUITE_P(Reaches, RangePurgeDeletion, ::testing::ValuesIn(EveryReach),
                         ReachCaseName);

} // namespace
