/*
 * Pins down, character for character, the SQL that counts and deletes the records of a date range,
 * without running any of it on a database. The date literal comes first, then the conditions,
 * counts and single deletes built from it, driven by a table that pairs a builder function with
 * its two dates and the expected text. After that the two forms of the whole deletion are checked
 * for the order of their statements, the tables each one clears and whether it reports figures.
 * The last part fixes which server version is given which form.
 */
#include "purge/PurgeStatements.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// A date and its literal, kept in ASCII and compared as a QString.
struct DateTextCase {
    QDate date;
    const char* expected;
};

void PrintTo(const DateTextCase& text, std::ostream* out) {
    *out << text.expected;
}

class DateTextTest : public testing::TestWithParam<DateTextCase> {};

TEST_P(DateTextTest, WritesTwoDigitDayAndMonthAndFourDigitYear) {
    EXPECT_EQ(DateText(GetParam().date), QString::fromLatin1(GetParam().expected));
}

// The cases cover padding of day and month, a leap day and both ends of a year. For 5 March 2013
// and 12 October 2024 day and month could be swapped and still form a valid date, so only the
// exact text reveals such a mistake.
INSTANTIATE_TEST_SUITE_P(Dates, DateTextTest,
                         testing::Values(DateTextCase{{2013, 3, 5}, "05.03.2013"},
                                         DateTextCase{{1999, 9, 9}, "09.09.1999"},
                                         DateTextCase{{2000, 1, 1}, "01.01.2000"},
                                         DateTextCase{{2000, 2, 29}, "29.02.2000"},
                                         DateTextCase{{2013, 12, 31}, "31.12.2013"},
                                         DateTextCase{{2024, 10, 12}, "12.10.2024"}));

// The server reads the literal as day, month, year in ASCII digits whatever the user's locale.
TEST(DateTextLocaleTest, IgnoresTheDefaultLocale) {
    // A default-constructed QLocale is the current default. It is kept because setDefault acts on
    // the whole process and would otherwise change the tests that run later.
    const QLocale previous;
    // Arabic is the telling case: Qt's formatting for it can use digits other than ASCII ones.
    for (const QLocale::Language language : {QLocale::Arabic, QLocale::Russian, QLocale::English}) {
        QLocale::setDefault(QLocale(language));
        // An EXPECT and not an ASSERT, so that a failure does not leave the test before the
        // default locale is restored.
        EXPECT_EQ(DateText(QDate(2013, 1, 5)), QStringLiteral("05.01.2013"))
            << QLocale::languageToString(language).toStdString();
    }
    QLocale::setDefault(previous);
}

// Conditions, counts and deletes all take a first and a last day and return text, so a plain
// function pointer lets one table and one test serve them all.
struct StatementCase {
    const char* name;
    QString (*build)(const QDate& first, const QDate& last);
    QDate first;
    QDate last;
    const char* expected;
};

void PrintTo(const StatementCase& statement, std::ostream* out) {
    *out << statement.name;
}

// Gives one statement of the list the signature StatementCase needs. The text is copied out before
// the temporary vector goes, and `at` throws if the list is shorter than expected, where an index
// would read past its end.
QString Delete1BySubquery(const QDate& first, const QDate& last) {
    return PurgeStatements(first, last, PurgeForm::SeparateDeletes).at(0).Text;
}
QString Delete2(const QDate& first, const QDate& last) {
    return PurgeStatements(first, last, PurgeForm::SeparateDeletes).at(1).Text;
}
QString Delete3(const QDate& first, const QDate& last) {
    return PurgeStatements(first, last, PurgeForm::SeparateDeletes).at(2).Text;
}

class StatementTextTest : public testing::TestWithParam<StatementCase> {};

TEST_P(StatementTextTest, IsExactlyTheStatementText) {
    const StatementCase& statement = GetParam();
    // The full text is compared, so even a changed space or bracket fails.
    EXPECT_EQ(statement.build(statement.first, statement.last),
              QString::fromLatin1(statement.expected));
}

const QDate January1{2013, 1, 1};
const QDate January31{2013, 1, 31};

