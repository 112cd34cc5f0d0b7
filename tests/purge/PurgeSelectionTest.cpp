// The statements on a real database: the fixture's rows against each selection rule, and the
// NOT EXISTS form, in each form of the deletes, against the NOT IN form it replaced, which
// must select exactly the same rows.
#include "purge/PurgeStatements.h"
#include "tests/support/FirebirdFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The NOT IN form, word for word but for its last day, which ends where the next day begins;
// %1 is the first day, %2 the day after the last.
constexpr const char* NotInRpoCount =
    "select Count(ID) as idc from RPO where (DOCDATE >= '%1') AND DOCDATE < '%2' AND ID not in "
    "(select PARENT_ID from RPO where PARENT_ID is not NULL)";
// NULLs are kept out of the list on purpose: with a single NULL in it, NOT IN is never true and
// the statement would select nothing. NOT EXISTS needs no such filter.
constexpr const char* NotInRemittanceCount =
    "select Count(ID) as idc1 from REMITTANCE where (REMITTANCEDATE >= '%1') AND REMITTANCEDATE "
    "< '%2' AND ID not in (select REMITTANCE_ID from RPO where REMITTANCE_ID is not NULL)";
// The order matters. Payment sums go first, as their subquery finds the items through RPO and
// would find none once these are gone. Transfers go last, because deleting items can free
// transfers those items referred to: for January 2013 three transfers are counted beforehand, yet
// four are deleted.
constexpr const char* NotInDeletes[] = {
    "delete from RPOPAYSUM_VALUES where RPOID in (select ID from RPO where (DOCDATE >= '%1') AND "
    "DOCDATE < '%2' AND ID not in (select PARENT_ID from RPO where PARENT_ID is not NULL))",
    "delete from RPO where (DOCDATE >= '%1') AND DOCDATE < '%2' AND ID not in (select PARENT_ID "
    "from RPO where PARENT_ID is not NULL)",
    "delete from REMITTANCE where (REMITTANCEDATE >= '%1') AND REMITTANCEDATE < '%2' AND ID not "
    "in (select REMITTANCE_ID from RPO where REMITTANCE_ID is not NULL)"};

// Written here without DateText, so that a fault of it cannot hide in both forms at once.
QString WithDates(const char* statement, const QDate& first, const QDate& last) {
    // Zero-padded day, month and year: 5 March 2013 becomes 05.03.2013.
    const auto text = [](const QDate& date) {
        return QString::asprintf("%02d.%02d.%04d", date.day(), date.month(), date.year());
    };
    // The upper bound is exclusive, so it is the day after: a range ending on 31 January 2013 gets
    // 01.02.2013, and an item stamped at any time on the 31st is still inside.
    return QString::fromLatin1(statement).arg(text(first), text(last.addDays(1)));
}

// The three deletes in order, in one transaction that the script commits. A block holds
// semicolons of its own, so the statements end with a terminator none of them contains.
QString DeletionScript(const QStringList& deletes) {
    // join puts the terminator only between the deletes. The literal after it ends the last one,
    // commits, and gives the semicolon back its role.
    return QStringLiteral("set term ^ ;\n") + deletes.join(QStringLiteral("^\n")) +
           QStringLiteral("^\ncommit^\nset term ; ^\n");
}

QString NotInDeletionScript(const QDate& first, const QDate& last) {
    QStringList deletes;
    for (const char* statement : NotInDeletes)
        deletes << WithDates(statement, first, last);
    return DeletionScript(deletes);
}

// Takes only the text of each statement and keeps their order, on which the result depends.
QString ScriptOf(const std::vector<PurgeStatement>& statements) {
    QStringList deletes;
    for (const PurgeStatement& statement : statements)
        deletes << statement.Text;
    return DeletionScript(deletes);
}

// The form the program runs on the tests' Firebird 3 unless told otherwise.
QString OurDeletionScript(const QDate& first, const QDate& last,
                          PurgeForm form = PurgeForm::OneItemLoop) {
    return ScriptOf(PurgeStatements(first, last, form));
}

// `name` marks the form in failure messages; `file` is the name of its own copy of the database,
// so that the two forms never work on the same rows.
struct OurForm {
    const char* name;
    const char* file;
    PurgeForm form;
};

constexpr OurForm OurForms[] = {
    {"NOT EXISTS, one item loop", "item-loop.fdb", PurgeForm::OneItemLoop},
    {"NOT EXISTS, separate deletes", "separate.fdb", PurgeForm::SeparateDeletes}};

