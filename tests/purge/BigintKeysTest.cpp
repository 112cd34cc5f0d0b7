// Host tables whose keys are BIGINT, with ids past 2^32, as newer schemas declare them: the
// program's counts and deletion, embedded and through each test server, count and leave what
// the NOT IN statements count and leave, and the deletion's progress is read on the way.
#include "purge/PurgeStatements.h"
#include "purge/RangePurge.h"
#include "tests/platform/ibx/DeletionGate.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

using namespace firebird;

// 2^32 is 4,294,967,296, so item 160 becomes 5,000,000,160, which cut to 32 bits would read
// 705,032,864 and match no moved row.
constexpr qint64 Offset = 5'000'000'000;

// The tricky rows in tables keyed by BIGINT, every id and reference moved past 2^32.
QString BigintTricky() {
    QString script = FixtureScript(QStringLiteral("tricky"));
    // The script text is changed before it runs, so the tables are created with wide keys. Only
    // these whole column names followed by one space and "integer" match; other integer columns
    // keep their type.
    script.replace(QRegularExpression(QStringLiteral("\\b(ID|PARENT_ID|REMITTANCE_ID|RPOID) "
                                                     "integer\\b")),
                   QStringLiteral("\\1 bigint"));
    // The foreign keys go first because the ids move one table at a time, leaving references
    // briefly without their rows. A NULL reference plus the offset stays NULL. Adding the keys
    // again makes the server check that each moved reference finds its row. The offset is filled
    // into this added part alone, not into the fixture's text.
    return script + QStringLiteral(R"(
alter table RPOPAYSUM_VALUES drop constraint FK_RPOPAYSUM_VALUES_RPO;
alter table RPO drop constraint FK_RPO_PARENT;
alter table RPO drop constraint FK_RPO_REMITTANCE;
commit;
update RPOPAYSUM_VALUES set ID = ID + %1, RPOID = RPOID + %1;
update RPO set ID = ID + %1, PARENT_ID = PARENT_ID + %1, REMITTANCE_ID = REMITTANCE_ID + %1;
update REMITTANCE set ID = ID + %1;
commit;
alter table RPO add constraint FK_RPO_PARENT foreign key (PARENT_ID) references RPO (ID);
alter table RPO add constraint FK_RPO_REMITTANCE foreign key (REMITTANCE_ID)
    references REMITTANCE (ID);
alter table RPOPAYSUM_VALUES add constraint FK_RPOPAYSUM_VALUES_RPO foreign key (RPOID)
    references RPO (ID);
commit;
)")
                        .arg(Offset);
}

QList<qint64> Moved(const QList<qint64>& ids) {
    QList<qint64> moved;
    std::transform(ids.begin(), ids.end(), std::back_inserter(moved),
                   [](qint64 id) { return id + Offset; });
    return moved;
}

// The NOT IN form, word for word.
QString NotIn(const QString& statement) {
    // The upper bound is exclusive, so 31 January is the last day taken. The inner "is not NULL"
    // matters: with one NULL in the list, NOT IN is true for no row and nothing would be selected.
    const QString dates = QStringLiteral("(%1 >= '01.01.2013') AND %1 < '01.02.2013' AND ID not "
                                         "in (select %2 from RPO where %2 is not NULL)");
    return QString(statement)
        .replace(QStringLiteral("ITEMS"),
                 dates.arg(QStringLiteral("DOCDATE"), QStringLiteral("PARENT_ID")))
        .replace(QStringLiteral("TRANSFERS"),
                 dates.arg(QStringLiteral("REMITTANCEDATE"), QStringLiteral("REMITTANCE_ID")));
}
const QString NotInItemCount = NotIn(QStringLiteral("select Count(ID) from RPO where ITEMS"));
const QString NotInTransferCount =
    NotIn(QStringLiteral("select Count(ID) from REMITTANCE where TRANSFERS"));
// Order matters. Payment sums go before the items they refer to, and their condition still finds
// those items because RPO is unchanged until then. Transfers go last, so one whose last item has
// just been deleted qualifies too.
const QString NotInDeletes =
    NotIn(QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID in (select ID from RPO where "
                         "ITEMS);\ndelete from RPO where ITEMS;\ndelete from REMITTANCE where "
                         "TRANSFERS;\ncommit;\n"));

// Equality compares the lists in order, so whoever fills them must sort by id.
struct Rows {
    QList<qint64> items, transfers, paySums;
    bool operator==(const Rows&) const = default;
};

void PrintTo(const Rows& rows, std::ostream* out) {
    *out << "items " << testing::PrintToString(rows.items) << ", transfers "
         << testing::PrintToString(rows.transfers) << ", payment sums "
         << testing::PrintToString(rows.paySums);
}

Rows RowsOf(const QString& database) {
    return {QueryIntegers(database, QStringLiteral("select ID from RPO order by ID")),
            QueryIntegers(database, QStringLiteral("select ID from REMITTANCE order by ID")),
            QueryIntegers(database, QStringLiteral("select ID from RPOPAYSUM_VALUES order by ID"))};
}

