// Transactions: ending them, a commit the database refuses, and what the transaction
// parameters change (isolation, access, lock waits) as a second connection sees it.
#include "platform/ibx/EIBError.h"
#include "tests/platform/ibx/HeldLock.h"
#include "tests/platform/ibx/IbxConnection.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <ibase.h>

namespace {

constexpr const char* CountItems = "select count(*) as n from items";

class TIBTransactionTest : public ::testing::Test {
protected:
    // Opens the connection with no transaction parameters set, so a test adds its own between here
    // and its first statement or StartTransaction.
    void SetUp() override { connection.Open(items.Name()); }

    // Adds to what Params already holds and clears nothing. Call it before the transaction starts,
    // so that the start takes the parameters up.
    void UseParams(const QStringList& params) {
        for (const QString& param : params)
            connection.Transaction.Params.Add(param);
    }

    // Declared before connection, so it is built first and destroyed last: the connection goes
    // away while its database still exists.
    ItemsDatabase items;
    IbxConnection connection;
};

struct EndCase {
    bool commit;
    // The database starts with three items and the test deletes one, so a commit leaves 2 and a
    // rollback 3.
    qint64 itemsAfterwards;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EndCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const EndCase& end, std::ostream* out) {
    *out << (end.commit ? "commit" : "rollback");
}

class TIBTransactionEnd : public TIBTransactionTest,
                          public ::testing::WithParamInterface<EndCase> {};

TEST_P(TIBTransactionEnd, CommitKeepsTheWorkAndRollbackUndoesIt) {
    const EndCase& end = GetParam();
    connection.Execute(QStringLiteral("delete from items where id = 1"));
    if (end.commit)
        connection.Transaction.Commit();
    else
        connection.Transaction.Rollback();
    EXPECT_FALSE(connection.Transaction.InTransaction());
    // Closed before counting, so the number comes from what reached the database and not from this
    // connection's own view of its work.
    connection.Database.SetConnected(false);
    EXPECT_EQ(items.ItemCountByIsql(), end.itemsAfterwards);
}

INSTANTIATE_TEST_SUITE_P(Ends, TIBTransactionEnd,
                         ::testing::Values(EndCase{true, 2}, EndCase{false, 3}));

TEST_F(TIBTransactionTest, ARefusedCommitIsReportedAndLeavesTheTransactionToRollBack) {
    // The refusal is set up while this connection is closed, and the work below starts on a fresh
    // one.
    connection.Database.SetConnected(false);
    items.RefuseCommitsOfNegativeIds();
    connection.Database.SetConnected(true);
    connection.Execute(QStringLiteral("delete from items where id = 1"));
    // Outside the try block on purpose: the insert itself has to succeed, and an exception here
    // fails the test. The refusal is expected at the commit.
    connection.Execute(QStringLiteral("insert into items values (-1)"));
    try {
        connection.Transaction.Commit();
        FAIL() << "the commit went through";
    } catch (const EIBError& error) {
        EXPECT_TRUE(error.Message.contains(QLatin1String("commit refused"))) << error.what();
    }
    // A refused commit does not end the transaction, so the caller still has to. Asserted, because
    // the rollback below needs a transaction to end.
    ASSERT_TRUE(connection.Transaction.InTransaction());
    connection.Transaction.Rollback();
    connection.Database.SetConnected(false);
    EXPECT_EQ(items.ItemCountByIsql(), ItemsDatabase::ItemCount);
}

struct IsolationCase {
    // Names parted by commas; each part becomes one entry of Params.
    const char* params;
    // The rows this transaction counts after another connection committed one more.
    int countAfterOtherCommit;
};

void PrintTo(const IsolationCase& isolation, std::ostream* out) {
    *out << (*isolation.params ? isolation.params : "no params");
}

class TIBTransactionIsolation : public TIBTransactionTest,
                                public ::testing::WithParamInterface<IsolationCase> {};

TEST_P(TIBTransactionIsolation, DecidesWhetherWorkCommittedMeanwhileIsSeen) {
    const IsolationCase& isolation = GetParam();
    // Without SkipEmptyParts a text that names nothing would split into one empty part, and that
    // would be added as a parameter.
    UseParams(QString::fromLatin1(isolation.params).split(QLatin1Char(','), Qt::SkipEmptyParts));
    // This count starts the transaction before the other connection commits. A snapshot taken
    // later would already hold the new row, and the cases expecting 3 would count 4.
    ASSERT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
    IbxConnection other;
    other.Open(items.Name());
    other.Execute(QStringLiteral("insert into items values (4)"));
    other.Transaction.Commit();
    // Still the transaction of the first count, as nothing has ended it: a snapshot goes on
    // counting 3, read_committed finds the fourth row.
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), isolation.countAfterOtherCommit);
}