// The ids left after a deletion, in their original order, so they compare directly with a sorted
// query. Each id must be found exactly once: an unknown id, or one listed twice, removes nothing
// the second time and fails the test instead of passing unnoticed.
QList<qint64> Without(QList<qint64> all, const QList<qint64>& removed) {
    for (const qint64 id : removed)
        EXPECT_EQ(all.removeAll(id), 1) << "id " << id << " is not in the fixture";
    return all;
}

// The ids of the three tables a deletion touches. RowsOf reads them in ascending order, so two
// states can be compared as plain lists.
struct Rows {
    QList<qint64> rpo;
    QList<qint64> remittance;
    QList<qint64> paySums;
};

Rows RowsOf(const QString& database) {
    return {
        firebird::QueryIntegers(database, QStringLiteral("select ID from RPO order by ID")),
        firebird::QueryIntegers(database, QStringLiteral("select ID from REMITTANCE order by ID")),
        firebird::QueryIntegers(database,
                                QStringLiteral("select ID from RPOPAYSUM_VALUES order by ID"))};
}

void ExpectRows(const Rows& actual, const Rows& expected, const char* what) {
    EXPECT_EQ(actual.rpo, expected.rpo) << what << ": items";
    EXPECT_EQ(actual.remittance, expected.remittance) << what << ": transfers";
    EXPECT_EQ(actual.paySums, expected.paySums) << what << ": payment sums";
}

// A range with what it selects and what it removes. The counts are those before the deletion, the
// lists what is gone after all three deletes. Items agree in both, but more transfers may go than
// were counted, as an item's deletion can free its transfer: over every year 5 are counted and 8
// removed.
struct RangeCase {
    const char* name;
    QDate first;
    QDate last;
    int rpoCount;
    int remittanceCount;
    QList<qint64> removedRpo;
    QList<qint64> removedRemittance;
    QList<qint64> removedPaySums;
};

void PrintTo(const RangeCase& range, std::ostream* out) {
    *out << range.name;
}

// Builds the fixture database once per test and leaves it unchanged; a test that deletes does so
// on a copy.
class PurgeSelectionTest : public testing::TestWithParam<RangeCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        firebird::CreateDatabase(fixture, firebird::FixtureScript(QStringLiteral("tricky")));
    }

    QString Copy(const QString& name) const {
        QString path = directory.filePath(name);
        firebird::CopyDatabase(fixture, path);
        return path;
    }

    // Worked out from the fixture's published ids and the case's lists, not from either form of
    // the statements, so an error common to both forms still shows.
    Rows ExpectedSurvivors() const {
        const RangeCase& range = GetParam();
        return {Without(firebird::tricky::AllRpo, range.removedRpo),
                Without(firebird::tricky::AllRemittance, range.removedRemittance),
                Without(firebird::tricky::AllPaySums, range.removedPaySums)};
    }

    QTemporaryDir directory;
    // Initialised from `directory`, which therefore has to be declared before it.
    const QString fixture = directory.filePath(QStringLiteral("tricky.fdb"));
};

// Each form is compared with the case's own figure and not just with the other form, so the two
// cannot agree on a wrong number.
TEST_P(PurgeSelectionTest, CountsAgreeWithTheNotInFormAndTheFixture) {
    const RangeCase& range = GetParam();
    EXPECT_EQ(firebird::QueryInteger(fixture, RpoCountQuery(range.first, range.last)),
              range.rpoCount);
    EXPECT_EQ(firebird::QueryInteger(fixture, WithDates(NotInRpoCount, range.first, range.last)),
              range.rpoCount);
    EXPECT_EQ(firebird::QueryInteger(fixture, RemittanceCountQuery(range.first, range.last)),
              range.remittanceCount);
    EXPECT_EQ(
        firebird::QueryInteger(fixture, WithDates(NotInRemittanceCount, range.first, range.last)),
        range.remittanceCount);
}

TEST_P(PurgeSelectionTest, DeletesLeaveTheSameSurvivorsAsTheNotInForm) {
    const RangeCase& range = GetParam();
    const QString notIn = Copy(QStringLiteral("not-in.fdb"));
    firebird::RunScript(notIn, NotInDeletionScript(range.first, range.last));
    const Rows expected = ExpectedSurvivors();
    // The NOT IN form is checked first: if it fails, the case's expectation is in doubt rather
    // than the forms below.
    ExpectRows(RowsOf(notIn), expected, "NOT IN");

    // Each form starts from a fresh copy, since a deletion leaves nothing for the next one to
    // prove itself on.
    for (const OurForm& form : OurForms) {
        const QString ours = Copy(QString::fromLatin1(form.file));
        firebird::RunScript(ours, OurDeletionScript(range.first, range.last, form.form));
        ExpectRows(RowsOf(ours), expected, form.name);
    }
}