// The upper bound is always a strict comparison with the following day. For the single day 5 March
// 2013 that gives from the 5th and before the 6th. The reversed range from 10 to 9 March gets the
// 10th as both bounds, which no date can satisfy, so it selects nothing without a check of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Statements, StatementTextTest,
    testing::Values(
        StatementCase{"RpoCondition", RpoRangeCondition, January1, January31,
                      "(DOCDATE >= '01.01.2013') AND DOCDATE < '01.02.2013' AND NOT EXISTS "
                      "(select 1 from RPO c where c.PARENT_ID = RPO.ID)"},
        StatementCase{"RemittanceCondition", RemittanceRangeCondition, January1, January31,
                      "(REMITTANCEDATE >= '01.01.2013') AND REMITTANCEDATE < '01.02.2013' AND "
                      "NOT EXISTS (select 1 from RPO r where r.REMITTANCE_ID = REMITTANCE.ID)"},
        // The day after the last one bounds the range, across a year's end and a leap day;
        // the last day a date can hold has none after it.
        StatementCase{"RemittanceConditionToTheYearsEnd",
                      RemittanceRangeCondition,
                      {2013, 12, 1},
                      {2013, 12, 31},
                      "(REMITTANCEDATE >= '01.12.2013') AND REMITTANCEDATE < '01.01.2014' AND "
                      "NOT EXISTS (select 1 from RPO r where r.REMITTANCE_ID = REMITTANCE.ID)"},
        StatementCase{"RpoConditionToALeapDay",
                      RpoRangeCondition,
                      {2024, 2, 1},
                      {2024, 2, 28},
                      "(DOCDATE >= '01.02.2024') AND DOCDATE < '29.02.2024' AND NOT EXISTS "
                      "(select 1 from RPO c where c.PARENT_ID = RPO.ID)"},
        StatementCase{"RpoConditionToTheLastDayADateHolds",
                      RpoRangeCondition,
                      {9999, 12, 1},
                      {9999, 12, 31},
                      "(DOCDATE >= '01.12.9999') AND NOT EXISTS (select 1 from RPO c where "
                      "c.PARENT_ID = RPO.ID)"},
        StatementCase{"RpoCount", RpoCountQuery, January1, January31,
                      "select Count(ID) as idc from RPO where (DOCDATE >= '01.01.2013') AND "
                      "DOCDATE < '01.02.2013' AND NOT EXISTS (select 1 from RPO c where "
                      "c.PARENT_ID = RPO.ID)"},
        StatementCase{"RemittanceCount", RemittanceCountQuery, January1, January31,
                      "select Count(ID) as idc1 from REMITTANCE where (REMITTANCEDATE >= "
                      "'01.01.2013') AND REMITTANCEDATE < '01.02.2013' AND NOT EXISTS (select 1 "
                      "from RPO r where r.REMITTANCE_ID = REMITTANCE.ID)"},
        StatementCase{"Delete1BySubquery", Delete1BySubquery, January1, January31,
                      "delete from RPOPAYSUM_VALUES where RPOID in (select ID from RPO where "
                      "(DOCDATE >= '01.01.2013') AND DOCDATE < '01.02.2013' AND NOT EXISTS "
                      "(select 1 from RPO c where c.PARENT_ID = RPO.ID))"},
        StatementCase{"Delete2", Delete2, January1, January31,
                      "delete from RPO where (DOCDATE >= '01.01.2013') AND DOCDATE < "
                      "'01.02.2013' AND NOT EXISTS (select 1 from RPO c where c.PARENT_ID = "
                      "RPO.ID)"},
        StatementCase{"Delete3", Delete3, January1, January31,
                      "delete from REMITTANCE where (REMITTANCEDATE >= '01.01.2013') AND "
                      "REMITTANCEDATE < '01.02.2013' AND NOT EXISTS (select 1 from RPO r where "
                      "r.REMITTANCE_ID = REMITTANCE.ID)"},
        StatementCase{"Delete2OfOneDay",
                      Delete2,
                      {2013, 3, 5},
                      {2013, 3, 5},
                      "delete from RPO where (DOCDATE >= '05.03.2013') AND DOCDATE < "
                      "'06.03.2013' AND NOT EXISTS (select 1 from RPO c where c.PARENT_ID = "
                      "RPO.ID)"},
        StatementCase{"Delete3OfAReversedRange",
                      Delete3,
                      {2013, 3, 10},
                      {2013, 3, 9},
                      "delete from REMITTANCE where (REMITTANCEDATE >= '10.03.2013') AND "
                      "REMITTANCEDATE < '10.03.2013' AND NOT EXISTS (select 1 from RPO r where "
                      "r.REMITTANCE_ID = REMITTANCE.ID)"}),
    [](const testing::TestParamInfo<StatementCase>& info) { return info.param.name; });

