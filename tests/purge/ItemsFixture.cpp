/*
 * Links a connection, a transaction and a query, and has SetUp write the database file by script
 * without connecting, so a test calls Connect before Execute.
 */
#include "tests/purge/ItemsFixture.h"

#include "purge/ConnectDatabase.h"
#include "tests/support/FirebirdFixture.h"

ItemsFixture::ItemsFixture() {
    database.DefaultTransaction = &transaction;
    transaction.DefaultDatabase = &database;
    query.Database = &database;
    query.Transaction = &transaction;
}

void ItemsFixture::SetUp() {
    QString script = QStringLiteral("create table items (id integer);\n");
    for (int id = 1; id <= ItemCount; ++id)
        script += QStringLiteral("insert into items values (%1);\n").arg(id);
    firebird::CreateDatabase(path, script);
}

void ItemsFixture::Connect() {
    ConnectDatabase(database, path, QStringLiteral("SYSDBA"), QString());
}

void ItemsFixture::Execute(const QString& statement) {
    // The query is reused, so the previous statement has to go before the new text is added.
    query.SQL.Clear();
    query.SQL.Add(statement);
    query.ExecSQL();
}

qint64 ItemsFixture::ItemsByIsql() const {
    return firebird::QueryInteger(path, QStringLiteral("select count(*) from items"));
}
