// The deletion while another client of the same database works beside it, through the test
// server: for each thing the other client may do in the middle of a deletion, on a host with its
// own foreign keys and on one without. The program's deletion runs on one side; on the other,
// a connection of the test's writes while the items' loop waits at a gate the test holds, or
// holds a change the deletion meets. Each case checks which rows refer to a deleted one (none
// where the host's keys guard the references; each one told where they do not), which selected
// rows stayed, what the deletion reports, and that no one waits for the deletion but on a row
// it has deleted.
#include "platform/core/WorkProgress.h"
#include "platform/ibx/EIBError.h"
#include "purge/DeletionReport.h"
#include "purge/DeletionSteps.h"
#include "purge/ErrorAdvice.h"
#include "purge/PurgeStatements.h"
#include "purge/RangePurge.h"
#include "tests/platform/ibx/DeletionGate.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/HeldRow.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QProcess>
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
            connection.Transaction.Rollback();
            return {Outcome::Refused, Clock::now()};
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
    void Create(Keys keys, Reach server, const QString& name = QStringLiteral("host.fdb")) {
        ASSERT_TRUE(UseServerOf(server));
        ASSERT_TRUE(folder.isValid());
        QString script = firebird::HostSchema();
        if (keys == Keys::None)
            script += firebird::WithoutForeignKeys();
        script += '\n' + firebird::FixtureRows(QStringLiteral("concurrent"));
        database = firebird::CreateServerDatabase(folder.filePath(name), script);
    }

    // The gate before item `concurrent::GateItem`, closed.
    std::unique_ptr<DeletionGate> Gate(const QString& table = QStringLiteral("RPO"),
                                       qint64 id = concurrent::GateItem) const {
        return std::make_unique<DeletionGate>(database, table, id, testserver::User(),
                                              testserver::Password());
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

    // Until `select` (a count "as n" of a watching connection's) reaches `count`; a bound stands
    // for a deletion that never gets there.
    void AwaitCount(const QString& select, int count, const char* what) const {
        IbxConnection watcher;
        watcher.Open(database, testserver::User(), testserver::Password());
        QElapsedTimer timer;
        timer.start();
        while (watcher.Integer(select) < count) {
            watcher.Transaction.Commit();
            ASSERT_LT(timer.elapsed(), DeletionGate::BoundSeconds * 1000) << what;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Until the loop waits at the gate: items 1 to 4 deleted, by the monitoring tables.
    void AwaitGate() const {
        AwaitCount(QStringLiteral("select cast(coalesce(sum(r.MON$RECORD_DELETES), 0) as "
                                  "integer) as n from MON$ATTACHMENTS a join MON$TABLE_STATS t "
                                  "on t.MON$STAT_ID = a.MON$STAT_ID join MON$RECORD_STATS r on "
                                  "r.MON$STAT_ID = t.MON$RECORD_STAT_ID where "
                                  "a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION and "
                                  "t.MON$TABLE_NAME = 'RPO'"),
                   concurrent::GateItem - 1, "the deletion never reached the gate");
    }

    // Until the statement of `attachment` runs at the server, waiting or not.
    void AwaitRunning(qint64 attachment) const {
        AwaitCount(QStringLiteral("select count(*) as n from MON$STATEMENTS where "
                                  "MON$ATTACHMENT_ID = %1 and MON$STATE = 1")
                       .arg(attachment),
                   1, "the other client's statement never ran");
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

    // The fixture's survivors, `keptItems` with their payment sums, and `added` of others.
    static Rows Expected(const QList<qint64>& keptItems, const QList<qint64>& keptTransfers,
                         const Rows& added) {
        Rows expected{concurrent::Survivors + keptItems + added.rpo,
                      concurrent::SurvivingRemittance + keptTransfers + added.remittance,
                      concurrent::SurvivingPaySums + added.paySums};
        for (const qint64 item : keptItems)
            expected.paySums += concurrent::PaySumsOf(item);
        return {Sorted(expected.rpo), Sorted(expected.remittance), Sorted(expected.paySums)};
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
    // Of them, the ones that refer to a deleted row, which the deletion tells.
    QList<qint64> orphanItems;
    QList<qint64> orphanPaySums;
};

void PrintTo(const MidwayCase& midway, std::ostream* out) {
    *out << midway.name << ' ' << NameOf(midway.keys);
}

class ConcurrentPurgeMidway : public ConcurrentPurge,
                              public testing::WithParamInterface<std::tuple<MidwayCase, Reach>> {};

TEST_P(ConcurrentPurgeMidway, KeepsWhatTheOtherClientTouchedAndTellsEveryBrokenReference) {
    const MidwayCase& midway = std::get<MidwayCase>(GetParam());
    Create(midway.keys, std::get<Reach>(GetParam()));
    auto gate = Gate();
    auto deletion = StartPurge();
    AwaitGate();

    OtherClient other(database);
    auto written =
        std::async(std::launch::async, [&] { return other.Write(midway.write, midway.target); });
    if (midway.held) {
        AwaitRunning(other.connection.Database.AttachmentId());
    } else {
        // Done while the deletion cannot go on: had it waited for the deletion, it would have
        // ended only with its own lock timeout, refused.
        written.wait();
        EXPECT_EQ(deletion.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "the deletion did not stand at the gate";
    }
    gate->Open();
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
    }
    EXPECT_FALSE(progress.Saw(WaitForOthersStep));

    EXPECT_EQ(Orphans(), midway.orphanItems.size() + midway.orphanPaySums.size());
    EXPECT_EQ(RowsNow(), Expected(midway.keptItems, midway.keptTransfers,
                                  {midway.newItems, {}, midway.newPaySums}));
    EXPECT_EQ(done.Orphans.Items, midway.orphanItems.size());
    EXPECT_EQ(done.Orphans.FirstItems, midway.orphanItems);
    EXPECT_EQ(done.Orphans.PaySums, midway.orphanPaySums.size());
    EXPECT_EQ(done.Orphans.FirstPaySums, midway.orphanPaySums);

    const RangePurge::Counts kept{static_cast<int>(midway.keptItems.size()),
                                  static_cast<int>(midway.keptTransfers.size())};
    EXPECT_EQ(done.Kept, kept);
    ASSERT_TRUE(done.Deleted);
    EXPECT_EQ(*done.Deleted,
              (RangePurge::Counts{concurrent::RpoCount - kept.Items,
                                  concurrent::RemittanceCount + 1 - kept.Transfers}));
    EXPECT_EQ(done.Remaining, CountsNow());
    EXPECT_FALSE(done.CountFailed);
    // What the user reads of it.
    const QString told = DeletionReport(done, done.Remaining).Text();
    EXPECT_EQ(told.contains(QStringLiteral("Оставлены записи, с которыми в это время работали "
                                           "другие пользователи: %1.")
                                .arg(kept.Items + kept.Transfers)),
              kept.Items + kept.Transfers > 0)
        << told.toStdString();
    if (!midway.orphanItems.isEmpty())
        EXPECT_TRUE(told.contains(QStringLiteral("ссылаются на удалённые записи: РПО — 1 (ID 30)")))
            << told.toStdString();
    if (!midway.orphanPaySums.isEmpty())
        EXPECT_TRUE(told.contains(
            QStringLiteral("ссылаются на удалённые записи: сумм платежей — 1 (ID 1000)")))
            << told.toStdString();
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
// waits for the deletion and is refused. Without them nothing waits: a changed row stays as
// with the keys, and a reference to a row the deletion removes, before the loop reaches it or
// after, goes in and is told once the deletion has committed.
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
                                                {},
                                                {},
                                                {}},
                                     MidwayCase{"ChildOfAnItemTheLoopReachesLate",
                                                Keys::None,
                                                ChildOf8,
                                                Item(8),
                                                {Outcome::Committed},
                                                false,
                                                {},
                                                {},
                                                {30},
                                                {},
                                                {30},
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
                                                {},
                                                {},
                                                {}},
                                     MidwayCase{"ChildOfAnItemAlreadyDeleted",
                                                Keys::None,
                                                ChildOf2,
                                                Item(2),
                                                {Outcome::Committed},
                                                false,
                                                {},
                                                {},
                                                {30},
                                                {},
                                                {30},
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
                                                {},
                                                {},
                                                {}},
                                     MidwayCase{"ItemOfASelectedTransfer",
                                                Keys::None,
                                                ItemOfTransfer1,
                                                Transfer1,
                                                {Outcome::Committed},
                                                false,
                                                {},
                                                {},
                                                {30},
                                                {},
                                                {30},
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
                                                {1000},
                                                {},
                                                {}},
                                     MidwayCase{"PaySumOfASelectedItem",
                                                Keys::None,
                                                PaySumOf8,
                                                Item(8),
                                                {Outcome::Committed},
                                                false,
                                                {},
                                                {},
                                                {},
                                                {1000},
                                                {},
                                                {1000}},
                                     MidwayCase{"SelectedItemMovedOutOfTheRange",
                                                Keys::Host,
                                                Item8Moved,
                                                Item(8),
                                                {Outcome::Committed},
                                                false,
                                                {8},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {}},
                                     MidwayCase{"SelectedItemMovedOutOfTheRange",
                                                Keys::None,
                                                Item8Moved,
                                                Item(8),
                                                {Outcome::Committed},
                                                false,
                                                {8},
                                                {},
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

class ConcurrentPurgeBeside : public ConcurrentPurge,
                              public testing::WithParamInterface<std::tuple<Keys, Reach>> {
protected:
    void SetUp() override { Create(HostKeys(), std::get<Reach>(GetParam())); }
    static Keys HostKeys() { return std::get<Keys>(GetParam()); }

    // The deletion, which must end while `holder` still holds what it changed.
    RangePurge::Deletion PurgeWithoutWaiting(const QProcess& holder) {
        const RangePurge::Deletion done = StartPurge().get();
        EXPECT_EQ(holder.state(), QProcess::Running) << "the deletion waited for the holder";
        return done;
    }
};

// The other client has added a child of item 8 and not committed it yet. With the host's keys
// the engine meets the child at once and the loop keeps item 8; without them the deletion's
// snapshot does not see it, item 8 goes, and a child committed before the deletion ends is told.
TEST_P(ConcurrentPurgeBeside, AnUncommittedChildKeepsItsParentOrIsTold) {
    OtherClient other(database);
    other.connection.Execute(ChildOf8);
    auto gate = Gate(QStringLiteral("REMITTANCE"), 1);
    auto deletion = StartPurge();
    AwaitCount(QStringLiteral("select count(*) as n from MON$STATEMENTS s join MON$ATTACHMENTS a "
                              "on a.MON$ATTACHMENT_ID = s.MON$ATTACHMENT_ID where s.MON$STATE = 1 "
                              "and s.MON$SQL_TEXT containing 'REMITTANCE where current of' and "
                              "a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
               1, "the deletion never reached the transfers");
    other.connection.Transaction.Commit();
    gate->Open();
    const RangePurge::Deletion done = deletion.get();

    ASSERT_TRUE(done.Deleted);
    EXPECT_EQ(done.Remaining, CountsNow());
    if (HostKeys() == Keys::Host) {
        EXPECT_EQ(Orphans(), 0);
        EXPECT_EQ(RowsNow(), Expected({8}, {}, {{30}, {}, {}}));
        EXPECT_EQ(*done.Deleted, (RangePurge::Counts{8, 3}));
        EXPECT_EQ(done.Kept, (RangePurge::Counts{1, 0}));
        EXPECT_FALSE(done.Orphans.Any());
    } else {
        EXPECT_EQ(Orphans(), 1);
        EXPECT_EQ(RowsNow(), Expected({}, {}, {{30}, {}, {}}));
        EXPECT_EQ(*done.Deleted, (RangePurge::Counts{9, 3}));
        EXPECT_EQ(done.Kept, (RangePurge::Counts{0, 0}));
        EXPECT_EQ(done.Orphans.Items, 1);
        EXPECT_EQ(done.Orphans.FirstItems, QList<qint64>{30});
    }
}

// Another client changed a selected item before the deletion began and keeps its transaction
// open, as a clerk's program left open would: the item stays at once, with its payment sums, and
// the rest goes. One that committed its change with COMMIT RETAINING, as some programs keep
// their transactions, holds nothing: everything goes.
TEST_P(ConcurrentPurgeBeside, AnOpenTransactionKeepsOnlyItsItemAndARetainedOneNothing) {
    for (const bool retained : {false, true}) {
        Create(HostKeys(), std::get<Reach>(GetParam()),
               retained ? QStringLiteral("retained.fdb") : QStringLiteral("open.fdb"));
        QProcess holder;
        ASSERT_NO_FATAL_FAILURE(
            HoldRow(holder, database,
                    QStringLiteral("update RPO set MASS = MASS + 1 where ID "
                                   "= 8") +
                        (retained ? QStringLiteral(";\ncommit retain") : QString())));
        const RangePurge::Deletion done = PurgeWithoutWaiting(holder);
        holder.kill();
        holder.waitForFinished();
        const QList<qint64> kept = retained ? QList<qint64>{} : QList<qint64>{8};
        EXPECT_EQ(Orphans(), 0) << retained;
        EXPECT_EQ(RowsNow(), Expected(kept, {}, {})) << retained;
        EXPECT_EQ(done.Kept, (RangePurge::Counts{static_cast<int>(kept.size()), 0})) << retained;
        ASSERT_TRUE(done.Deleted);
        EXPECT_EQ(done.Deleted->Items, concurrent::RpoCount - kept.size()) << retained;
        EXPECT_FALSE(progress.Saw(WaitForOthersStep));
    }
}

// A client that saves new items of another period every moment of the deletion never waits
// for it: each insert and its commit go through while the deletion stands at its gate.
TEST_P(ConcurrentPurgeBeside, AnUnrelatedWriterNeverWaits) {
    auto gate = Gate();
    auto deletion = StartPurge();
    AwaitGate();
    OtherClient other(database);
    auto inserts = std::async(std::launch::async, [&] {
        for (int id = 100; id < 110; ++id) {
            other.connection.Execute(QStringLiteral("insert into RPO values (%1, '01.05.2013 "
                                                    "12:00', '10100061101000', 1, null, null)")
                                         .arg(id));
            other.connection.Transaction.Commit();
        }
    });
    // A writer that waited for the deletion would have ended only with its lock timeout, in an
    // error, the deletion still standing at its gate.
    inserts.get();
    EXPECT_EQ(deletion.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the deletion did not stand at the gate";
    gate->Open();
    const RangePurge::Deletion done = deletion.get();
    ASSERT_TRUE(done.Deleted);
    EXPECT_EQ(done.Kept, (RangePurge::Counts{0, 0}));
    EXPECT_EQ(firebird::QueryInteger(database, QStringLiteral("select count(*) from RPO where ID "
                                                              "between 100 and 109")),
              10);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ConcurrentPurgeBeside,
                         testing::Combine(testing::Values(Keys::Host, Keys::None),
                                          testing::ValuesIn(ServerReaches)),
                         [](const testing::TestParamInfo<std::tuple<Keys, Reach>>& info) {
                             return std::string(NameOf(std::get<Keys>(info.param))) + "_" +
                                    ReachName(std::get<Reach>(info.param));
                         });

} // namespace
