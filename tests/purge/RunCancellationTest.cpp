// The user's stop of a run, asked for on another thread while the run works in its guard on a
// real database: it stops the run at its next step whenever it comes before the commit, never
// after, and never leaves the rollback to fail, however it meets the end of a statement.
#include "platform/core/Exception.h"
#include "purge/AbandonedRunGuard.h"
#include "tests/purge/ItemsFixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class RunCancellationTest : public ItemsFixture {
protected:
    // A run as the window's handlers make it: each step checked, then the commit.
    void Run(RunCancellation& cancellation) {
        Connect();
        AbandonedRunGuard guard(database, transaction, query, cancellation);
        for (int id = 1; id <= ItemCount; ++id) {
            cancellation.Check();
            Execute(QStringLiteral("delete from items where id = %1").arg(id));
        }
        cancellation.BeginCommit();
        transaction.Commit();
        guard.Finish();
        database.SetConnected(false);
    }
};

TEST_F(RunCancellationTest, AStopBeforeTheRunStopsItAtItsFirstStep) {
    RunCancellation cancellation;
    EXPECT_TRUE(cancellation.Request());
    EXPECT_THROW(Run(cancellation), Exception);
    EXPECT_TRUE(cancellation.Requested());
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(ItemsByIsql(), ItemCount);
}

TEST_F(RunCancellationTest, AStopBetweenTwoStatementsStopsTheRunBeforeTheNext) {
    RunCancellation cancellation;
    Connect();
    {
        AbandonedRunGuard guard(database, transaction, query, cancellation);
        Execute(QStringLiteral("delete from items where id = 1"));
        // No statement runs: the engine has nothing to stop, the run's own check does it.
        EXPECT_TRUE(cancellation.Request());
        EXPECT_THROW(cancellation.Check(), Exception);
    }
    EXPECT_FALSE(transaction.InTransaction());
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(ItemsByIsql(), ItemCount);
}

TEST_F(RunCancellationTest, AStopOnceTheCommitHasBegunIsRefused) {
    RunCancellation cancellation;
    Connect();
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    Execute(QStringLiteral("delete from items"));
    cancellation.BeginCommit();
    EXPECT_FALSE(cancellation.Request());
    EXPECT_FALSE(cancellation.Requested());
    transaction.Commit();
    guard.Finish();
    database.SetConnected(false);
    EXPECT_EQ(ItemsByIsql(), 0);
}

// Stops asked for again and again while a run's short statements come and go: some meet a
// statement just as it ends and stay behind in the engine, where they would fail the next
// call on the connection, the guard's rollback. The guard drops them first.
TEST_F(RunCancellationTest, StopsMeetingTheEndOfAStatementNeverFailTheRollback) {
    for (int round = 0; round < 50; ++round) {
        RunCancellation cancellation;
        std::atomic<bool> ended{false};
        std::thread stopper([&] {
            while (!ended)
                cancellation.Request();
        });
        Connect();
        {
            AbandonedRunGuard guard(database, transaction, query, cancellation);
            try {
                for (int statement = 0; statement < 20; ++statement)
                    Execute(QStringLiteral("update items set id = id"));
            } catch (const Exception&) {
                // Stopped in the engine: the rollback is what this round is about.
            }
        }
        ended = true;
        stopper.join();
        ASSERT_FALSE(transaction.InTransaction()) << "round " << round;
        ASSERT_FALSE(database.Connected()) << "round " << round;
    }
    EXPECT_EQ(ItemsByIsql(), ItemCount);
}

// Once the commit has ended nothing is left to lose: a stop is taken again, and closes the
// connection at once, which leaves the committed work done.
TEST_F(RunCancellationTest, AStopAfterTheCommitIsTakenAndLeavesTheWorkDone) {
    RunCancellation cancellation;
    Connect();
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    Execute(QStringLiteral("delete from items"));
    cancellation.BeginCommit();
    EXPECT_FALSE(cancellation.Request());
    transaction.Commit();
    cancellation.EndCommit();
    EXPECT_TRUE(cancellation.Request());
    EXPECT_TRUE(cancellation.Committed());
    guard.Finish();
    try {
        database.SetConnected(false);
    } catch (const Exception&) {
        // Closed on this side already.
    }
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(ItemsByIsql(), 0);
}

} // namespace
