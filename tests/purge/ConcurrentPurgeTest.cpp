// The deletion while another client of the same database works beside it, through the test
// server: for each thing the other client may do in the middle of a deletion, on a host with its
// own foreign keys and on one without. The program's deletion runs on one side; on the other,
// a connection of the test's writes while the items' loop waits at a gate the test holds, or
// keeps a write uncommitted for a while. Each case checks that no row refers to a deleted one,
// which selected rows stayed, what the deletion reports, and how long the other client waited.
#include "platform/core/WorkProgress.h"
#include "platform/ibx/EIBError.h"
#include "purge/DeletionSteps.h"
#include "purge/ErrorAdvice.h"
#include "purge/PurgeStatements.h"
#include "purge/RangePurge.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <ibase.h>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
namespace concurrent = firebird::concurrent;

const QString WaitForOthersStep =
    QStringLiteral("Ожидание завершения работы других пользователей…");
const QString CommitStep = QStringLiteral("Сохранение изменений…");

enum class Keys { Host, None };

const char* NameOf(Keys keys) {
    return keys == Keys::Host ? "WithForeignKeys" : "WithoutForeignKeys";
}

// What the deletion told: each step as it came, when, and the progress lines.
class RecordedProgress : public WorkProgress {
public:
    void SetStep(const QString& step) override {
        const std::scoped_lock lock(guard);
        if (steps.empty() || steps.back().first != step)
            steps.emplace_back(step, Clock::now());
    }
    void SetProgress(qint64 /*done*/, qint64 /*total*/, const QString& line) override {
        const std::scoped_lock lock(guard);
        lines << line;
    }
    bool Saw(const QString& step) const { return When(step).has_value(); }
    std::optional<Clock::time_point> When(const QString& step) const {
        const std::scoped_lock lock(guard);
        const auto found = std::find_if(steps.begin(), steps.end(),
                                        [&](const auto& each) { return each.first == step; });
        return found == steps.end() ? std::nullopt : std::optional(found->second);
    }
    // How long `step` stood before the next one came.
    std::chrono::milliseconds Lasted(const QString& step) const {
        const std::scoped_lock lock(guard);
        const auto found = std::find_if(steps.begin(), steps.end(),
                                        [&](const auto& each) { return each.first == step; });
        if (found == steps.end() || found + 1 == steps.end())
            return std::chrono::milliseconds(0);
        return std::chrono::duration_cast<std::chrono::milliseconds>((found + 1)->second -
                                                                     found->second);
    }
    QStringList Lines() const {
        const std::scoped_lock lock(guard);
        return lines;
    }

private:
    mutable std::mutex guard;
    std::vector<std::pair<QString, Clock::time_point>> steps;
    QStringList lines;
};

// How the other client's write ended. Without a foreign key to refuse it, a careful host
// checks after its write that the row it refers to is still there, and rolls back otherwise.
enum class Outcome { Committed, Refused, TargetGone };

void PrintTo(Outcome outcome, std::ostream* out) {
    *out << (outcome == Outcome::Committed ? "committed"
             : outcome == Outcome::Refused ? "refused"
                                           : "rolled back, the row it refers to gone");
}

struct Written {
    Outcome outcome;
    qint64 waitedMs;
    Clock::time_point ended;
};

// Another client of the database: read committed, waiting as long as it takes.
class OtherClient {
public:
    explicit OtherClient(const QString& database) {
        for (const char* option : {"read_committed", "rec_version", "write", "wait"})
            connection.Transaction.Params.Add(QString::fromLatin1(option));
        connection.Transaction.Params.Add(QStringLiteral("lock_timeout=60"));
        connection.Open(database, testserver::User(), testserver::Password());
    }

    // Writes, then commits if `target` (a count "as n") still finds the row it refers to.
    Written Write(const QString& statement, const QString& target) {
        QElapsedTimer timer;
        timer.start();
        try {
            connection.Execute(statement);
        } catch (const EIBError&) {
            const qint64 waited = timer.elapsed();
            connection.Transaction.Rollback();
            return {Outcome::Refused, waited, Clock::now()};
        }
        const qint64 waited = timer.elapsed();
        const Clock::time_point ended = Clock::now();
        if (connection.Integer(target) == 0) {
            connection.Transaction.Rollback();
            return {Outcome::TargetGone, waited, ended};
        }
        connection.Transaction.Commit();
        return {Outcome::Committed, waited, ended};
    }

    IbxConnection connection;
};