// The deletion removes the counted items and no more: an item whose only child goes earlier in
// the same statement is still a parent for that statement.
TEST_P(PurgeSelectionTest, DeletesAsManyItemsAsCounted) {
    const RangeCase& range = GetParam();
    const QString database = Copy(QStringLiteral("counted.fdb"));
    // Has to be taken before the deletion, after which the same query no longer describes what was
    // deleted.
    const qint64 counted = firebird::QueryInteger(database, RpoCountQuery(range.first, range.last));

    firebird::RunScript(database, OurDeletionScript(range.first, range.last));

    const qint64 left =
        firebird::QueryInteger(database, QStringLiteral("select count(*) from RPO"));
    // Rows gone against rows counted: for January 2013 the table must be exactly 10 items shorter.
    EXPECT_EQ(firebird::tricky::AllRpo.size() - left, counted);
}

// The reversed range needs no special handling: from 31 January and before 2 January 2013 no date
// satisfies both bounds. Over every year some items still stay, because a parent is kept even when
// its children go in the same run. The names become parts of test names, so they hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    TrickyFixture, PurgeSelectionTest,
    testing::Values(
        RangeCase{"January2013",
                  {2013, 1, 1},
                  {2013, 1, 31},
                  10,
                  3,
                  {112, 121, 140, 142, 143, 150, 151, 153, 160, 171},
                  {1, 3, 4, 5},
                  {1001, 1002, 1003, 1005, 1006, 1007, 1008, 1010, 1011}},
        RangeCase{"LastDayWhole", {2013, 1, 31}, {2013, 1, 31}, 2, 1, {142, 143}, {5}, {1005}},
        RangeCase{"FirstDay", {2013, 1, 1}, {2013, 1, 1}, 1, 1, {140}, {4}, {1001, 1002}},
        RangeCase{"DayWhoseItemHasATime",
                  {2013, 1, 15},
                  {2013, 1, 15},
                  1,
                  1,
                  {150},
                  {1},
                  {1006, 1007, 1008}},
        RangeCase{"NothingInRange", {2014, 6, 1}, {2014, 6, 30}, 0, 0, {}, {}, {}},
        RangeCase{"Reversed", {2013, 1, 31}, {2013, 1, 1}, 0, 0, {}, {}, {}},
        RangeCase{"EveryYear",
                  {2000, 1, 1},
                  {2030, 12, 31},
                  15,
                  5,
                  {112, 121, 131, 140, 141, 142, 143, 144, 150, 151, 152, 153, 154, 160, 171},
                  {1, 2, 3, 4, 5, 6, 7, 9},
                  {1001, 1002, 1003, 1005, 1006, 1007, 1008, 1009, 1010, 1011}}),
    [](const testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// The figures FirebirdFixture.h gives the window tests must be what the database does.
TEST(TrickyFixtureTest, MainRangeCountsAndSurvivorsAreTheOnesPublished) {
    const QTemporaryDir directory;
    const QString database = directory.filePath(QStringLiteral("tricky.fdb"));
    firebird::CreateDatabase(database, firebird::FixtureScript(QStringLiteral("tricky")));
    using namespace firebird::tricky;

    // Checks the starting state as well, so a change in the fixture's script shows here and is not
    // taken for a fault of the deletion.
    ExpectRows(RowsOf(database), {AllRpo, AllRemittance, AllPaySums}, "before");
    EXPECT_EQ(firebird::QueryInteger(database, RpoCountQuery(MainFirst, MainLast)), MainRpoCount);
    EXPECT_EQ(firebird::QueryInteger(database, RemittanceCountQuery(MainFirst, MainLast)),
              MainRemittanceCount);

    // The counts above must come first, as this removes the rows they are about.
    firebird::RunScript(database, OurDeletionScript(MainFirst, MainLast));

    // The survivors are compared in all three tables, so a payment sum left behind by a deleted
    // item would be noticed as well as a missing row.
    ExpectRows(RowsOf(database), {MainSurvivingRpo, MainSurvivingRemittance, MainSurvivingPaySums},
               "after");
}

} // namespace
