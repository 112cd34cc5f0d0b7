// The progress monitor against a real deletion on a real database, embedded and through each
// test server: what it reads while the deletion stands half done, at its end, and once its own
// connection is gone.
#include "purge/DeletionProgressMonitor.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/ConnectDatabase.h"
#include "purge/PurgeStatements.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int Items = 400;
// The item another client keeps locked: the deletion waits there, half done.
constexpr int LockedItem = 201;
const QDate Day{2013, 1, 10};
constexpr auto Interval = 20ms;

// Items 1 to Items on one day, each with two payment sums and a transfer of its own that no
// item refers to.
QString Rows() {
    return firebird::HostSchema() + QStringLiteral(R"(
set term ^ ;
execute block as declare variable i integer = 1; begin
  while (i <= %1) do begin
    insert into REMITTANCE values (:i, '10.01.2013', 1, null);
    insert into RPO values (:i, '10.01.2013', 'B', null, null, null);
    insert into RPOPAYSUM_VALUES values (2 * :i, :i, 1, 1);
    insert into RPOPAYSUM_VALUES values (2 * :i + 1, :i, 2, 1);
    i = i + 1;
  end
end^
set term ; ^
commit;
)")
                                        .arg(Items);
}

struct Connection {
    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};

    explicit Connection(const DeletionProgressMonitor::Database& login) {
        database.DefaultTransaction = &transaction;
        transaction.DefaultDatabase = &database;
        for (const char* option : {"concurrency", "write", "wait"})
            transaction.Params.Add(QString::fromLatin1(option));
        transaction.Params.Add(QStringLiteral("lock_timeout=30"));
        query.Database = &database;
        query.Transaction = &transaction;
        ConnectDatabase(database, login.File, login.Login, login.Password);
    }
    void Execute(const QString& statement) {
        query.SQL.Clear();
        query.SQL.Add(statement);
        query.ExecSQL();
    }
    // As the program runs it: a loop that answers with a row, with its answer.
    void Run(const PurgeStatement& statement) {
        if (!statement.Reports) {
            Execute(statement.Text);
            return;
        }
        query.SQL.Clear();
        query.SQL.Add(statement.Text);
        query.ExecSQLReturning(2);
    }
};

class DeletionProgressMonitorTest : public testing::TestWithParam<Reach> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(UseServerOf(GetParam()));
        const QString path = folder.filePath(QStringLiteral("progress.fdb"));
        if (ThroughServer(GetParam())) {
            login = {firebird::CreateServerDatabase(path, Rows()), testserver::User(),
                     testserver::Password()};
        } else {
            firebird::CreateDatabase(path, Rows());
            login = {path, QStringLiteral("SYSDBA"), QString()};
        }
    }

    // Waits until the monitor reads `expected`; the last reading when it never does.
    static DeletedRows AwaitReading(const DeletionProgressMonitor& monitor,
                                    const DeletedRows& expected) {
        QElapsedTimer timer;
        timer.start();
        DeletedRows reading = monitor.Deleted();
        while (!(reading == expected) && timer.elapsed() < 10000) {
            std::this_thread::sleep_for(Interval);
            reading = monitor.Deleted();
        }
        return reading;
    }

    QTemporaryDir folder;
    DeletionProgressMonitor::Database login;
};

TEST_P(DeletionProgressMonitorTest, ReadsTheRowsDeletedSoFarAndAtTheEnd) {
    Connection blocker(login);
    blocker.Execute(QStringLiteral("update RPO set MASS = 1 where ID = %1").arg(LockedItem));
    Connection deleter(login);
    const qint64 attachment = DeletionProgressMonitor::AttachmentOf(deleter.query);
    const DeletionProgressMonitor monitor(login, attachment, Interval);

    const auto statements = PurgeStatements(Day, Day, PurgeForm::OneItemLoop);
    auto deletion = std::async(std::launch::async, [&] {
        for (const PurgeStatement& statement : statements)
            deleter.Run(statement);
    });
    // The loop waits at the locked item; what went before it stays deleted meanwhile.
    const DeletedRows halfway = AwaitReading(monitor, {2 * LockedItem, LockedItem - 1, 0});
    EXPECT_EQ(halfway.Items, LockedItem - 1);
    EXPECT_EQ(halfway.PaySums, 2 * LockedItem);
    EXPECT_EQ(halfway.Transfers, 0);
    EXPECT_EQ(deletion.wait_for(0s), std::future_status::timeout);

    blocker.transaction.Rollback();
    deletion.get();
    const DeletedRows end = AwaitReading(monitor, {2 * Items, Items, Items});
    EXPECT_EQ(end, (DeletedRows{2 * Items, Items, Items}));
    deleter.transaction.Rollback();
}

