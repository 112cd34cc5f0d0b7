// Opening the connection from a login: a connection left open is closed first (committing its
// work), and Params holds exactly the two login lines as they were given.
#include "purge/ConnectDatabase.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "tests/support/FirebirdFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds one connection, transaction and query that the tests share, plus a temporary folder for
// the database files they create. Nothing is opened here: each test calls ConnectDatabase itself,
// so it decides what state the connection is in beforehand.
class ConnectDatabaseTest : public ::testing::Test {
protected:
    // The database and the transaction must point at each other, and the query at both, before a
    // test opens anything through them.
    ConnectDatabaseTest() {
        database.DefaultTransaction = &transaction;
        transaction.DefaultDatabase = &database;
        query.Database = &database;
        query.Transaction = &transaction;
    }

    // An embedded database file named after its one table, which holds `rows` rows.
    QString CreateDatabase(const QString& table, int rows) {
        // Naming the file after its table tells the databases apart: a query on second_only can
        // succeed only while second_only.fdb is the open one. CreateDatabase("first_only", 3)
        // gives first_only.fdb with ids 0, 1 and 2.
        QString path = folder.filePath(table + QStringLiteral(".fdb"));
        QString script = QStringLiteral("create table %1 (id integer);\n").arg(table);
        for (int row = 0; row < rows; ++row)
            script += QStringLiteral("insert into %1 values (%2);\n").arg(table).arg(row);
        firebird::CreateDatabase(path, script);
        return path;
    }

    // Reads through the shared connection, so it counts in whichever file is open now. The query
    // may still hold a test's earlier statement, hence the close and the clear before the new text
    // is added.
    int Count(const QString& table) {
        query.Close();
        query.SQL.Clear();
        query.SQL.Add(QStringLiteral("select count(*) as n from %1").arg(table));
        query.Open();
        const int count = query.FieldByName(QStringLiteral("n")).AsInteger();
        query.Close();
        return count;
    }

    // Declared first and so destroyed last: the query, transaction and database are gone before
    // the folder removes its files.
    QTemporaryDir folder;
    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
};

TEST_F(ConnectDatabaseTest, ClosesTheOpenConnectionFirstAndOpensTheNewFile) {
    const QString first = CreateDatabase(QStringLiteral("first_only"), 3);
    const QString second = CreateDatabase(QStringLiteral("second_only"), 2);
    ConnectDatabase(database, first, QStringLiteral("SYSDBA"), QString());
    // The test itself never commits this delete, so its fate rests on what the second
    // ConnectDatabase does with the open connection.
    query.SQL.Add(QStringLiteral("delete from first_only"));
    query.ExecSQL();

    ConnectDatabase(database, second, QStringLiteral("SYSDBA"), QString());
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(database.DatabaseName, second);
    EXPECT_EQ(Count(QStringLiteral("second_only")), 2);
    database.SetConnected(false);
    // Reads the first file again apart from the fixture's query: 0 means the delete was committed,
    // while a rollback would have left 3.
    EXPECT_EQ(firebird::QueryInteger(first, QStringLiteral("select count(*) from first_only")), 0);
}

struct LoginCase {
    const char* login;
    const char* password;
};

// GoogleTest finds this by argument-dependent lookup and shows the case as "SYSDBA" / "masterkey"
// rather than as raw bytes.
void PrintTo(const LoginCase& given, std::ostream* out) {
    *out << '"' << given.login << "\" / \"" << given.password << '"';
}

class ConnectDatabaseLogin : public ConnectDatabaseTest,
                             public ::testing::WithParamInterface<LoginCase> {};

TEST_P(ConnectDatabaseLogin, PutsExactlyTheTwoLoginLinesAsGiven) {
    const LoginCase& given = GetParam();
    const QString login = QString::fromUtf8(given.login);
    const QString password = QString::fromUtf8(given.password);
    database.Params.Add(QStringLiteral("user_name=earlier"));
    // A line that is neither login nor password: were only those two replaced, this one would
    // survive and the count would be 3.
    database.Params.Add(QStringLiteral("sql_role_name=admin"));
    database.Params.Add(QStringLiteral("password=earlier"));
    ConnectDatabase(database, CreateDatabase(QStringLiteral("items"), 1), login, password);
    EXPECT_TRUE(database.Connected());
    ASSERT_EQ(database.Params.Count(), 2);
    EXPECT_EQ(database.Params[0], QStringLiteral("user_name=") + login);
    EXPECT_EQ(database.Params[1], QStringLiteral("password=") + password);
    // Matters for the password that itself contains "=": the value must run from the first "=" to
    // the end of the line.
    EXPECT_EQ(database.Params.Values(QStringLiteral("password")), password);
}

// The embedded engine takes any login, so each of these opens the file.
INSTANTIATE_TEST_SUITE_P(Logins, ConnectDatabaseLogin,
                         ::testing::Values(LoginCase{"SYSDBA", "masterkey"},
                                           LoginCase{" sysdba ", " pass word "}, LoginCase{"", ""},
                                           LoginCase{"Иванов", "пароль=с;'знаками\""}));

TEST_F(ConnectDatabaseTest, AFailureRaisesTheEnginesTextAndLeavesItClosed) {
    const QString first = CreateDatabase(QStringLiteral("first_only"), 3);
    // Starts from an open connection, so the closed state checked at the end shows that the failed
    // call does not return to the earlier file.
    ConnectDatabase(database, first, QStringLiteral("SYSDBA"), QString());
    const QString missing = folder.filePath(QStringLiteral("missing.fdb"));
    try {
        ConnectDatabase(database, missing, QStringLiteral("SYSDBA"), QString());
        FAIL() << "opened a missing file";
    } catch (const EIBError& error) {
        // Only the start of the message is compared, up to its first line break; what follows is
        // left open.
        EXPECT_TRUE(error.Message.startsWith(
            QStringLiteral("I/O error during \"open\" operation for file \"%1\"\r\n").arg(missing)))
            << error.what();
    }
    EXPECT_FALSE(database.Connected());
    // The name of the file that failed to open stays set, not the earlier one.
    EXPECT_EQ(database.DatabaseName, missing);
}

} // namespace
