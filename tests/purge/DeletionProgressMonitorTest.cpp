// The progress monitor against a real deletion on a real database, embedded and through each
// test server: what it reads while the deletion stands half done, at its end, and once its own
// connection is gone; what a reading costs on the network; a stop on a network that no longer
// answers, which must neither wait for it nor leave anything behind.
#include "purge/DeletionProgressMonitor.h"

#include "platform/ibx/ConnectionAttempt.h"
#include "platform/ibx/EIBError.h"
#include "platform/ibx/LingeringWork.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/ConnectDatabase.h"
#include "purge/PurgeStatements.h"
#include "tests/faults/OwnResources.h"
#include "tests/faults/SilentListener.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int Items = 400;
// The item another client keeps locked: the deletion waits there, half done.
constexpr int LockedItem = 201;
const QDate Day{2013, 1, 10};
constexpr auto Interval = 20ms;

// Whether `holds` comes true within `boundMs`, a bound far beyond what a busy machine takes for
// what is meant to come true.
bool Eventually(const std::function<bool()>& holds, qint64 boundMs = 60'000) {
    QElapsedTimer timer;
    timer.start();
    while (!holds()) {
        if (timer.elapsed() > boundMs)
            return false;
        std::this_thread::sleep_for(Interval);
    }
    return true;
}

// Readings an event of the monitor's has seen, from its thread.
class SeenReadings {
public:
    DeletionProgressMonitor::TReadingEvent Event(std::function<void()> also = {}) {
        return [this, also = std::move(also)](const DeletedRows& deleted) {
            {
                const std::lock_guard lock(guard);
                readings.push_back(deleted);
            }
            if (also)
                also();
        };
    }
    std::vector<DeletedRows> Seen() const {
        const std::lock_guard lock(guard);
        return readings;
    }
    std::size_t Count() const { return Seen().size(); }

private:
    mutable std::mutex guard;
    std::vector<DeletedRows> readings;
};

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
        query.ExecSQLReturning(LoopAnswerColumns);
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
        while (!(reading == expected) && timer.elapsed() < 60'000) {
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
    DeletionProgressMonitor monitor(login, Interval);
    monitor.Follow(deleter.database);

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
    EXPECT_TRUE(monitor.LastError().isEmpty()) << monitor.LastError();
    deleter.transaction.Rollback();
}

// A reading of the deleting connection counts its own deletes only, not those of another
// connection, nor anything before the first interval.
TEST_P(DeletionProgressMonitorTest, CountsOnlyTheWatchedConnection) {
    Connection other(login);
    Connection watched(login);
    SeenReadings readings;
    {
        DeletionProgressMonitor monitor(login, Interval, readings.Event());
        monitor.Follow(watched.database);
        EXPECT_EQ(monitor.Deleted(), DeletedRows{});
        other.Execute(QStringLiteral("delete from REMITTANCE where ID <= 10"));
        watched.Execute(QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID = 5"));
        EXPECT_EQ(AwaitReading(monitor, {2, 0, 0}), (DeletedRows{2, 0, 0}));
    }
    // Each reading went to the event too, and none came once the monitor had gone.
    const std::vector<DeletedRows> before = readings.Seen();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), (DeletedRows{2, 0, 0}));
    std::this_thread::sleep_for(5 * Interval);
    EXPECT_EQ(readings.Count(), before.size());
    other.transaction.Rollback();
    watched.transaction.Rollback();
}