// A reading of the deleting connection counts its own deletes only, not those of another
// connection, nor anything before the first interval.
TEST_P(DeletionProgressMonitorTest, CountsOnlyTheWatchedConnection) {
    Connection other(login);
    Connection watched(login);
    std::mutex guard;
    std::vector<DeletedRows> readings;
    const auto seen = [&] {
        const std::lock_guard lock(guard);
        return readings;
    };
    {
        const DeletionProgressMonitor monitor(login,
                                              DeletionProgressMonitor::AttachmentOf(watched.query),
                                              Interval, [&](const DeletedRows& deleted) {
                                                  const std::lock_guard lock(guard);
                                                  readings.push_back(deleted);
                                              });
        EXPECT_EQ(monitor.Deleted(), DeletedRows{});
        other.Execute(QStringLiteral("delete from REMITTANCE where ID <= 10"));
        watched.Execute(QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID = 5"));
        EXPECT_EQ(AwaitReading(monitor, {2, 0, 0}), (DeletedRows{2, 0, 0}));
    }
    // Each reading went to the event too, and none came once the monitor had gone.
    const std::vector<DeletedRows> before = seen();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), (DeletedRows{2, 0, 0}));
    std::this_thread::sleep_for(5 * Interval);
    EXPECT_EQ(seen().size(), before.size());
    other.transaction.Rollback();
    watched.transaction.Rollback();
}

// A reading that fails ends the watch with the failure's message, and the last reading stays:
// here its own connection is ended from outside, as an administrator may end it.
TEST_P(DeletionProgressMonitorTest, AFailedReadingEndsTheWatchAndTellsWhy) {
    Connection watched(login);
    const qint64 attachment = DeletionProgressMonitor::AttachmentOf(watched.query);
    std::atomic<int> readings = 0;
    // A reading the connection is ended under may wait for an answer that never comes (Firebird
    // 4's client on Firebird 4); one long interval lets it end between two readings.
    constexpr auto idle = 1000ms;
    const DeletionProgressMonitor monitor(login, attachment, idle,
                                          [&](const DeletedRows&) { ++readings; });
    watched.Execute(QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID = 5"));
    ASSERT_EQ(AwaitReading(monitor, {2, 0, 0}), (DeletedRows{2, 0, 0}));
    EXPECT_TRUE(monitor.LastError().isEmpty()) << monitor.LastError();
    const int before = readings;
    QElapsedTimer next;
    next.start();
    while (readings == before && next.elapsed() < 3 * idle.count())
        std::this_thread::sleep_for(Interval);
    // The watching thread counts on meanwhile.
    // cppcheck-suppress knownConditionTrueFalse
    ASSERT_GT(readings, before);

    Connection administrator(login);
    administrator.Execute(QStringLiteral("delete from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                         "and MON$ATTACHMENT_ID not in (current_connection, %1)")
                              .arg(attachment));
    administrator.transaction.Commit();
    QElapsedTimer timer;
    timer.start();
    while (monitor.LastError().isEmpty() && timer.elapsed() < 10000)
        std::this_thread::sleep_for(Interval);
    EXPECT_FALSE(monitor.LastError().isEmpty()) << "the failure left no trace";
    const int seen = readings;
    watched.Execute(QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID = 6"));
    std::this_thread::sleep_for(2 * idle);
    EXPECT_EQ(readings, seen) << "the watch went on";
    EXPECT_EQ(monitor.Deleted(), (DeletedRows{2, 0, 0}));
    watched.transaction.Rollback();
}

INSTANTIATE_TEST_SUITE_P(Reaches, DeletionProgressMonitorTest, testing::ValuesIn(EveryReach),
                         ReachCaseName);

// A database it cannot open leaves the monitor at zero and lets it go at once.
TEST(DeletionProgressMonitorFailureTest, AMonitorThatCannotConnectReadsNothingAndStops) {
    const QTemporaryDir folder;
    QElapsedTimer timer;
    timer.start();
    {
        const DeletionProgressMonitor monitor(
            {folder.filePath(QStringLiteral("missing.fdb")), QStringLiteral("SYSDBA"), QString()},
            1, Interval);
        std::this_thread::sleep_for(10 * Interval);
        EXPECT_EQ(monitor.Deleted(), DeletedRows{});
        EXPECT_TRUE(monitor.LastError().contains(QStringLiteral("missing.fdb")))
            << monitor.LastError();
    }
    EXPECT_LT(timer.elapsed(), 1500);
}

} // namespace
