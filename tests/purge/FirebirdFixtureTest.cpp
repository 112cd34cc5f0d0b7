// The database tests rely on these helpers to fail loudly: a fixture that let an isql error
// pass would make every count and survivor check meaningless.
#include "tests/support/FirebirdFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class FirebirdFixtureTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        // The rows go in as 3, 1, 2, so a sorted result shows that the query's order was kept. The
        // null name in row 2 serves the failure checks.
        firebird::CreateDatabase(database, QStringLiteral("create table T (ID integer, NAME "
                                                          "varchar(10)); commit; insert into T "
                                                          "values (3, 'c'); insert into T values "
                                                          "(1, 'a'); insert into T values (2, "
                                                          "null);"));
    }

    // The message of the failure that `action` raises; empty when it raises none.
    template <typename Action> static std::string FailureOf(Action action) {
        // An exception of another type passes through and fails the test, so the helpers are held
        // to std::runtime_error. The text is copied out before the exception is destroyed.
        try {
            action();
        } catch (const std::runtime_error& failure) {
            return failure.what();
        }
        return {};
    }

    // Must stay declared before the path below, whose initializer uses it; members are initialized
    // in the order of declaration.
    QTemporaryDir directory;
    const QString database = directory.filePath(QStringLiteral("plain.fdb"));
};

TEST_F(FirebirdFixtureTest, QueriesReturnTheRowsInTheStatementsOrder) {
    EXPECT_EQ(firebird::QueryInteger(database, QStringLiteral("select count(*) from T")), 3);
    EXPECT_EQ(firebird::QueryIntegers(database, QStringLiteral("select ID from T order by ID")),
              (QList<qint64>{1, 2, 3}));
    // No matching row gives an empty list and is no failure for the call that returns many values.
    EXPECT_EQ(firebird::QueryIntegers(database, QStringLiteral("select ID from T where ID > 5")),
              QList<qint64>());
}

struct FailingCall {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // database as an argument.
    void (*call)(const QString& database);
    // A part of the expected text, not the whole, so the helpers may add context around it.
    const char* message;
};

TEST_F(FirebirdFixtureTest, FailuresCarryWhatWentWrong) {
    const FailingCall calls[] = {
        {"unknown table",
         [](const QString& db) { firebird::QueryInteger(db, QStringLiteral("select 1 from X")); },
         "Table unknown"},
        {"script error",
         [](const QString& db) {
             firebird::RunScript(db, QStringLiteral("insert into T values ('no number', 'x');"));
         },
         "conversion error"},
        {"text instead of a number",
         [](const QString& db) {
             firebird::QueryIntegers(db, QStringLiteral("select NAME from T where ID = 1"));
         },
         "\"a\", not an integer"},
        {"null instead of a number",
         [](const QString& db) {
             // The names in rows 3 and 1 give the length 1; row 2 gives null, which must be
             // refused rather than read as 0.
             firebird::QueryIntegers(db, QStringLiteral("select char_length(NAME) from T"));
         },
         "not an integer"},
        {"several rows for one value",
         [](const QString& db) { firebird::QueryInteger(db, QStringLiteral("select ID from T")); },
         "3 rows, not one"},
        {"missing database",
         [](const QString& db) {
             // RDB$DATABASE exists in every Firebird database, so the statement is valid and the
             // missing file is what fails.
             firebird::QueryInteger(db + QStringLiteral(".missing"),
                                    QStringLiteral("select 1 from RDB$DATABASE"));
         },
         "I/O error during \"open\" operation"},
    };
    for (const FailingCall& failing : calls) {
        // If a call raises nothing the message is empty, the search below finds nothing, and the
        // case fails.
        const std::string message = FailureOf([&] { failing.call(database); });
        EXPECT_NE(message.find(failing.message), std::string::npos)
            << failing.what << ": " << message;
    }
}

} // namespace
