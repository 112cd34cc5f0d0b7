/*
 * Wires a database, a transaction and a query together for the tests, and creates the scratch
 * databases they open. Open() has to come before Integer() and Execute(), which share the one
 * Query and replace its SQL text each time. ItemsDatabase builds its file by script in its
 * constructor and afterwards hands out only a name to connect with.
 */
#include "tests/platform/ibx/IbxConnection.h"

#include "tests/support/FirebirdFixture.h"

#include <gtest/gtest.h>

IbxConnection::IbxConnection() {
    Database.DefaultTransaction = &Transaction;
    Transaction.DefaultDatabase = &Database;
    Query.Database = &Database;
    Query.Transaction = &Transaction;
}

void IbxConnection::Open(const QString& databaseName, const QString& user,
                         const QString& password) {
    Database.DatabaseName = databaseName;
    // A connection may be opened again and again; without the clearing, the login of an earlier
    // opening would stay in front of the new one.
    Database.Params.Clear();
    Database.Params.Add(QStringLiteral("user_name=") + user);
    Database.Params.Add(QStringLiteral("password=") + password);
    Database.SetConnected(true);
}

int IbxConnection::Integer(const QString& select) {
    // An earlier call that threw never reached its own Close() below, so the query may still be
    // open here.
    Query.Close();
    Query.SQL.Clear();
    Query.SQL.Add(select);
    Query.Open();
    const int value = Query.FieldByName(QStringLiteral("n")).AsInteger();
    Query.Close();
    return value;
}

void IbxConnection::Execute(const QString& statement) {
    Query.SQL.Clear();
    Query.SQL.Add(statement);
    Query.ExecSQL();
}

void IbxConnection::ExpectInfoWhileOpen(const QString& databaseName, bool remote,
                                        const QString& user, const QString& password) {
    EXPECT_FALSE(Database.ServerVersion());
    EXPECT_EQ(Database.AttachmentId(), 0);
    Open(databaseName, user, password);
    // ASSERT_TRUE leaves the method when there is no version, which keeps the dereference below
    // valid.
    ASSERT_TRUE(Database.ServerVersion());
    const FirebirdVersion version = *Database.ServerVersion();
    // The dot after the minor number ends the match: version 3.0 gives the prefix '3.0.', and a
    // prefix '3.1.' would not accept an engine 3.10. The iif turns the answer into the integer
    // that Integer() can read.
    EXPECT_EQ(Integer(QStringLiteral("select iif(rdb$get_context('SYSTEM', 'ENGINE_VERSION') "
                                     "starting with '%1.%2.', 1, 0) as n from rdb$database")
                          .arg(version.Major)
                          .arg(version.Minor)),
              1)
        << version.Major << "." << version.Minor;
    EXPECT_EQ(Database.AttachmentId(),
              Integer(QStringLiteral("select CURRENT_CONNECTION as n from rdb$database")));
    EXPECT_EQ(Database.Remote(), remote);
    // The library read the name as the component does.
    EXPECT_EQ(TIBDatabase::NamesServer(databaseName), remote);
    Database.SetConnected(false);
    EXPECT_FALSE(Database.ServerVersion());
    EXPECT_EQ(Database.AttachmentId(), 0);
    EXPECT_FALSE(Database.Remote());
}

namespace {

constexpr const char* ItemsScript = "create table items (id integer not null primary key);\n"
                                    "insert into items values (1);\n"
                                    "insert into items values (2);\n"
                                    "insert into items values (3);\n";

} // namespace

ItemsDatabase::ItemsDatabase(Reach reach) {
    const QString path = folder.filePath(QStringLiteral("items.fdb"));
    if (ThroughServer(reach)) {
        // Here the name is the connection string returned by the call, not the path.
        name = firebird::CreateServerDatabase(path, QString::fromLatin1(ItemsScript));
        return;
    }
    firebird::CreateDatabase(path, QString::fromLatin1(ItemsScript));
    name = path;
}

qint64 ItemsDatabase::ItemCountByIsql() const {
    return firebird::QueryInteger(name, QStringLiteral("select count(*) from items"));
}

void ItemsDatabase::RefuseCommitsOfNegativeIds() const {
    // The trigger's body contains semicolons, so the script makes ^ the terminator while defining
    // it; otherwise the statement would end at the first inner semicolon.
    firebird::RunScript(
        name, QStringLiteral("create exception commit_refused 'commit refused';\n"
                             "set term ^;\n"
                             "create trigger refuse_negative_ids on transaction commit as\n"
                             "begin\n"
                             "  if (exists(select 1 from items where id < 0)) then\n"
                             "    exception commit_refused;\n"
                             "end^\n"
                             "set term ;^\n"));
}