// What the deletion tells, from the threads it tells it on.
class ProgressRecord : public WorkProgress {
public:
    void SetStep(const QString& step) override {
        const std::lock_guard lock(guard);
        steps.append(step);
    }
    void SetProgress(qint64 done, qint64 total, const QString& /*line*/) override {
        const std::lock_guard lock(guard);
        // Both numbers change under one lock, so a reader never pairs a new count with an old
        // total.
        progress = {done, total};
    }
    std::pair<qint64, qint64> Progress() const {
        const std::lock_guard lock(guard);
        return progress;
    }
    QStringList Steps() const {
        const std::lock_guard lock(guard);
        return steps;
    }

private:
    mutable std::mutex guard;
    QStringList steps;
    // Starts as 0 of 0, so polling before the first report simply goes on waiting.
    std::pair<qint64, qint64> progress;
};

class BigintKeysTest : public testing::TestWithParam<Reach> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(UseServerOf(GetParam()));
        if (ThroughServer(GetParam())) {
            // The name the server helper returns, not the folder path, is what both the purge and
            // the checks use from here on.
            login = {CreateServerDatabase(folder.filePath("ours.fdb"), BigintTricky()),
                     testserver::User(), testserver::Password()};
            notIn = CreateServerDatabase(folder.filePath("not-in.fdb"), BigintTricky());
        } else {
            login.File = folder.filePath("ours.fdb");
            notIn = folder.filePath("not-in.fdb");
            CreateDatabase(login.File, BigintTricky());
            CreateDatabase(notIn, BigintTricky());
        }
        // Must come before the test body builds its RangePurge on these three objects.
        RangePurge::Prepare(database, transaction, query);
    }

    // Members are destroyed in reverse order: query, transaction and database go before the folder
    // that holds the files.
    QTemporaryDir folder;
    DatabaseLogin login{QString(), QStringLiteral("SYSDBA"), QString()};
    QString notIn;
    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
};

TEST_P(BigintKeysTest, CountsDeletesAndLeavesWhatTheNotInStatementsDo) {
    using namespace tricky;
    RangePurge purge(database, transaction, query, login);
    RunCancellation counting;
    ProgressRecord countProgress;
    RangePurge::PartialCounts counted;
    ASSERT_TRUE(purge.CountSelectedRecords(MainFirst, MainLast, counting, countProgress, counted));
    EXPECT_EQ(counted.Items, QueryInteger(notIn, NotInItemCount));
    EXPECT_EQ(counted.Transfers, QueryInteger(notIn, NotInTransferCount));
    // The fixture's fixed counts also hold here, since moving ids changes no dates or links; two
    // equally wrong answers would not pass.
    EXPECT_EQ(counted.Items, MainRpoCount);
    EXPECT_EQ(counted.Transfers, MainRemittanceCount);

    // The loop waits at item 160, the ninth of the range, with the eight before it gone.
    std::optional<DeletionGate> gate;
    gate.emplace(login.File, QStringLiteral("RPO"), 160 + Offset, login.Login, login.Password);
    const qint64 expected = MainRpoCount + MainRemittanceCount;
    RunCancellation deleting;
    ProgressRecord progress;
    auto deletion = std::async(std::launch::async, [&] {
        return purge.DeleteSelectedRecords(MainFirst, MainLast, {MainRpoCount, MainRemittanceCount},
                                           deleting, progress);
    });
    QElapsedTimer timer;
    timer.start();
    // The closed gate keeps the count from passing 8, so the loop ends there or after two minutes.
    while (progress.Progress().first < 8 && timer.elapsed() < 120'000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Not an ASSERT: returning here would destroy the future first, which waits for a deletion
    // still held at the closed gate.
    EXPECT_EQ(progress.Progress(), std::make_pair(qint64{8}, expected))
        << "no reading of the deletion's progress";
    gate->Open();
    const RangePurge::Deletion done = deletion.get();
    ASSERT_TRUE(done.Remaining);
    const RangePurge::Counts left = *done.Remaining;
    // The gate was opened on this same file, so it is released before RowsOf reads it.
    gate.reset();
    EXPECT_TRUE(progress.Steps().contains(QStringLiteral("Удаление РПО…")))
        << progress.Steps().join(QStringLiteral(", "));

    RunScript(notIn, NotInDeletes);
    // These need not be zero: a parent whose last child was deleted now meets the condition
    // itself, and both sides must count it.
    EXPECT_EQ(left.Items, QueryInteger(notIn, NotInItemCount));
    EXPECT_EQ(left.Transfers, QueryInteger(notIn, NotInTransferCount));
    const Rows survivors = RowsOf(notIn);
    // The reference database is checked against the known survivors first, so the next comparison
    // rests on a proven result.
    EXPECT_EQ(survivors, (Rows{Moved(MainSurvivingRpo), Moved(MainSurvivingRemittance),
                               Moved(MainSurvivingPaySums)}));
    EXPECT_EQ(RowsOf(login.File), survivors);
}

INSTANTIATE_TEST_SUITE_P(Reaches, BigintKeysTest, testing::ValuesIn(EveryReach), ReachCaseName);

} // namespace