// A reading that fails ends the watch with the failure's message, and the last reading stays:
// here its own connection is ended from outside, as an administrator may end it.
TEST_P(DeletionProgressMonitorTest, AFailedReadingEndsTheWatchAndTellsWhy) {
    Connection watched(login);
    std::atomic<int> readings = 0;
    // A reading the connection is ended under may wait for an answer that never comes (Firebird
    // 4's client on Firebird 4); one long interval lets it end between two readings.
    constexpr auto idle = 1000ms;
    DeletionProgressMonitor monitor(login, idle, [&](const DeletedRows&) { ++readings; });
    monitor.Follow(watched.database);
    watched.Execute(QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID = 5"));
    ASSERT_EQ(AwaitReading(monitor, {2, 0, 0}), (DeletedRows{2, 0, 0}));
    EXPECT_TRUE(monitor.LastError().isEmpty()) << monitor.LastError();
    // Opened first, so that the end comes right after a reading, however slow the machine.
    Connection administrator(login);
    const int before = readings;
    // The watching thread counts on meanwhile.
    ASSERT_TRUE(Eventually([&] { return readings > before; }, 60'000))
        << "no reading came after the administrator's connection opened";

    administrator.Execute(QStringLiteral("delete from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                         "and MON$ATTACHMENT_ID not in (current_connection, %1)")
                              .arg(watched.database.AttachmentId()));
    administrator.transaction.Commit();
    ASSERT_TRUE(Eventually([&] { return !monitor.LastError().isEmpty(); }))
        << "the failure left no trace";
    const int seen = readings;
    watched.Execute(QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID = 6"));
    std::this_thread::sleep_for(2 * idle);
    EXPECT_EQ(readings, seen) << "the watch went on";
    EXPECT_EQ(monitor.Deleted(), (DeletedRows{2, 0, 0}));
    watched.transaction.Rollback();
}

// Whatever the reading's event throws ends the readings, not the process.
TEST_P(DeletionProgressMonitorTest, AnEventThatThrowsStopsTheReadingsAndSaysWhy) {
    Connection watched(login);
    SeenReadings readings;
    DeletionProgressMonitor monitor(
        login, Interval, readings.Event([] { throw std::runtime_error("событие не принято"); }));
    monitor.Follow(watched.database);
    ASSERT_TRUE(Eventually([&] { return !monitor.LastError().isEmpty(); }))
        << "no reading reached the event";
    EXPECT_EQ(monitor.LastError(), QStringLiteral("событие не принято"));
    std::this_thread::sleep_for(10 * Interval);
    EXPECT_EQ(readings.Count(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Reaches, DeletionProgressMonitorTest, testing::ValuesIn(EveryReach),
                         ReachCaseName);

// A database the server cannot open leaves the monitor at zero, says why, and lets it go at
// once.
TEST(DeletionProgressMonitorFailureTest, AMonitorThatCannotConnectReadsNothingAndSaysWhy) {
    ASSERT_TRUE(testserver::Answers());
    const QTemporaryDir folder;
    const int lingeringBefore = LingeringWork::Count();
    std::optional<DeletionProgressMonitor> monitor(
        std::in_place,
        DeletionProgressMonitor::Database{
            testserver::ConnectionString(folder.filePath(QStringLiteral("missing.fdb"))),
            testserver::User(), testserver::Password()},
        Interval);
    ASSERT_TRUE(Eventually([&] { return !monitor->LastError().isEmpty(); }));
    EXPECT_TRUE(monitor->LastError().contains(QStringLiteral("missing.fdb")))
        << monitor->LastError();
    EXPECT_EQ(monitor->Deleted(), DeletedRows{});
    monitor.reset();
    // Nothing of it is left to wait for: its thread ended with the failure.
    EXPECT_TRUE(Eventually([&] { return LingeringWork::Count() <= lingeringBefore; }))
        << "lingering " << LingeringWork::Count() << " (" << lingeringBefore << " before)";
}

// The monitor on a test server through a relay, the connection it watches straight to it.
class MonitorOverTheNetwork : public testing::Test {
protected:
    void UseServer(Reach server) {
        ASSERT_TRUE(UseServerOf(server));
        const QString path = folder.filePath(QStringLiteral("progress.fdb"));
        direct = {firebird::CreateServerDatabase(path, Rows()), testserver::User(),
                  testserver::Password()};
        watched.emplace(direct);
        relay.emplace(testserver::Port());
        relayed = {QStringLiteral("localhost/%1:%2").arg(relay->Port()).arg(path),
                   testserver::User(), testserver::Password()};
    }

    int RoundTrips() const { return relay->Counted().RoundTrips(); }

    QTemporaryDir folder;
    DeletionProgressMonitor::Database direct;
    DeletionProgressMonitor::Database relayed;
    std::optional<Connection> watched;
    std::optional<TcpRelay> relay;
};

class MonitorRoundTrips : public MonitorOverTheNetwork, public testing::WithParamInterface<Reach> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(UseServer(GetParam())); }
};

// It connects before it is told what to watch, as the deletion's own connection opens; then
// each reading is one round trip, the statement prepared once in a transaction kept open.
TEST_P(MonitorRoundTrips, ConnectsAtOnceAndEachReadingIsOneRoundTrip) {
    std::mutex guard;
    std::vector<int> roundTrips;
    DeletionProgressMonitor monitor(relayed, Interval, [&](const DeletedRows&) {
        const std::lock_guard lock(guard);
        roundTrips.push_back(RoundTrips());
    });
    ASSERT_TRUE(Eventually([&] { return RoundTrips() >= 3; }, 5000))
        << "it did not connect before it was told what to watch";
    monitor.Follow(watched->database);
    constexpr std::size_t Readings = 6;
    ASSERT_TRUE(Eventually([&] {
        const std::lock_guard lock(guard);
        return roundTrips.size() >= Readings;
    }));
    const std::lock_guard lock(guard);
    for (std::size_t reading = 1; reading < Readings; ++reading)
        EXPECT_EQ(roundTrips[reading] - roundTrips[reading - 1], 1) << "reading " << reading;
    EXPECT_TRUE(monitor.LastError().isEmpty()) << monitor.LastError();
}

INSTANTIATE_TEST_SUITE_P(Servers, MonitorRoundTrips, testing::ValuesIn(ServerReaches),
                         ReachCaseName);

enum class StopWhile { Reading, Connecting };

struct SilentStop {
    Reach server;
    StopWhile moment;
};

std::string SilentStopName(const testing::TestParamInfo<SilentStop>& info) {
    return (info.param.moment == StopWhile::Reading ? "Reading_" : "Connecting_") +
           ReachName(info.param.server);
}

void PrintTo(const SilentStop& stop, std::ostream* out) {
    *out << (stop.moment == StopWhile::Reading ? "reading, " : "connecting, ")
         << ReachName(stop.server);
}

class MonitorStoppedOnASilentNetwork : public MonitorOverTheNetwork,
                                       public testing::WithParamInterface<SilentStop> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(UseServer(GetParam().server)); }
};

// The network goes silent as the monitor reads, or its server never answers its opening: the
// stop returns at once, and what it leaves ends by itself, counted meanwhile as lingering
// work, which the end of the process does not wait for. An opening lingers until the server
// lets it go; a connection, until it is closed on this side.
TEST_P(MonitorStoppedOnASilentNetwork, ReturnsAtOnceAndLeavesNoThreadNorSocket) {
    // What earlier tests of this process left has ended first, so that what is counted is this
    // stop's alone.
    ASSERT_TRUE(Eventually([] { return LingeringWork::Count() == 0; }));
    const int threadsBefore = ownresources::Threads();
    const int lingeringBefore = LingeringWork::Count();
    const int abandonedBefore = ConnectionAttempt::Abandoned();
    std::optional<SilentListener> silent;
    DeletionProgressMonitor::Database target = relayed;
    if (GetParam().moment == StopWhile::Connecting) {
        silent.emplace();
        target.File = QStringLiteral("127.0.0.1/%1:/silent/zhtl.fdb").arg(silent->Port());
    }
    const int port = silent ? silent->Port() : relay->Port();
    SeenReadings readings;
    std::optional<DeletionProgressMonitor> monitor(std::in_place, target, Interval,
                                                   readings.Event());
    if (silent) {
        ASSERT_TRUE(Eventually([&] { return silent->Accepted() >= 1; }));
    } else {
        monitor->Follow(watched->database);
        ASSERT_TRUE(Eventually([&] { return readings.Count() >= 1; }));
        relay->Freeze();
    }
    // The client library may try a second socket of its own meanwhile (the local name's other
    // address, a protocol it tries again): what counts is that one is open.
    ASSERT_GE(ownresources::SocketsTo(port), 1);

    monitor.reset();
    // Returned with its work still under way and its connection open, as read at once: a stop
    // that waited for the server would never have returned, and one that waited for its
    // keeper, not before the connection was closed on this side, AbortAfter on.
    const int lingeringAtTheReturn = LingeringWork::Count();
    const int socketsAtTheReturn = ownresources::SocketsTo(port);
    EXPECT_GT(lingeringAtTheReturn, lingeringBefore);
    EXPECT_GE(socketsAtTheReturn, 1) << "the stop waited for its connection to close";
    if (silent) {
        EXPECT_TRUE(Eventually([&] { return LingeringWork::Count() == lingeringBefore + 1; }))
            << "more than the opening lingers";
        EXPECT_EQ(ConnectionAttempt::Abandoned(), abandonedBefore + 1);
        silent.reset();
    }
    // Firebird 4's client library may end a thread of its own meanwhile.
    EXPECT_TRUE(Eventually([&] {
        return ownresources::Threads() <= threadsBefore && ownresources::SocketsTo(port) == 0 &&
               LingeringWork::Count() == lingeringBefore;
    })) << "threads "
        << ownresources::Threads() << " (" << threadsBefore << " before), sockets "
        << ownresources::SocketsTo(port) << ", lingering " << LingeringWork::Count();
    EXPECT_EQ(ConnectionAttempt::Abandoned(), abandonedBefore);
}

INSTANTIATE_TEST_SUITE_P(Moments, MonitorStoppedOnASilentNetwork,
                         testing::Values(SilentStop{Reach::Firebird3Server, StopWhile::Reading},
                                         SilentStop{Reach::Firebird4Server, StopWhile::Reading},
                                         SilentStop{Reach::Firebird3Server, StopWhile::Connecting}),
                         SilentStopName);

} // namespace
