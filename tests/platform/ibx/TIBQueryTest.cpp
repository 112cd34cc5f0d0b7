// Running statements: the first row of a select read as 32-bit and 64-bit integers, a select of
// one row prepared once and run again, statements that do not return rows, the library's error
// texts, and that no statement is left allocated.
#include "platform/ibx/EIBError.h"
#include "tests/platform/ibx/IbxConnection.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Each select read through connection.Integer names its column n. The unquoted alias comes back in
// upper case, which is why the expected error texts speak of field N.
constexpr const char* CountItems = "select count(*) as n from items";

class TIBQueryTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture object for every test and every parameter, so both members
    // are constructed anew and the connection is opened here before each body runs.
    void SetUp() override { connection.Open(items.Name()); }

    // Members are destroyed in reverse order of declaration: the connection goes first, then the
    // database it is open on. Swapping the two lines would turn that round.
    ItemsDatabase items;
    IbxConnection connection;
};

// Either value or error counts, never both: the test looks at error only when value is empty.
struct IntegerCase {
    const char* expression;
    std::optional<int> value;
    // Without a value: the error text.
    const char* error;
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of
// IntegerCase. Without it a failing parameter is shown as raw bytes instead of its SQL expression.
void PrintTo(const IntegerCase& integer, std::ostream* out) {
    *out << integer.expression;
}

class TIBQueryInteger : public TIBQueryTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(TIBQueryInteger, ReadsTheColumnAsA32BitInteger) {
    const IntegerCase& integer = GetParam();
    // rdb$database holds exactly one row, so the select gives the expression exactly once.
    const QString select =
        QStringLiteral("select %1 as n from rdb$database").arg(QLatin1String(integer.expression));
    // Tests whether a value is present, not whether it is nonzero: the NULL case holds 0 and takes
    // this branch.
    if (integer.value) {
        EXPECT_EQ(connection.Integer(select), *integer.value);
        return;
    }
    // FAIL records the failure and returns, so a read that wrongly succeeds never reaches the
    // check of the message.
    try {
        connection.Integer(select);
        FAIL() << "read " << integer.expression;
    } catch (const EIBError& error) {
        // The expected text is a narrow literal with Cyrillic letters, so it is decoded as UTF-8;
        // a Latin-1 conversion would garble it and the comparison would fail.
        EXPECT_EQ(error.Message, QString::fromUtf8(integer.error));
    }
}

// The limits are tried from both sides: 2147483647 and -2147483648 are read, 2147483648 and
// -2147483649 are refused with the value in the text. The lower limit is written as -2147483647 -
// 1 because 2147483648 does not fit an int before the minus is applied. A numeric(9, 2) is stored
// as a scaled integer, 1.50 as 150, so the scale has to be looked at and not just the storage
// type. Text is not converted, even when it is all digits.
INSTANTIATE_TEST_SUITE_P(
    Columns, TIBQueryInteger,
    ::testing::Values(
        // A count is a BIGINT in dialect 3.
        IntegerCase{"(select count(*) from items)", 3, nullptr},
        IntegerCase{"cast(-7 as smallint)", -7, nullptr},
        IntegerCase{"cast(2147483647 as integer)", 2147483647, nullptr},
        IntegerCase{"cast(-2147483648 as bigint)", -2147483647 - 1, nullptr},
        IntegerCase{"cast(null as bigint)", 0, nullptr},
        IntegerCase{"cast(2147483648 as bigint)", std::nullopt,
                    "Значение 2147483648 поля N не умещается в 32-битное целое"},
        IntegerCase{"cast(-2147483649 as bigint)", std::nullopt,
                    "Значение -2147483649 поля N не умещается в 32-битное целое"},
        IntegerCase{"cast(1.50 as numeric(9, 2))", std::nullopt,
                    "Поле N не является целочисленным"},
        IntegerCase{"'12'", std::nullopt, "Поле N не является целочисленным"}));

// A null QDate stands for SQL NULL; two null dates compare equal, so the same check serves that
// case.
struct DateCase {
    const char* expression;
    QDate value;
};

void PrintTo(const DateCase& date, std::ostream* out) {
    *out << date.expression;
}

class TIBQueryDate : public TIBQueryTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(TIBQueryDate, ReadsTheColumnsDate) {
    connection.Query.SQL.Add(QStringLiteral("select %1 as d from rdb$database")
                                 .arg(QLatin1String(GetParam().expression)));
    connection.Query.Open();
    EXPECT_EQ(connection.Query.FieldByName(QStringLiteral("d")).AsDate(), GetParam().value);
    connection.Query.Close();
}

// Firebird stores a date as a day number counted from 17 November 1858. That date is therefore day
// 0 and must not be confused with NULL, and year 1 has a negative number. Years 1 and 9999 are the
// ends of the range the server accepts. A time of 23:59:59.9999 is the last step of the day, as
// times are kept in ten-thousandths of a second, so rounding up would give 1 March.
INSTANTIATE_TEST_SUITE_P(Columns, TIBQueryDate,
                         ::testing::Values(DateCase{"date '2013-01-31'", QDate(2013, 1, 31)},
                                           DateCase{"date '1858-11-17'", QDate(1858, 11, 17)},
                                           DateCase{"date '0001-01-01'", QDate(1, 1, 1)},
                                           DateCase{"date '9999-12-31'", QDate(9999, 12, 31)},
                                           // The last moment of a day is still that day.
                                           DateCase{"timestamp '2024-02-29 23:59:59.9999'",
                                                    QDate(2024, 2, 29)},
                                           DateCase{"cast(null as date)", QDate()}));

TEST_F(TIBQueryTest, ADateIsReadFromNoOtherType) {
    // The digits read like 31 January 2013, but the column is an integer, and the type decides.
    connection.Query.SQL.Add(QStringLiteral("select 20130131 as d from rdb$database"));
    connection.Query.Open();
    try {
        connection.Query.FieldByName(QStringLiteral("d")).AsDate();
        FAIL() << "an integer read as a date";
    } catch (const EIBError& error) {
        EXPECT_EQ(error.Message, QStringLiteral("Поле D не является датой"));
    }
    // The refused read leaves the query open, so it is closed here as after a successful one.
    connection.Query.Close();
}

// There is no error text here: every value listed fits in 64 bits, and the one that does not has a
// test of its own.
struct LargeIntegerCase {
    const char* expression;
    qint64 value;
};

void PrintTo(const LargeIntegerCase& integer, std::ostream* out) {
    *out << integer.expression;
}

class TIBQueryLargeInteger : public TIBQueryTest,
                             public ::testing::WithParamInterface<LargeIntegerCase> {};

TEST_P(TIBQueryLargeInteger, ReadsTheColumnIn64Bits) {
    // The condition picks a single row and makes id available to the expression, so id +
    // 5000000000 gives 5000000003.
    connection.Query.SQL.Add(QStringLiteral("select %1 as n from items where id = 3")
                                 .arg(QLatin1String(GetParam().expression)));
    connection.Query.Open();
    EXPECT_EQ(connection.Query.FieldByName(QStringLiteral("n")).AsLargeInt(), GetParam().value);
}

// Values past 32 bits show a truncated read: 5000000003 cut to 32 bits would come out as
// 705032707. The lowest 64-bit value is reached by subtracting 1, since its magnitude has no
// signed 64-bit literal in C++. The sum over ids 1, 2 and 3 is 6 - 3 * 5000000000 = -14999999994.
INSTANTIATE_TEST_SUITE_P(
    Columns, TIBQueryLargeInteger,
    ::testing::Values(
        LargeIntegerCase{"cast(-7 as smallint)", -7},
        LargeIntegerCase{"cast(-2147483648 as integer)", -2147483647 - 1},
        LargeIntegerCase{"id + 5000000000", 5000000003},
        LargeIntegerCase{"cast(9223372036854775807 as bigint)", 9223372036854775807},
        LargeIntegerCase{"cast(-9223372036854775807 as bigint) - 1", -9223372036854775807 - 1},
        LargeIntegerCase{"cast(null as bigint)", 0},
        // A sum of BIGINTs: a BIGINT up to Firebird 3, a 128-bit integer from Firebird 4 on.
        LargeIntegerCase{"(select sum(id - 5000000000) from items)", -14999999994},
        LargeIntegerCase{"(select count(*) from items)", 3}));

// Past 64 bits only a 128-bit sum gets: the engine up to Firebird 3 overflows itself.
TEST_F(TIBQueryTest, ASumPast64BitsIsRefused) {
    // Three rows each add 9223372036854775807, which makes 27670116110564327421, the number quoted
    // in the expected text.
    connection.Query.SQL.Add(
        QStringLiteral("select sum(cast(9223372036854775807 as bigint)) as n from items"));
    // Opening and reading share one try block because the place of the failure depends on the
    // server: an older engine fails while computing the sum, a newer one delivers it and the
    // conversion to 64 bits refuses it.
    try {
        connection.Query.Open();
        const qint64 read = connection.Query.FieldByName(QStringLiteral("n")).AsLargeInt();
        FAIL() << "read " << read;
    } catch (const EIBError& error) {
        if (connection.Database.ServerVersion()->Major >= 4)
            EXPECT_EQ(error.Message, QStringLiteral("Значение 27670116110564327421 поля N не "
                                                    "умещается в 64-битное целое"));
        else
            EXPECT_TRUE(error.Message.contains(QStringLiteral("overflow"))) << error.what();
    }
}

TEST_F(TIBQueryTest, FindsFieldsByNameWithoutRegardToCase) {
    // Unquoted aliases are folded to upper case by the server, while the quoted "Mixed" keeps its
    // spelling. Looking up "mixed" therefore shows that both sides are compared without case, not
    // merely that the requested name is raised to upper case.
    connection.Query.SQL.Add(QStringLiteral(
        "select 1 as a, 2 as b, 3 as c, 4 as \"Mixed\", 5 as idc from rdb$database"));
    connection.Query.Open();
    EXPECT_EQ(connection.Query.FieldByName(QStringLiteral("idc")).AsInteger(), 5);
    EXPECT_EQ(connection.Query.FieldByName(QStringLiteral("IDC")).AsInteger(), 5);
    EXPECT_EQ(connection.Query.FieldByName(QStringLiteral("mixed")).AsInteger(), 4);
    EXPECT_EQ(connection.Query.FieldByName(QStringLiteral("b")).AsInteger(), 2);
    // idc1 begins with an existing name, so a match on the prefix alone would wrongly find idc.
    // The error repeats the name as it was asked for, not in upper case.
    try {
        connection.Query.FieldByName(QStringLiteral("idc1"));
        FAIL() << "found idc1";
    } catch (const EIBError& error) {
        EXPECT_EQ(error.Message, QStringLiteral("Поле idc1 не найдено"));
    }
}

TEST_F(TIBQueryTest, TheFirstRowIsCurrentAndAnEmptyResultReadsZero) {
    // Descending order puts 3 first and 1 last, so the result tells the first row from the last.
    EXPECT_EQ(connection.Integer(QStringLiteral("select id as n from items order by id desc")), 3);
    EXPECT_EQ(connection.Integer(QStringLiteral("select id as n from items where id > 3")), 0);
}

TEST_F(TIBQueryTest, OpenStartsTheTransactionAndCloseLeavesItOpen) {
    // Without this precondition the later check could not show that it was Open that started the
    // transaction.
    ASSERT_FALSE(connection.Transaction.InTransaction());
    connection.Query.SQL.Add(QString::fromLatin1(CountItems));
    connection.Query.Open();
    EXPECT_TRUE(connection.Query.Active());
    EXPECT_TRUE(connection.Transaction.InTransaction());
    connection.Query.Close();
    // Closing a query that is already closed is allowed and changes nothing.
    connection.Query.Close();
    EXPECT_FALSE(connection.Query.Active());
    EXPECT_TRUE(connection.Transaction.InTransaction());
}

TEST_F(TIBQueryTest, WithoutATransactionOfItsOwnItRunsInTheConnectionsDefaultOne) {
    TIBTransaction other(nullptr);
    // With the query's own Transaction set to null, the one named by the database's
    // DefaultTransaction is used. The fixture's transaction stays idle, which proves the work did
    // not go there.
    other.DefaultDatabase = &connection.Database;
    connection.Database.DefaultTransaction = &other;
    connection.Query.Transaction = nullptr;
    connection.Execute(QStringLiteral("delete from items"));
    EXPECT_TRUE(other.InTransaction());
    EXPECT_FALSE(connection.Transaction.InTransaction());
    other.Rollback();
}

TEST_F(TIBQueryTest, StatementsOfOneTransactionSeeEachOtherAndRollBackTogether) {
    connection.Execute(QStringLiteral("delete from items where id = 1"));
    connection.Execute(QStringLiteral("delete from items where id = 2"));
    EXPECT_TRUE(connection.Transaction.InTransaction());
    // Three rows less the two uncommitted deletions leave 1. After the rollback the same count
    // starts a new transaction and finds all three again.
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), 1);
    connection.Transaction.Rollback();
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
}