INSTANTIATE_TEST_SUITE_P(Params, TIBTransactionIsolation,
                         ::testing::Values(
                             // No parameters: the server's default, a snapshot.
                             IsolationCase{"", 3}, IsolationCase{"concurrency,wait,write", 3},
                             IsolationCase{"read_committed,rec_version", 4},
                             IsolationCase{"read_committed,rec_version,read", 4}));

TEST_F(TIBTransactionTest, AReadOnlyTransactionRefusesToDelete) {
    // Given alone, this is enough to make the transaction read-only; the refusal comes with the
    // statement, not with the start.
    UseParams({QStringLiteral("read")});
    try {
        connection.Execute(QStringLiteral("delete from items"));
        FAIL() << "deleted in a read-only transaction";
    } catch (const EIBError& error) {
        EXPECT_EQ(error.Message, QStringLiteral("attempted update during read-only transaction"));
    }
}

struct LockWaitCase {
    const char* params;
    // As the server keeps it for the transaction: 0 for no wait.
    int lockTimeoutSeconds;
    // A lower bound only, so a slow machine cannot fail the test. A timeout of 2 seconds may end
    // after 1 second, and 950 leaves 50 ms of slack below that; a timeout of 1 may end at once,
    // hence 0.
    qint64 minimumMs;
};

void PrintTo(const LockWaitCase& wait, std::ostream* out) {
    *out << wait.params;
}

class TIBTransactionLockWait : public TIBTransactionTest,
                               public ::testing::WithParamInterface<LockWaitCase> {};

TEST_P(TIBTransactionLockWait, GivesUpOnALockedRowAfterTheTimeout) {
    // Setting id to itself changes no value but still writes the row, and that is what makes row 2
    // conflict with the delete below.
    const HeldLock lock(items.Name(), QStringLiteral("update items set id = id where id = 2"));
    const LockWaitCase& wait = GetParam();
    UseParams(QString::fromLatin1(wait.params).split(QLatin1Char(',')));
    QElapsedTimer timer;
    // Started before the statement, so the measured time takes in the whole wait.
    timer.start();
    try {
        connection.Execute(QStringLiteral("delete from items"));
        FAIL() << "deleted a locked row";
    } catch (const EIBError& error) {
        // Compared by its beginning because the message goes on with the number of the holder's
        // transaction, which differs from run to run.
        EXPECT_TRUE(error.Message.startsWith(
            QStringLiteral("deadlock\r\nupdate conflicts with concurrent update\r\n"
                           "concurrent transaction number is ")))
            << error.what();
    }
    EXPECT_GE(timer.elapsed(), wait.minimumMs);
    // What the wait was given up after, as the server tells it: the holder keeps the row far
    // longer, so only that time-out can have ended it.
    EXPECT_EQ(connection.Integer(QStringLiteral("select MON$LOCK_TIMEOUT as n from "
                                                "MON$TRANSACTIONS where MON$TRANSACTION_ID = "
                                                "current_transaction")),
              wait.lockTimeoutSeconds);
    // The failed delete left its transaction open, which is how the query above could ask for
    // current_transaction. After the rollback the count runs in a new transaction and has to find
    // all three rows.
    connection.Transaction.Rollback();
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
}

// The lock manager looks at waiting requests once a second, so a timeout of N seconds ends
// after N - 1 to N seconds.
INSTANTIATE_TEST_SUITE_P(Params, TIBTransactionLockWait,
                         ::testing::Values(LockWaitCase{"nowait", 0, 0},
                                           LockWaitCase{"lock_timeout=1", 1, 0},
                                           LockWaitCase{"wait,lock_timeout=2", 2, 950}));

// A deletion whose later statement fails is undone whole before the connection closes.
TEST_F(TIBTransactionTest, AFailedStatementCanBeRolledBackWithTheEarlierOnesBeforeClosing) {
    {
        // Holds row 3 and leaves row 1 free, so the first delete succeeds and the second one
        // fails.
        const HeldLock lock(items.Name(), QStringLiteral("update items set id = id where id = 3"));
        UseParams({QStringLiteral("nowait")});
        connection.Execute(QStringLiteral("delete from items where id = 1"));
        // With nowait the conflict is raised at once. It fails this statement alone: the deletion
        // of row 1 is still pending until the rollback undoes it.
        EXPECT_THROW(connection.Execute(QStringLiteral("delete from items where id = 3")),
                     EIBError);
        connection.Transaction.Rollback();
        // The connection closes while the other one still holds its lock; the lock goes at the end
        // of this block, before the items are counted.
        connection.Database.SetConnected(false);
    }
    EXPECT_EQ(items.ItemCountByIsql(), ItemsDatabase::ItemCount);
}