// Leaves only the wording, so a whole list can be compared at once; Tables and Reports are checked
// separately.
QStringList Texts(const std::vector<PurgeStatement>& statements) {
    QStringList texts;
    for (const PurgeStatement& statement : statements)
        texts << statement.Text;
    return texts;
}

TEST(PurgeStatementsTest, OneItemLoopDeletesEachItemAfterItsPaySumsThenTheTransfers) {
    const auto statements = PurgeStatements({2013, 3, 5}, {2013, 3, 5}, PurgeForm::OneItemLoop);
    // The head both blocks share, up to the loop's query: %1 is the variable for the row's key, %2
    // the column whose type it takes. The three counters start at 0, while LOWEST and HIGHEST stay
    // null until a row is deleted.
    const auto answer = [](const char* key, const char* column) {
        return QStringLiteral("execute block returns (DELETED integer, KEPT integer, SUMS "
                              "integer, LOWEST type of column %2, HIGHEST type of column %2) as "
                              "declare variable %1 type of column %2; declare variable GONE "
                              "integer; begin DELETED = 0; KEPT = 0; SUMS = 0; for ")
            .arg(QLatin1String(key), QLatin1String(column));
    };
    // The tail both blocks share. The counting follows the delete, so a row held by a foreign key
    // or a lock skips it, adds to KEPT and lets the loop go on. Say ids 7, 3 and 9 have 2, 1 and 1
    // payment sums and 3 is locked: DELETED is 2, KEPT 1, SUMS 3, LOWEST 7 and HIGHEST 9. The
    // suspend after the loop returns these as a single row.
    const auto tally = [](const char* key) {
        return QStringLiteral(" DELETED = DELETED + 1; SUMS = SUMS + GONE; if (LOWEST is null or "
                              "%1 < LOWEST) then LOWEST = %1; if (HIGHEST is null or %1 > "
                              "HIGHEST) then HIGHEST = %1; when gdscode foreign_key, gdscode "
                              "deadlock, gdscode lock_timeout, gdscode lock_conflict do KEPT = "
                              "KEPT + 1; end suspend; end")
            .arg(QLatin1String(key));
    };
    // An item's payment sums go before the item, since they refer to it by RPOID. GONE takes
    // ROW_COUNT right after that delete, because the next delete overwrites it. Both blocks reset
    // GONE for every row, so nothing is carried over from the row before; a transfer has no
    // payment sums, so there it stays 0.
    EXPECT_EQ(Texts(statements),
              QStringList({answer("ITEM_ID", "RPO.ID") +
                               QStringLiteral(
                                   "select ID from RPO where (DOCDATE >= '05.03.2013') AND "
                                   "DOCDATE < '06.03.2013' AND NOT EXISTS (select 1 from RPO c "
                                   "where c.PARENT_ID = RPO.ID) into :ITEM_ID as cursor ITEMS do "
                                   "begin GONE = 0; begin delete from RPOPAYSUM_VALUES where "
                                   "RPOID = :ITEM_ID; GONE = ROW_COUNT; delete from RPO where "
                                   "current of ITEMS; end") +
                               tally("ITEM_ID"),
                           answer("TRANSFER_ID", "REMITTANCE.ID") +
                               QStringLiteral("select ID from REMITTANCE where (REMITTANCEDATE "
                                              ">= '05.03.2013') AND REMITTANCEDATE < "
                                              "'06.03.2013' AND NOT EXISTS (select 1 from RPO r "
                                              "where r.REMITTANCE_ID = REMITTANCE.ID) into "
                                              ":TRANSFER_ID as cursor TRANSFERS do begin GONE = "
                                              "0; delete from REMITTANCE where current of "
                                              "TRANSFERS;") +
                               tally("TRANSFER_ID")}));
    // The lines below index the list, so a wrong size has to end the test here.
    ASSERT_EQ(statements.size(), 2U);
    // The first block clears two tables, listed in the order in which it deletes from them.
    EXPECT_EQ(statements[0].Tables,
              std::vector<PurgedTable>({PurgedTable::PaySums, PurgedTable::Items}));
    EXPECT_EQ(statements[1].Tables, std::vector<PurgedTable>({PurgedTable::Transfers}));
    // Both blocks return a row of figures, which is what sets them apart from the plain deletes of
    // the other form.
    EXPECT_TRUE(statements[0].Reports && statements[1].Reports);
}

