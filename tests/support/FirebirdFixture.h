#pragma once

#include <QList>
#include <QString>

// Database helpers for the tests. They work through isql-fb, Firebird's own client tool, so that
// a fault of the program's database components cannot hide in the fixtures. A database is named
// either by an absolute path (embedded engine, user SYSDBA) or by a loopback connection string
// "127.0.0.1:/path" (the server, as the test user of TestConfig.h). Any isql failure throws
// std::runtime_error carrying isql's output, which fails the running test with that text.
namespace firebird {

// The host system's schema (tables, keys, references, indexes), shared with tools/make-sample-db.
QString HostSchema();

// The host schema followed by the rows of fixtures/<name>.sql (for example "tricky").
QString FixtureScript(const QString& name);

// Creates the database file at `path` with the embedded engine and runs `script` on it.
void CreateDatabase(const QString& path, const QString& script);

// Creates the database file at `path` owned by the test user, runs `script` on it, and returns
// the connection string under which the loopback server serves it.
QString CreateServerDatabase(const QString& path, const QString& script);

QString ServerConnectionString(const QString& path);

// Runs `script` on an existing database; a transaction it leaves open is committed at its end.
void RunScript(const QString& database, const QString& script);

// The single integer that `select` returns (one row, one column).
qint64 QueryInteger(const QString& database, const QString& select);

// The integers of a one-column `select`, in the order the statement returns them.
QList<qint64> QueryIntegers(const QString& database, const QString& select);

// Copies a database file that no connection holds open.
void CopyDatabase(const QString& from, const QString& to);

} // namespace firebird
