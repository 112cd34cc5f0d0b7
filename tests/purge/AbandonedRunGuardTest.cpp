// The guard of a handler's run on a real database: a run left without Finish(), by returning
// or by a failure, leaves no connection open and none of its work behind, and the failure
// that stopped it is the one that comes out; a finished run is left to close the ordinary
// way, which commits it.
#include "purge/AbandonedRunGuard.h"

#include "platform/ibx/EIBError.h"
#include "tests/purge/ItemsFixture.h"

#include <gtest/gtest.h>

namespace {

enum class Leaving { ByReturning, ByFailure };

void PrintTo(Leaving leaving, std::ostream* out) {
    *out << (leaving == Leaving::ByReturning ? "returning" : "failure");
}

class AbandonedRunGuardTest : public ItemsFixture {
protected:
    void SetUp() override {
        ItemsFixture::SetUp();
        Connect();
    }

    // Deletes every item and leaves a select open, as a run stopped midway does.
    void DoHalfTheWork() {
        Execute(QStringLiteral("delete from items"));
        query.SQL.Clear();
        query.SQL.Add(QStringLiteral("select count(*) as n from items"));
        query.Open();
    }

    RunCancellation cancellation;
};

class AbandonedRun : public AbandonedRunGuardTest, public ::testing::WithParamInterface<Leaving> {
protected:
    void Run() {
        AbandonedRunGuard guard(database, transaction, query, cancellation);
        DoHalfTheWork();
        if (GetParam() == Leaving::ByFailure)
            Execute(QStringLiteral("delete from missing_table"));
    }
};

TEST_P(AbandonedRun, ClosesEverythingAndKeepsNoneOfTheWork) {
    try {
        Run();
        EXPECT_EQ(GetParam(), Leaving::ByReturning) << "the failing statement went through";
    } catch (const EIBError& error) {
        EXPECT_EQ(GetParam(), Leaving::ByFailure) << error.what();
        EXPECT_TRUE(error.Message.contains(QLatin1String("MISSING_TABLE"))) << error.what();
    }
    EXPECT_FALSE(query.Active());
    EXPECT_FALSE(transaction.InTransaction());
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(ItemsByIsql(), ItemCount);
}

INSTANTIATE_TEST_SUITE_P(Exits, AbandonedRun,
                         ::testing::Values(Leaving::ByReturning, Leaving::ByFailure));

TEST_F(AbandonedRunGuardTest, AFinishedRunIsLeftOpenAndClosingCommitsIt) {
    {
        AbandonedRunGuard guard(database, transaction, query, cancellation);
        DoHalfTheWork();
        guard.Finish();
    }
    EXPECT_TRUE(query.Active());
    EXPECT_TRUE(transaction.InTransaction());
    ASSERT_TRUE(database.Connected());
    database.SetConnected(false);
    EXPECT_EQ(ItemsByIsql(), 0);
}

} // namespace