// A block that answers with one row gives it in the call that runs it; its work stays in the
// transaction, as ExecSQL's does.
TEST_F(TIBQueryTest, AStatementThatAnswersWithOneRowGivesItsIntegers) {
    // The deletion removes ids 1 and 2, so GONE is 2. One row remains, and LEFT_OVER becomes 1 +
    // 5000000000 = 5000000001, too large for 32 bits. NOTHING is never assigned, stays NULL and
    // reads as 0. The suspend is what sends the row out.
    connection.Query.SQL.Add(QStringLiteral(
        "execute block returns (GONE integer, LEFT_OVER bigint, NOTHING integer) as begin "
        "delete from items where id <= 2; GONE = row_count; select count(*) from items into "
        ":LEFT_OVER; LEFT_OVER = LEFT_OVER + 5000000000; suspend; end"));
    // The argument is the number of output columns, and the values come back in the order of the
    // returns clause. No cursor remains, so no Close is needed.
    EXPECT_EQ(connection.Query.ExecSQLReturning(3), (std::vector<qint64>{2, 5000000001, 0}));
    EXPECT_FALSE(connection.Query.Active());
    EXPECT_TRUE(connection.Transaction.InTransaction());
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), 1);
    connection.Transaction.Rollback();
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
}

// As in IntegerCase, an empty value means the error text is expected instead.
struct SingletonCase {
    const char* condition;
    std::optional<int> value;
    // Without a value: the error text.
    const char* error;
};

