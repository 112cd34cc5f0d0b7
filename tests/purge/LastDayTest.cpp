// Rows stamped through the last day of the range and at the first moment after it, in
// databases of both dialects (a dialect-1 DATE carries a time of day, as a TIMESTAMP does):
// the counts and every form of the deletion take the whole last day and nothing of the next,
// with the embedded engine and through each test server.
#include "purge/PurgeStatements.h"
#include "purge/RangePurge.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/TestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace firebird;

const QDate First{2024, 2, 1};
// A leap day, so that the day after it is not a plain step of the day's number.
const QDate Last{2024, 2, 29};

// Items 1 to 3 fall on the last day, item 4 on the next; each has a payment sum 10 times its id.
const QString Items =
    QStringLiteral("insert into RPO values (1, '29.02.2024 00:00:00', 'B1', 1, null, null);\n"
                   "insert into RPO values (2, '29.02.2024 12:00:00', 'B2', 1, null, null);\n"
                   "insert into RPO values (3, '29.02.2024 23:59:59.999', 'B3', 1, null, null);\n"
                   "insert into RPO values (4, '01.03.2024 00:00:00', 'B4', 1, null, null);\n"
                   "insert into RPOPAYSUM_VALUES values (10, 1, 1, 1.00);\n"
                   "insert into RPOPAYSUM_VALUES values (20, 2, 1, 1.00);\n"
                   "insert into RPOPAYSUM_VALUES values (30, 3, 1, 1.00);\n"
                   "insert into RPOPAYSUM_VALUES values (40, 4, 1, 1.00);\n");
// Transfers as the items where a DATE holds a time; else one of the last day and one after it.
const QString TransfersWithTimes =
    QStringLiteral("insert into REMITTANCE values (1, '29.02.2024 00:00:00', 1.00, null);\n"
                   "insert into REMITTANCE values (2, '29.02.2024 12:00:00', 1.00, null);\n"
                   "insert into REMITTANCE values (3, '29.02.2024 23:59:59.999', 1.00, null);\n"
                   "insert into REMITTANCE values (4, '01.03.2024 00:00:00', 1.00, null);\n");
const QString TransfersByDay =
    QStringLiteral("insert into REMITTANCE values (1, '29.02.2024', 1.00, null);\n"
                   "insert into REMITTANCE values (4, '01.03.2024', 1.00, null);\n");

struct DayCase {
    Reach reach;
    Dialect dialect;
};

std::string CaseName(const DayCase& day) {
    return ReachName(day.reach) + (day.dialect == Dialect::One ? "_Dialect1" : "_Dialect3");
}

void PrintTo(const DayCase& day, std::ostream* out) {
    *out << CaseName(day);
}

struct NoProgress : WorkProgress {
    void SetStep(const QString&) override {}
    void SetProgress(qint64, qint64, const QString&) override {}
};

class LastDayTest : public testing::TestWithParam<DayCase> {
protected:
    void SetUp() override {
        savedStateHome = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        ASSERT_TRUE(UseServerOf(GetParam().reach));
        RangePurge::Prepare(connection, transaction, query);
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", savedStateHome); }

    bool WithTimes() const { return GetParam().dialect == Dialect::One; }

    // A database of the case's dialect and reach holding the rows above.
    DatabaseLogin Database(const QString& name) const {
        const QString path = dir.filePath(name);
        const QString script = HostSchema() + Items +
                               (WithTimes() ? TransfersWithTimes : TransfersByDay) +
                               QStringLiteral("commit;\n");
        if (!ThroughServer(GetParam().reach)) {
            CreateDatabase(path, script, GetParam().dialect);
            return {path, QStringLiteral("SYSDBA"), QString()};
        }
        return {CreateServerDatabase(path, script, GetParam().dialect), testserver::User(),
                testserver::Password()};
    }

    QList<qint64> ExpectedTransfersLeft() const { return {4}; }
    int ExpectedTransfers() const { return WithTimes() ? 3 : 1; }

    void ExpectOnlyTheNextDayLeft(const QString& database, const char* form) const {
        EXPECT_EQ(QueryIntegers(database, QStringLiteral("select ID from RPO order by ID")),
                  QList<qint64>{4})
            << form;
        EXPECT_EQ(
            QueryIntegers(database, QStringLiteral("select ID from RPOPAYSUM_VALUES order by ID")),
            QList<qint64>{40})
            << form;
        EXPECT_EQ(QueryIntegers(database, QStringLiteral("select ID from REMITTANCE order by ID")),
                  ExpectedTransfersLeft())
            << form;
    }

    QTemporaryDir dir;
    QByteArray savedStateHome;
    TIBDatabase connection{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
};

TEST_P(LastDayTest, TheProgramCountsAndDeletesTheWholeLastDayAndNothingAfter) {
    const DatabaseLogin login = Database(QStringLiteral("program.fdb"));
    RangePurge purge(connection, transaction, query, login);
    RunCancellation cancellation;
    NoProgress progress;
    RangePurge::PartialCounts counted;
    ASSERT_TRUE(purge.CountSelectedRecords(First, Last, cancellation, progress, counted));
    EXPECT_EQ(counted.Items, 3);
    EXPECT_EQ(counted.Transfers, ExpectedTransfers());

    const RangePurge::Deletion deletion =
        purge.DeleteSelectedRecords(First, Last, {3, ExpectedTransfers()}, cancellation, progress);
    ASSERT_TRUE(deletion.Deleted);
    EXPECT_EQ(*deletion.Deleted, (RangePurge::Counts{3, ExpectedTransfers()}));
    EXPECT_EQ(deletion.Remaining, (RangePurge::Counts{0, 0}));
    ExpectOnlyTheNextDayLeft(login.File, "the program's");
}

// Both forms the statements take, whichever a server would be given.
TEST_P(LastDayTest, EachFormOfTheStatementsTakesTheWholeLastDayAndNothingAfter) {
    for (const PurgeForm form : {PurgeForm::OneItemLoop, PurgeForm::SeparateDeletes}) {
        const char* name = form == PurgeForm::OneItemLoop ? "loop" : "separate deletes";
        const QString database =
            Database(QString::fromLatin1(name).replace(' ', '-') + QStringLiteral(".fdb")).File;
        EXPECT_EQ(QueryInteger(database, RpoCountQuery(First, Last)), 3) << name;
        EXPECT_EQ(QueryInteger(database, RemittanceCountQuery(First, Last)), ExpectedTransfers())
            << name;
        QStringList deletes;
        for (const PurgeStatement& statement : PurgeStatements(First, Last, form))
            deletes << statement.Text;
        RunScript(database, QStringLiteral("set term ^ ;\n") + deletes.join(QStringLiteral("^\n")) +
                                QStringLiteral("^\ncommit^\nset term ; ^\n"));
        ExpectOnlyTheNextDayLeft(database, name);
    }
}

const DayCase EveryCase[] = {
    {Reach::Embedded, Dialect::Three},        {Reach::Embedded, Dialect::One},
    {Reach::Firebird3Server, Dialect::Three}, {Reach::Firebird3Server, Dialect::One},
    {Reach::Firebird4Server, Dialect::Three}, {Reach::Firebird4Server, Dialect::One}};

INSTANTIATE_TEST_SUITE_P(Days, LastDayTest, testing::ValuesIn(EveryCase),
                         [](const testing::TestParamInfo<DayCase>& info) {
                             return CaseName(info.param);
                         });

} // namespace
