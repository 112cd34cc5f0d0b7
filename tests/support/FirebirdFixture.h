#pragma once

#include <QDate>
#include <QList>
#include <QString>

// Database helpers for the tests. They work through isql-fb, Firebird's own client tool, so that
// a fault of the program's database components cannot hide in the fixtures. A database is named
// either by an absolute path (embedded engine, user SYSDBA) or by a loopback connection string
// "localhost/PORT:/path" (the test server, as its test user: TestServer.h). Any isql failure throws
// std::runtime_error carrying isql's output, which fails the running test with that text.
namespace firebird {

// The host system's schema (tables, keys, references, indexes), shared with tools/make-sample-db.
QString HostSchema();

// Run after the host schema: the same host without its foreign keys, each replaced by a plain
// index on the same column, as a host that checks its references in its own code would keep.
QString WithoutForeignKeys();

// The rows of fixtures/<name>.sql (for example "tricky"), to run after the host schema.
QString FixtureRows(const QString& name);

// The host schema followed by FixtureRows(name).
QString FixtureScript(const QString& name);

// The SQL dialect a database is created with. In dialect 1, which older hosts still use, a DATE
// holds a time of day as well.
enum class Dialect { One = 1, Three = 3 };

// Creates the database file at `path` with the embedded engine and runs `script` on it.
void CreateDatabase(const QString& path, const QString& script, Dialect dialect = Dialect::Three);

// Creates the database file at `path` through the test server in use (testserver::Use), owned by
// the test user, runs `script` on it, and returns
// the connection string under which the loopback server serves it.
QString CreateServerDatabase(const QString& path, const QString& script,
                             Dialect dialect = Dialect::Three);

// Runs `script` on an existing database; a transaction it leaves open is committed at its end.
void RunScript(const QString& database, const QString& script);

// The single integer that `select` returns (one row, one column).
qint64 QueryInteger(const QString& database, const QString& select);

// The integers of a one-column `select`, in the order the statement returns them.
QList<qint64> QueryIntegers(const QString& database, const QString& select);

// What isql-fb prints for `select`, a column per line (set list on): the same rows print the
// same, text of the character set OCTETS in hexadecimal.
QString QueryRows(const QString& database, const QString& select);

// Copies a database file that no connection holds open.
void CopyDatabase(const QString& from, const QString& to);

// FixtureScript("tricky"): rows that hit every selection rule, each explained in the file, and
// what its main range selects and leaves (ids in ascending order).
namespace tricky {
inline const QDate MainFirst{2013, 1, 1};
inline const QDate MainLast{2013, 1, 31};
inline constexpr int MainRpoCount = 10;
inline constexpr int MainRemittanceCount = 3;
inline const QList<qint64> AllRpo{110, 111, 112, 120, 121, 130, 131, 140, 141, 142,
                                  143, 144, 150, 151, 152, 153, 154, 160, 170, 171};
inline const QList<qint64> AllRemittance{1, 2, 3, 4, 5, 6, 7, 8, 9};
inline const QList<qint64> AllPaySums{1001, 1002, 1003, 1004, 1005, 1006,
                                      1007, 1008, 1009, 1010, 1011};
// After the three deletes of the main range; transfer 3 goes although it was not counted.
inline const QList<qint64> MainSurvivingRpo{110, 111, 120, 130, 131, 141, 144, 152, 154, 170};
inline const QList<qint64> MainSurvivingRemittance{2, 6, 7, 8, 9};
inline const QList<qint64> MainSurvivingPaySums{1004, 1009};
} // namespace tricky

// FixtureScript("concurrent"): rows for a deletion that another client works beside.
namespace concurrent {
inline const QDate First{2013, 1, 1};
inline const QDate Last{2013, 1, 31};
inline constexpr int RpoCount = 9;
inline constexpr int RemittanceCount = 2;
// Deleted too, once item 4 has gone.
inline constexpr qint64 FreedTransfer = 3;
// A test's gate before this item stops the loop with items 1 to 4 gone, 6 to 9 not yet reached.
inline constexpr qint64 GateItem = 5;
inline const QList<qint64> Survivors{20};
inline const QList<qint64> SurvivingRemittance{4};
inline const QList<qint64> SurvivingPaySums{201};
// The payment sums of item `id`.
inline QList<qint64> PaySumsOf(qint64 id) {
    return {10 * id + 1, 10 * id + 2};
}
} // namespace concurrent

} // namespace firebird