void PrintTo(const SingletonCase& singleton, std::ostream* out) {
    *out << singleton.condition;
}

class TIBQuerySingleton : public TIBQueryTest,
                          public ::testing::WithParamInterface<SingletonCase> {};

TEST_P(TIBQuerySingleton, RunsAndBringsItsRowBackInOneCall) {
    const SingletonCase& singleton = GetParam();
    connection.Query.SQL.Add(QStringLiteral("select id as n from items where %1")
                                 .arg(QLatin1String(singleton.condition)));
    try {
        connection.Query.OpenSingleton();
        // Reached only if OpenSingleton did not raise; when an error was expected, this stops the
        // test before the empty value is dereferenced.
        ASSERT_TRUE(singleton.value) << "no error";
        EXPECT_EQ(connection.Query.FieldByName(QStringLiteral("n")).AsInteger(), *singleton.value);
        // Success leaves the query active with its row readable, whereas the failure below leaves
        // it closed.
        EXPECT_TRUE(connection.Query.Active());
    } catch (const EIBError& error) {
        ASSERT_FALSE(singleton.value) << error.Message.toStdString();
        EXPECT_EQ(error.Message, QString::fromUtf8(singleton.error));
        EXPECT_FALSE(connection.Query.Active());
    }
}

// Rows 2 and 3 both satisfy id > 1, and a second row is an error here, unlike with Open, which
// simply stands on the first.
INSTANTIATE_TEST_SUITE_P(Rows, TIBQuerySingleton,
                         ::testing::Values(SingletonCase{"id = 2", 2, nullptr},
                                           // No row: every column reads as NULL.
                                           SingletonCase{"id > 3", 0, nullptr},
                                           SingletonCase{"id > 1", std::nullopt,
                                                         "multiple rows in singleton select"}));

