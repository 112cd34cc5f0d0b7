// Stopping a statement that another thread runs on the connection, with the embedded engine
// and through each test server: one waiting for a locked row fails at once with the
// engine's text, and the connection goes on working; with nothing running, or with cancelling
// disabled, a stop changes nothing.
#include "platform/ibx/EIBError.h"
#include "tests/platform/ibx/HeldLock.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

constexpr const char* CountItems = "select count(*) as n from items";
constexpr const char* DeleteItems = "delete from items";
constexpr const char* LockSecondItem = "update items set id = id where id = 2";

class TIBDatabaseCancel : public ::testing::TestWithParam<Reach> {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseServerOf(GetParam()));
        if (ThroughServer(GetParam())) {
            user = testserver::User();
            password = testserver::Password();
        }
        items.emplace(GetParam());
        connection.Open(items->Name(), user, password);
        monitor.Open(items->Name(), user, password);
    }

    // Runs the delete of every item on a thread of its own and returns once the engine shows
    // it running (waiting for the locked row).
    std::future<void> StartWaitingDelete() {
        auto deleting = std::async(
            std::launch::async, [this] { connection.Execute(QString::fromLatin1(DeleteItems)); });
        QElapsedTimer waited;
        waited.start();
        while (!DeleteRuns() && waited.elapsed() < 120'000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(DeleteRuns()) << "the delete never showed running";
        return deleting;
    }

    // Each look ends its transaction, so that the next one sees the monitoring tables anew.
    bool DeleteRuns() {
        const int running = monitor.Integer(
            QStringLiteral("select count(*) as n from MON$STATEMENTS where MON$STATE = 1 and "
                           "MON$ATTACHMENT_ID <> current_connection and MON$SQL_TEXT "
                           "starting with '%1'")
                .arg(QString::fromLatin1(DeleteItems)));
        monitor.Transaction.Commit();
        return running > 0;
    }

    std::optional<ItemsDatabase> items;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    IbxConnection connection;
    IbxConnection monitor;
};

TEST_P(TIBDatabaseCancel, StopsAStatementWaitingForALockedRowAndTheConnectionGoesOn) {
    const HeldLock lock(items->Name(), QString::fromLatin1(LockSecondItem), user, password);
    std::future<void> deleting = StartWaitingDelete();
    connection.Database.CancelOperation();
    try {
        deleting.get();
        FAIL() << "the delete ran to its end";
    } catch (const EIBError& error) {
        EXPECT_EQ(error.IBErrorCode, isc_cancelled) << error.what();
        EXPECT_TRUE(error.Message.startsWith(QStringLiteral("operation was cancelled")))
            << error.what();
    }
    connection.Transaction.Rollback();
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
}

TEST_P(TIBDatabaseCancel, WithNothingRunningChangesNothing) {
    connection.Database.CancelOperation();
    connection.Execute(QStringLiteral("delete from items where id = 1"));
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount - 1);
    connection.Transaction.Rollback();
}

TEST_P(TIBDatabaseCancel, DisabledLeavesAWaitToItsLockTimeout) {
    const HeldLock lock(items->Name(), QString::fromLatin1(LockSecondItem), user, password);
    connection.Transaction.Params.Add(QStringLiteral("lock_timeout=2"));
    connection.Database.DisableCancel();
    std::future<void> deleting = StartWaitingDelete();
    connection.Database.CancelOperation();
    try {
        deleting.get();
        FAIL() << "deleted a locked row";
    } catch (const EIBError& error) {
        EXPECT_TRUE(
            error.Message.contains(QStringLiteral("update conflicts with concurrent update")))
            << error.what();
    }
    connection.Transaction.Rollback();
}

INSTANTIATE_TEST_SUITE_P(Reaches, TIBDatabaseCancel, ::testing::ValuesIn(EveryReach),
                         ReachCaseName);

} // namespace
