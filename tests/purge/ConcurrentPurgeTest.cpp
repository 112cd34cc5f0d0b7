// The deletion while another client of the same database works beside it, through the test
// server: for each thing the other client may do in the middle of a deletion, on a host with its
// own foreign keys and on one without. The program's deletion runs on one side; on the other,
// a connection of the test's writes while the items' loop waits at a gate the test holds, or
// keeps a write uncommitted until the deletion tells that it waits. Each case checks that no row
// refers to a deleted one, which selected rows stayed, what the deletion reports, and whether
// the other client waited for the deletion, by which came first.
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
    // When the step after `step` came, if one did.
    std::optional<Clock::time_point> Ended(const QString& step) const {
        const std::scoped_lock lock(guard);
        const auto found = std::find_if(steps.begin(), steps.end(),
                                        [&](const auto& each) { return each.first == step; });
        if (found == steps.end() || found + 1 == steps.end())
            return std::nullopt;
        return (found + 1)->second;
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
        try {
            connection.Execute(statement);
        } catch (const EIBError&) {
            const Clock::time_point ended = Clock::now();
            connection.Transaction.Rollback();
            return {Outcome::Refused, ended};
        }
        const Clock::time_point ended = Clock::now();
        if (connection.Integer(target) == 0) {
            connection.Transaction.Rollback();
            return {Outcome::TargetGone, ended};
        }
        connection.Transaction.Commit();
        return {Outcome::Committed, ended};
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
        // A bound far beyond what the items before the gate take on a busy machine.
        QElapsedTimer timer;
        timer.start();
        while (watcher.Integer(deletes) < concurrent::GateItem) {
            watcher.Transaction.Commit();
            ASSERT_LT(timer.elapsed(), 120'000) << "the deletion never reached the gate";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Whether the server shows `statement` running before `write`, which runs it, has ended.
    bool SeenRunning(const QString& statement, const std::future<Written>& write) const {
        IbxConnection watcher;
        watcher.Open(database, testserver::User(), testserver::Password());
        QString quoted = statement;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        const QString running =
            QStringLiteral("select count(*) as n from MON$STATEMENTS where MON$STATE = 1 and "
                           "MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SQL_TEXT starting "
                           "with '%1'")
                .arg(quoted);
        while (write.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout) {
            const bool runs = watcher.Integer(running) > 0;
            watcher.Transaction.Commit();
            if (runs)
                return true;
        }
        return false;
    }

    // Until the deletion tells `step`; false when it ends first.
    bool AwaitStep(const QString& step, const std::future<RangePurge::Deletion>& deletion) const {
        while (!progress.Saw(step)) {
            // Told by the deletion's thread meanwhile, perhaps as it ended.
            if (deletion.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready)
                // cppcheck-suppress knownConditionTrueFalse
                return progress.Saw(step);
        }
        return true;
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
    if (midway.held) {
        // In the server before the gate opens; when it ends tells what it waited for.
        EXPECT_TRUE(SeenRunning(midway.write, written)) << "the write went through at once";
    } else {
        // Through while the deletion stands at the gate. Had it waited for the deletion, it
        // would have ended only with its own lock timeout, refused.
        written.wait();
    }
    EXPECT_EQ(deletion.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the deletion did not stand at the gate";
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
        EXPECT_LT(write.ended, *committing);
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

// The other client has added a child of item 8 and commits it once the deletion tells that it
// waits. With the host's keys the loop waits at item 8 and keeps it; without them the deletion
// waits to begin, and then item 8 is no longer selected. Either way it tells what it waits for
// until the wait is over.
TEST_P(ConcurrentPurgeUncommitted, AChildCommittedLaterKeepsItsParent) {
    Create(HostKeys(), std::get<Reach>(GetParam()));
    OtherClient other(database);
    other.connection.Execute(ChildOf8);
    auto deletion = StartPurge();
    const QString waitStep = HostKeys() == Keys::Host ? DeletionSteps::WaitText : WaitForOthersStep;
    const bool toldWaiting = AwaitStep(waitStep, deletion);
    const Clock::time_point committed = Clock::now();
    other.connection.Transaction.Commit();
    const RangePurge::Deletion done = deletion.get();

    ASSERT_TRUE(toldWaiting) << "the deletion never told that it waits";
    const auto waitEnded = progress.Ended(waitStep);
    ASSERT_TRUE(waitEnded);
    EXPECT_GE(*waitEnded, committed) << "the wait was no longer told while it lasted";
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
        EXPECT_FALSE(progress.Saw(WaitForOthersStep));
    } else {
        EXPECT_EQ(done.Kept, (RangePurge::Counts{0, 0}));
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
    ASSERT_TRUE(AwaitStep(WaitForOthersStep, deletion));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    while (deletion.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        cancellation.Request();
    // Ended by the stop: the wait, left alone, would have ended with the lock timeout.
    try {
        deletion.get();
        ADD_FAILURE() << "the deletion began beside a writer of its tables";
    } catch (const EIBError& error) {
        EXPECT_EQ(std::find(error.ErrorCodes.begin(), error.ErrorCodes.end(), isc_lock_timeout),
                  error.ErrorCodes.end())
            << error.what();
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, QStringLiteral("Операция отменена"));
    }
    other.connection.Transaction.Rollback();
    EXPECT_EQ(RowsNow(), before);
}

INSTANTIATE_TEST_SUITE_P(Servers, ConcurrentPurgeWithoutKeys, testing::ValuesIn(ServerReaches),
                         ReachCaseName);

} // namespace