TEST_F(TIBQueryTest, APreparedSelectRunsAgainAndAgainAndReadsAfreshEachTime) {
    TIBQuery deletes(nullptr);
    // Sharing the transaction lets the prepared count see each deletion at once, without a commit
    // in between.
    deletes.Database = &connection.Database;
    deletes.Transaction = &connection.Transaction;
    deletes.SQL.Add(QStringLiteral("delete from items where id = (select min(id) from items)"));
    connection.Query.SQL.Add(QString::fromLatin1(CountItems));
    // Prepare alone already starts the transaction and makes the query active, though nothing has
    // run. Preparing it a second time is refused.
    connection.Query.Prepare();
    EXPECT_TRUE(connection.Query.Active());
    EXPECT_TRUE(connection.Transaction.InTransaction());
    EXPECT_THROW(connection.Query.Prepare(), EIBError);
    // The counts read are 3, 2 and 1, with the lowest remaining id deleted after each. A result
    // kept from an earlier run would show as a repeated number. No Close is needed between runs of
    // OpenSingleton.
    for (int left = ItemsDatabase::ItemCount; left > 0; --left) {
        connection.Query.OpenSingleton();
        EXPECT_EQ(connection.Query.FieldByName(QStringLiteral("n")).AsInteger(), left);
        deletes.ExecSQL();
    }
    // Open runs it too, and its cursor stays open until Close.
    connection.Query.Open();
    EXPECT_EQ(connection.Query.FieldByName(QStringLiteral("n")).AsInteger(), 0);
    // While the cursor of Open is in use, a singleton run is refused, and the refusal closes
    // neither the cursor nor the statement.
    EXPECT_THROW(connection.Query.OpenSingleton(), EIBError);
    EXPECT_TRUE(connection.Query.Active());
    connection.Query.Close();
    EXPECT_FALSE(connection.Query.Active());
    connection.Transaction.Rollback();
}