// Reserved for protected writing, the table takes no other writer until the transaction ends;
// its start waits, within the lock timeout, for a transaction that has written the table.
TEST_F(TIBTransactionTest, AProtectedReservationHoldsOffOtherWritersUntilItEnds) {
    // The word protected comes after the lock_write it qualifies.
    UseParams({QStringLiteral("concurrency"), QStringLiteral("write"), QStringLiteral("wait"),
               QStringLiteral("lock_write=ITEMS"), QStringLiteral("protected")});
    // Started by hand, because the reservation is taken by the start itself; this connection never
    // runs a statement of its own in the test.
    connection.Transaction.StartTransaction();
    IbxConnection other;
    other.Open(items.Name());
    // Without nowait the insert would wait for a reservation that this same thread ends further
    // down, and the test would hang.
    other.Transaction.Params.Add(QStringLiteral("nowait"));
    try {
        other.Execute(QStringLiteral("insert into items values (4)"));
        FAIL() << "wrote a reserved table";
    } catch (const EIBError& error) {
        EXPECT_TRUE(
            error.Message.startsWith(QStringLiteral("lock conflict on no wait transaction")))
            << error.what();
    }
    // Ends the transaction of the refused insert, so the count starts afresh. The nowait parameter
    // stays for the transactions that follow.
    other.Transaction.Rollback();
    EXPECT_EQ(other.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount)
        << "others may still read it";
    other.Transaction.Commit();
    // Ends the reservation. The insert that was refused above now goes through, and an exception
    // from it would fail the test.
    connection.Transaction.Commit();
    other.Execute(QStringLiteral("insert into items values (4)"));
    other.Transaction.Commit();
}

TEST_F(TIBTransactionTest, AReservationWaitsForAWriterUpToTheLockTimeout) {
    // One written row is enough to hold off a protected reservation of the whole table.
    const HeldLock lock(items.Name(), QStringLiteral("update items set id = id where id = 2"));
    UseParams({QStringLiteral("wait"), QStringLiteral("lock_timeout=1"),
               QStringLiteral("lock_write=ITEMS"), QStringLiteral("protected")});
    // The time-out's own error: the holder keeps its write far longer.
    try {
        connection.Transaction.StartTransaction();
        FAIL() << "reserved a table another transaction writes";
    } catch (const EIBError& error) {
        // An error can carry several codes, so the list is searched. Finding this one tells a wait
        // that ran out from a conflict refused at once.
        EXPECT_NE(std::find(error.ErrorCodes.begin(), error.ErrorCodes.end(), isc_lock_timeout),
                  error.ErrorCodes.end())
            << error.what();
    }
    // Unlike a refused commit, a start that fails leaves nothing to roll back.
    EXPECT_FALSE(connection.Transaction.InTransaction());
}

struct RefusedParams {
    const char* params;
    // The whole message, compared for equality; it is UTF-8, while the parameters are plain ASCII
    // and are read as Latin-1.
    const char* message;
};

void PrintTo(const RefusedParams& refused, std::ostream* out) {
    *out << refused.params;
}

class TIBTransactionRefusedParams : public TIBTransactionTest,
                                    public ::testing::WithParamInterface<RefusedParams> {};

TEST_P(TIBTransactionRefusedParams, RaiseBeforeAnythingStarts) {
    const RefusedParams& refused = GetParam();
    // Empty parts are kept here, unlike in the isolation test; every case names at least one
    // parameter.
    UseParams(QString::fromLatin1(refused.params).split(QLatin1Char(',')));
    try {
        connection.Transaction.StartTransaction();
        FAIL() << "started with " << refused.params;
    } catch (const EIBError& error) {
        EXPECT_EQ(error.Message, QString::fromUtf8(refused.message));
    }
    EXPECT_FALSE(connection.Transaction.InTransaction());
}

// A bad entry is quoted whole. With "read_committed,snapshot" the first name passes and the second
// is reported. A name that takes no value counts as unknown when given one, as nowait=1 does,
// while lock_timeout and lock_write are known names whose value is refused.
INSTANTIATE_TEST_SUITE_P(
    Params, TIBTransactionRefusedParams,
    ::testing::Values(
        RefusedParams{"read_committed,snapshot", "Неизвестный параметр транзакции: snapshot"},
        RefusedParams{"nowait=1", "Неизвестный параметр транзакции: nowait=1"},
        RefusedParams{"lock_timeout=soon",
                      "Неверное значение параметра транзакции: lock_timeout=soon"},
        RefusedParams{"lock_write=", "Неверное значение параметра транзакции: lock_write="},
        // Contradictions are the server's to judge.
        RefusedParams{"nowait,lock_timeout=1",
                      "invalid parameter in transaction parameter block\r\n"
                      "Option isc_tpb_lock_timeout is not valid if isc_tpb_nowait was used "
                      "previously in TPB"}));

} // namespace