TEST(PurgeStatementsTest, SeparateDeletesAreTheThreeDeletesInTheirOrder) {
    const auto statements = PurgeStatements(January1, January31, PurgeForm::SeparateDeletes);
    // The three helpers pick from the same function by position, so this shows that there are
    // these three and no more; their wording is checked by the statement cases above.
    EXPECT_EQ(Texts(statements),
              QStringList({Delete1BySubquery(January1, January31), Delete2(January1, January31),
                           Delete3(January1, January31)}));
    ASSERT_EQ(statements.size(), 3U);
    // Payment sums, then items, then transfers: the first delete finds its rows through the items,
    // and the last can take transfers that the second has just freed.
    EXPECT_EQ(statements[0].Tables, std::vector<PurgedTable>({PurgedTable::PaySums}));
    EXPECT_EQ(statements[1].Tables, std::vector<PurgedTable>({PurgedTable::Items}));
    EXPECT_EQ(statements[2].Tables, std::vector<PurgedTable>({PurgedTable::Transfers}));
    // A plain delete returns no row, so none of the three may claim to report.
    EXPECT_FALSE(statements[0].Reports || statements[1].Reports || statements[2].Reports);
}

// A server's version and the form it should be given; an empty `server` stands for one without a
// Firebird version.
struct FormCase {
    const char* name;
    std::optional<FirebirdVersion> server;
    PurgeForm expected;
};

void PrintTo(const FormCase& server, std::ostream* out) {
    *out << server.name;
}

class PurgeFormForTest : public testing::TestWithParam<FormCase> {};

TEST_P(PurgeFormForTest, TakesTheLoopFromFirebird25On) {
    // The loop declares its variables with `type of column`, which Firebird understands from 2.5
    // on. An older server, or one whose version is not known, gets the separate deletes.
    EXPECT_EQ(PurgeFormFor(GetParam().server), GetParam().expected);
}

// 2.1 and 2.5 lie on either side of the limit. 3.0, 4.0 and 5.0 have a minor number below 5, so
// they would fall back to separate deletes if major and minor were compared independently and not
// as one version.
INSTANTIATE_TEST_SUITE_P(
    Servers, PurgeFormForTest,
    testing::Values(FormCase{"NoFirebirdVersion", std::nullopt, PurgeForm::SeparateDeletes},
                    FormCase{"Firebird1_5", FirebirdVersion{1, 5}, PurgeForm::SeparateDeletes},
                    FormCase{"Firebird2_1", FirebirdVersion{2, 1}, PurgeForm::SeparateDeletes},
                    FormCase{"Firebird2_5", FirebirdVersion{2, 5}, PurgeForm::OneItemLoop},
                    FormCase{"Firebird3_0", FirebirdVersion{3, 0}, PurgeForm::OneItemLoop},
                    FormCase{"Firebird4_0", FirebirdVersion{4, 0}, PurgeForm::OneItemLoop},
                    FormCase{"Firebird5_0", FirebirdVersion{5, 0}, PurgeForm::OneItemLoop}),
    [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

} // namespace