struct StatementFailure {
    const char* statement;
    bool opened; // Open, else ExecSQL
    const char* message;
};

void PrintTo(const StatementFailure& failure, std::ostream* out) {
    *out << failure.statement;
}

class TIBQueryFailure : public TIBQueryTest,
                        public ::testing::WithParamInterface<StatementFailure> {};

TEST_P(TIBQueryFailure, RaisesTheLibrarysTextAndLeavesNothingOpen) {
    const StatementFailure& failure = GetParam();
    connection.Query.SQL.Add(QString::fromUtf8(failure.statement));
    try {
        if (failure.opened)
            connection.Query.Open();
        else
            connection.Query.ExecSQL();
        FAIL() << "ran " << failure.statement;
    } catch (const EIBError& error) {
        EXPECT_EQ(error.Message, QString::fromUtf8(failure.message));
    }
    // Holds wherever the failure arose, at preparing, at running or at fetching, so a caller has
    // nothing to close after an exception.
    EXPECT_FALSE(connection.Query.Active());
    connection.Transaction.Rollback();
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
}

// The statements fail at different stages: a syntax error, an unknown table, and a division by id
// - 2 = 0 that only shows when the row is computed. The server's messages are joined by \r\n and
// compared whole, so the line breaks count as well. The last text is the library's own.
INSTANTIATE_TEST_SUITE_P(
    Statements, TIBQueryFailure,
    ::testing::Values(
        StatementFailure{"selec count(*) as n from items", true,
                         "Dynamic SQL Error\r\nSQL error code = -104\r\n"
                         "Token unknown - line 1, column 1\r\nselec"},
        StatementFailure{"delete from missing_table", false,
                         "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\n"
                         "MISSING_TABLE\r\nAt line 1, column 13"},
        StatementFailure{"select 1 / (id - 2) as n from items where id = 2", true,
                         "arithmetic exception, numeric overflow, or string truncation\r\n"
                         "Integer divide by zero.  The code attempted to divide an integer value "
                         "by an integer divisor of zero."},
        // A statement without result columns is refused before it runs.
        StatementFailure{"delete from items", true, "Запрос не возвращает строк"}));

TEST_F(TIBQueryTest, RepeatedOpeningAndClosingLeavesNoStatementAllocated) {
    // Limiting the count to current_connection keeps other attachments out of it. The counting
    // statement itself is included both before and after, so it cancels out.
    const QString countStatements =
        QStringLiteral("select count(*) as n from mon$statements where mon$attachment_id = "
                       "current_connection");
    // The monitoring tables show the state of when the transaction first read them.
    const auto statementsNow = [&] {
        // Ending the transaction makes the next read take a new picture; without it the second
        // count would repeat the first.
        connection.Transaction.Commit();
        return connection.Integer(countStatements);
    };
    // Gives the first Commit in statementsNow a transaction to end, and puts one ordinary run
    // before the baseline.
    connection.Integer(QString::fromLatin1(CountItems));
    const int before = statementsNow();
    // Each cycle goes through a different way of leaving a statement: a normal read, an error
    // while fetching, a refusal for lack of columns, a plain execution, a singleton with too many
    // rows, and a prepared statement closed without running. One statement lost per cycle would
    // add 200 to the final count.
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
        EXPECT_THROW(
            connection.Integer(QStringLiteral("select 1 / (id - 2) as n from items where id = 2")),
            EIBError);
        EXPECT_THROW(connection.Integer(QStringLiteral("delete from items")), EIBError);
        connection.Execute(QStringLiteral("update items set id = id where id = 1"));
        // Add appends to the text, so what the calls above left must be cleared first.
        connection.Query.SQL.Clear();
        connection.Query.SQL.Add(QStringLiteral("select id as n from items"));
        EXPECT_THROW(connection.Query.OpenSingleton(), EIBError);
        connection.Query.Prepare();
        connection.Query.Close();
    }
    EXPECT_EQ(statementsNow(), before);
}

} // namespace