struct Rows {
    QList<qint64> rpo, remittance, paySums;
    bool operator==(const Rows&) const = default;
};

void PrintTo(const Rows& rows, std::ostream* out) {
    for (const auto* list : {&rows.rpo, &rows.remittance, &rows.paySums}) {
        *out << "{";
        for (const qint64 id : *list)
            *out << ' ' << id;
        *out << " } ";
    }
}

QList<qint64> Sorted(QList<qint64> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

class ConcurrentPurge : public testing::Test {
protected:
    void Create(Keys keys, Reach server) {
        ASSERT_TRUE(UseServerOf(server));
        ASSERT_TRUE(folder.isValid());
        QString script = firebird::HostSchema();
        if (keys == Keys::None)
            script += firebird::WithoutForeignKeys();
        script += '\n' + firebird::FixtureRows(QStringLiteral("concurrent"));
        database =
            firebird::CreateServerDatabase(folder.filePath(QStringLiteral("host.fdb")), script);
    }

    // The program's deletion of the fixture's range, as the confirmation named it.
    std::future<RangePurge::Deletion> StartPurge() {
        return std::async(std::launch::async, [this] {
            TIBDatabase connection(nullptr);
            TIBTransaction transaction(nullptr);
            TIBQuery query(nullptr);
            RangePurge::Prepare(connection, transaction, query);
            RangePurge purge(connection, transaction, query,
                             {database, testserver::User(), testserver::Password()});
            return purge.DeleteSelectedRecords(concurrent::First, concurrent::Last,
                                               {concurrent::RpoCount, concurrent::RemittanceCount},
                                               cancellation, progress);
        });
    }

    // Until the loop waits at the gate: items 1 to 5 deleted, by the monitoring tables.
    void AwaitGate() {
        IbxConnection watcher;
        watcher.Open(database, testserver::User(), testserver::Password());
        const QString deletes = QStringLiteral(
            "select cast(coalesce(sum(r.MON$RECORD_DELETES), 0) as integer) as n from "
            "MON$ATTACHMENTS a join MON$TABLE_STATS t on t.MON$STAT_ID = a.MON$STAT_ID join "
            "MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID where a.MON$ATTACHMENT_ID "
            "<> "
            "CURRENT_CONNECTION and t.MON$TABLE_NAME = 'RPO'");
        QElapsedTimer timer;
        timer.start();
        while (watcher.Integer(deletes) < concurrent::GateItem) {
            watcher.Transaction.Commit();
            ASSERT_LT(timer.elapsed(), 20000) << "the deletion never reached the gate";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    Rows RowsNow() const {
        return {firebird::QueryIntegers(database, QStringLiteral("select ID from RPO order by ID")),
                firebird::QueryIntegers(database,
                                        QStringLiteral("select ID from REMITTANCE order by ID")),
                firebird::QueryIntegers(
                    database, QStringLiteral("select ID from RPOPAYSUM_VALUES order by ID"))};
    }

    // Rows of any table that refer to a row no longer there.
    qint64 Orphans() const {
        return firebird::QueryInteger(
            database,
            QStringLiteral(
                "select (select count(*) from RPO c where c.PARENT_ID is not null and not exists "
                "(select 1 from RPO p where p.ID = c.PARENT_ID)) + (select count(*) from RPO c "
                "where c.REMITTANCE_ID is not null and not exists (select 1 from REMITTANCE t "
                "where t.ID = c.REMITTANCE_ID)) + (select count(*) from RPOPAYSUM_VALUES s where "
                "not exists (select 1 from RPO p where p.ID = s.RPOID)) from RDB$DATABASE"));
    }

    RangePurge::Counts CountsNow() const {
        return {static_cast<int>(firebird::QueryInteger(
                    database, RpoCountQuery(concurrent::First, concurrent::Last))),
                static_cast<int>(firebird::QueryInteger(
                    database, RemittanceCountQuery(concurrent::First, concurrent::Last)))};
    }

    QTemporaryDir folder;
    QString database;
    RecordedProgress progress;
    RunCancellation cancellation;
};

// What the other client writes while the loop waits at the gate, and what must come of it.
struct MidwayCase {
    const char* name;
    Keys keys;
    QString write;
    // A count "as n" of the row the write refers to, or changes.
    QString target;
    std::vector<Outcome> outcomes;
    // Whether the write waits until the deletion has committed.
    bool held;
    // Selected rows that stay, each with its payment sums.
    QList<qint64> keptItems;
    QList<qint64> keptTransfers;
    // Rows of the other client's that stay.
    QList<qint64> newItems;
    QList<qint64> newPaySums;
};

void PrintTo(const MidwayCase& midway, std::ostream* out) {
    *out << midway.name << ' ' << NameOf(midway.keys);
}

class ConcurrentPurgeMidway : public ConcurrentPurge,
                              public testing::WithParamInterface<std::tuple<MidwayCase, Reach>> {};

TEST_P(ConcurrentPurgeMidway, KeepsWhatTheOtherClientTouchedAndBreaksNoReference) {
    const MidwayCase& midway = std::get<MidwayCase>(GetParam());
    Create(midway.keys, std::get<Reach>(GetParam()));
    auto gate = std::make_unique<OtherClient>(database);
    gate->connection.Execute(concurrent::HoldGate);
    auto deletion = StartPurge();
    AwaitGate();

    OtherClient other(database);
    auto written =
        std::async(std::launch::async, [&] { return other.Write(midway.write, midway.target); });
    // Long enough for a write that goes through to have done so.
    const bool waiting =
        written.wait_for(std::chrono::milliseconds(700)) == std::future_status::timeout;
    EXPECT_EQ(waiting, midway.held);
    gate->connection.Transaction.Rollback();
    const RangePurge::Deletion done = deletion.get();
    const Written write = written.get();
    gate.reset();

    EXPECT_NE(std::find(midway.outcomes.begin(), midway.outcomes.end(), write.outcome),
              midway.outcomes.end())
        << testing::PrintToString(write.outcome);
    const auto committing = progress.When(CommitStep);
    ASSERT_TRUE(committing);
    if (midway.held) {
        EXPECT_GE(write.ended, *committing) << "the other client's write went in before the commit";
    } else {
        EXPECT_LT(write.waitedMs, 1000);
    }
    // Nothing to wait for at the start: with the host's keys the deletion never says it does.
    if (midway.keys == Keys::Host) {
        EXPECT_FALSE(progress.Saw(WaitForOthersStep));
    }

    EXPECT_EQ(Orphans(), 0);
    Rows expected{concurrent::Survivors + midway.keptItems + midway.newItems,
                  concurrent::SurvivingRemittance + midway.keptTransfers,
                  concurrent::SurvivingPaySums + midway.newPaySums};
    for (const qint64 item : midway.keptItems)
        expected.paySums += concurrent::PaySumsOf(item);
    expected = {Sorted(expected.rpo), Sorted(expected.remittance), Sorted(expected.paySums)};
    EXPECT_EQ(RowsNow(), expected);

    const RangePurge::Counts kept{static_cast<int>(midway.keptItems.size()),
                                  static_cast<int>(midway.keptTransfers.size())};
    EXPECT_EQ(done.Kept, kept);
    ASSERT_TRUE(done.Deleted);
    EXPECT_EQ(*done.Deleted,
              (RangePurge::Counts{concurrent::RpoCount - kept.Items,
                                  concurrent::RemittanceCount + 1 - kept.Transfers}));
    EXPECT_EQ(done.Remaining, CountsNow());
    EXPECT_FALSE(done.CountFailed);
    if (kept.Items + kept.Transfers > 0) {
        EXPECT_EQ(done.KeptSummary(),
                  QStringLiteral("Удалено РПО: %1, переводов: %2. Оставлены записи, с которыми в "
                                 "это время работали другие пользователи: %3.")
                      .arg(done.Deleted->Items)
                      .arg(done.Deleted->Transfers)
                      .arg(kept.Items + kept.Transfers));
    } else {
        EXPECT_EQ(done.KeptSummary(), QString());
    }
}

const QString ChildOf8 =
    QStringLiteral("insert into RPO values (30, '01.03.2013 12:00', '10100061100301', 1, 8, null)");
const QString ChildOf2 =
    QStringLiteral("insert into RPO values (30, '01.03.2013 12:00', '10100061100301', 1, 2, null)");
const QString ItemOfTransfer1 =
    QStringLiteral("insert into RPO values (30, '01.03.2013 12:00', '10100061100301', 1, null, 1)");
const QString PaySumOf8 = QStringLiteral("insert into RPOPAYSUM_VALUES values (1000, 8, 3, 5.00)");
const QString Item8Moved =
    QStringLiteral("update RPO set DOCDATE = '15.02.2013 12:00' where ID = 8");
const QString Item(qint64 id) {
    return QStringLiteral("select count(*) as n from RPO where ID = %1").arg(id);
}
const QString Transfer1 = QStringLiteral("select count(*) as n from REMITTANCE where ID = 1");

// With its foreign keys the host refuses the delete of a row that the other client has come
// to refer to, or changed, and the loop keeps that row; a reference to a row already deleted
// waits for the deletion and is refused. Without them the three tables' writers wait for the
// whole deletion, and the other client finds the row it meant gone.
INSTANTIATE_TEST_SUITE_P(
    Writes, ConcurrentPurgeMidway,
    testing::Combine(testing::Values(MidwayCase{"ChildOfAnItemTheLoopReachesLate",
                                                Keys::Host,
                                                ChildOf8,
                                                Item(8),
                                                {Outcome::Committed},
                                                false,
                                                {8},
                                                {},
                                                {30},
                                                {}},
                                     MidwayCase{"ChildOfAnItemTheLoopReachesLate",
                                                Keys::None,
                                                ChildOf8,
                                                Item(8),
                                                {Outcome::TargetGone},
                                                true,
                                                {},
                                                {},
                                                {},
                                                {}},
                                     MidwayCase{"ChildOfAnItemAlreadyDeleted",
                                                Keys::Host,
                                                ChildOf2,
                                                Item(2),
                                                {Outcome::Refused},
                                                true,
                                                {},
                                                {},
                                                {},
                                                {}},
                                     MidwayCase{"ChildOfAnItemAlreadyDeleted",
                                                Keys::None,
                                                ChildOf2,
                                                Item(2),
                                                {Outcome::TargetGone},
                                                true,
                                                {},
                                                {},
                                                {},
                                                {}},
                                     MidwayCase{"ItemOfASelectedTransfer",
                                                Keys::Host,
                                                ItemOfTransfer1,
                                                Transfer1,
                                                {Outcome::Committed},
                                                false,
                                                {},
                                                {1},
                                                {30},
                                                {}},
                                     MidwayCase{"ItemOfASelectedTransfer",
                                                Keys::None,
                                                ItemOfTransfer1,
                                                Transfer1,
                                                {Outcome::TargetGone},
                                                true,
                                                {},
                                                {},
                                                {},
                                                {}},
                                     MidwayCase{"PaySumOfASelectedItem",
                                                Keys::Host,
                                                PaySumOf8,
                                                Item(8),
                                                {Outcome::Committed},
                                                false,
                                                {8},
                                                {},
                                                {},
                                                {1000}},
                                     MidwayCase{"PaySumOfASelectedItem",
                                                Keys::None,
                                                PaySumOf8,
                                                Item(8),
                                                {Outcome::TargetGone},
                                                true,
                                                {},
                                                {},
                                                {},
                                                {}},
                                     MidwayCase{"SelectedItemMovedOutOfTheRange",
                                                Keys::Host,
                                                Item8Moved,
                                                Item(8),
                                                {Outcome::Committed},
                                                false,
                                                {8},
                                                {},
                                                {},
                                                {}},
                                     MidwayCase{"SelectedItemMovedOutOfTheRange",
                                                Keys::None,
                                                Item8Moved,
                                                Item(8),
                                                {Outcome::Refused, Outcome::TargetGone},
                                                true,
                                                {},
                                                {},
                                                {},
                                                {}}),
                     testing::ValuesIn(ServerReaches)),
    [](const testing::TestParamInfo<std::tuple<MidwayCase, Reach>>& info) {
        const MidwayCase& midway = std::get<MidwayCase>(info.param);
        return std::string(midway.name) + NameOf(midway.keys) + "_" +
               ReachName(std::get<Reach>(info.param));
    });

class ConcurrentPurgeUncommitted : public ConcurrentPurge,
                                   public testing::WithParamInterface<std::tuple<Keys, Reach>> {
protected:
    static Keys HostKeys() { return std::get<Keys>(GetParam()); }
};

// The other client has added a child of item 8 and commits it three seconds later. With the
// host's keys the loop waits at item 8 and keeps it; without them the deletion waits to begin,
// and then item 8 is no longer selected. Either way it tells what it waits for.
TEST_P(ConcurrentPurgeUncommitted, AChildCommittedLaterKeepsItsParent) {
    Create(HostKeys(), std::get<Reach>(GetParam()));
    OtherClient other(database);
    QElapsedTimer timer;
    timer.start();
    other.connection.Execute(ChildOf8);
    const qint64 wrote = timer.elapsed();
    auto deletion = StartPurge();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    other.connection.Transaction.Commit();
    const RangePurge::Deletion done = deletion.get();

    EXPECT_LT(wrote, 1000);
    EXPECT_EQ(Orphans(), 0);
    EXPECT_EQ(RowsNow(), (Rows{{8, 20, 30},
                               concurrent::SurvivingRemittance,
                               Sorted(concurrent::SurvivingPaySums + concurrent::PaySumsOf(8))}));
    ASSERT_TRUE(done.Deleted);
    EXPECT_EQ(*done.Deleted, (RangePurge::Counts{8, 3}));
    EXPECT_EQ(done.Remaining, CountsNow());
    // The wait for the row shows once the readings have stood still a while.
    if (HostKeys() == Keys::Host) {
        EXPECT_EQ(done.Kept, (RangePurge::Counts{1, 0}));
        EXPECT_GE(progress.Lasted(DeletionSteps::WaitText), std::chrono::milliseconds(500));
        EXPECT_FALSE(progress.Saw(WaitForOthersStep));
    } else {
        EXPECT_EQ(done.Kept, (RangePurge::Counts{0, 0}));
        EXPECT_GE(progress.Lasted(WaitForOthersStep), std::chrono::milliseconds(2500));
        EXPECT_FALSE(progress.Saw(DeletionSteps::WaitText));
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, ConcurrentPurgeUncommitted,
                         testing::Combine(testing::Values(Keys::Host, Keys::None),
                                          testing::ValuesIn(ServerReaches)),
                         [](const testing::TestParamInfo<std::tuple<Keys, Reach>>& info) {
                             return std::string(NameOf(std::get<Keys>(info.param))) + "_" +
                                    ReachName(std::get<Reach>(info.param));
                         });

// A host without its keys, whose other client keeps its write open past the lock timeout: the
// deletion cannot begin, deletes nothing, and says so first.
class ConcurrentPurgeWithoutKeys : public ConcurrentPurge,
                                   public testing::WithParamInterface<Reach> {};

TEST_P(ConcurrentPurgeWithoutKeys, AWriterThatOutlastsTheLockTimeoutLeavesEverything) {
    Create(Keys::None, GetParam());
    const Rows before = RowsNow();
    OtherClient other(database);
    other.connection.Execute(QStringLiteral("update RPO set MASS = MASS where ID = 20"));
    QElapsedTimer timer;
    timer.start();
    auto deletion = StartPurge();
    try {
        deletion.get();
        FAIL() << "the deletion began beside a writer of its tables";
    } catch (const EIBError& error) {
        EXPECT_NE(std::find(error.ErrorCodes.begin(), error.ErrorCodes.end(), isc_lock_timeout),
                  error.ErrorCodes.end())
            << error.what();
        EXPECT_TRUE(FailedDeletionMessage(error).startsWith(QStringLiteral(
            "Ничего не удалено.\nЗаписи заняты другими пользователями базы данных дольше, чем "
            "удаление может ждать.\nПовторите удаление позже")))
            << FailedDeletionMessage(error);
    }
    EXPECT_GE(timer.elapsed(), (RangePurge::LockTimeoutSeconds - 1) * 1000);
    EXPECT_TRUE(progress.Saw(WaitForOthersStep));
    other.connection.Transaction.Rollback();
    EXPECT_EQ(RowsNow(), before);
}

// The user stops a deletion that waits to begin: it ends at once, having deleted nothing.
TEST_P(ConcurrentPurgeWithoutKeys, AStopWhileWaitingToBeginEndsItAtOnce) {
    Create(Keys::None, GetParam());
    const Rows before = RowsNow();
    OtherClient other(database);
    other.connection.Execute(QStringLiteral("update RPO set MASS = MASS where ID = 20"));
    auto deletion = StartPurge();
    QElapsedTimer waiting;
    waiting.start();
    while (!progress.Saw(WaitForOthersStep) && waiting.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(progress.Saw(WaitForOthersStep));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    QElapsedTimer stopping;
    stopping.start();
    while (deletion.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        cancellation.Request();
    EXPECT_THROW(deletion.get(), Exception);
    EXPECT_LT(stopping.elapsed(), RunCancellation::AbortAfter.count() + 1500);
    other.connection.Transaction.Rollback();
    EXPECT_EQ(RowsNow(), before);
}

INSTANTIATE_TEST_SUITE_P(Servers, ConcurrentPurgeWithoutKeys, testing::ValuesIn(ServerReaches),
                         ReachCaseName);

} // namespace
