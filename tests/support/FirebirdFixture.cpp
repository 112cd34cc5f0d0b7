/*
 * Every database operation here becomes a script piped to a separate isql process, whose merged
 * output and exit code decide whether the call succeeded. RunIsql is the centre: it takes its
 * environment and arguments from two helpers that look only at the form of the database name, and
 * turns a failure into an exception through Fail. Creation runs isql without a database and lets
 * the script make and fill one, while the queries wrap a single select and either parse or return
 * the text. No connection or other state is kept between calls, so what one call should leave for
 * the next must be committed by its script.
 */
#include "tests/support/FirebirdFixture.h"

#include "tests/support/TestConfig.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <stdexcept>

namespace firebird {
namespace {

// Generous: the sample databases of the tools tests take seconds, a stuck lock would take forever.
constexpr int IsqlTimeoutMs = 240'000;

[[noreturn]] void Fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// The path is resolved against the configured source folder, so the test's working directory does
// not matter.
QString ReadSourceFile(const QString& relativePath) {
    QFile file(QDir(QString::fromUtf8(testconfig::SourceDir)).filePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// PATH is searched first; if the fallback path does not exist either, RunIsql fails with a message
// naming it.
QString IsqlProgram() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/isql-fb") : found;
}

// "/tmp/a.fdb" counts as embedded; "localhost/3050:/tmp/a.fdb" does not, having no leading slash,
// and neither does an empty name.
bool IsEmbedded(const QString& database) {
    return QDir::isAbsolutePath(database);
}

// Doubling the quotes keeps them inside the literal: O'Neil becomes 'O''Neil'.
QString SqlLiteral(QString text) {
    return '\'' + text.replace('\'', QStringLiteral("''")) + '\'';
}

// The server takes the test user from the environment rather than the command line, where any
// process list would show the password. Embedded connections must not inherit it.
QProcessEnvironment IsqlEnvironment(const QString& database) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ISC_USER"));
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    if (!database.isEmpty() && !IsEmbedded(database)) {
        environment.insert(QStringLiteral("ISC_USER"), testserver::User());
        environment.insert(QStringLiteral("ISC_PASSWORD"), testserver::Password());
    }
    return environment;
}

QStringList IsqlArguments(const QString& database) {
    // -b stops at the first failing statement and makes isql's exit code report it.
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-b")};
    if (IsEmbedded(database))
        arguments << QStringLiteral("-user") << QStringLiteral("SYSDBA");
    if (!database.isEmpty())
        arguments << database;
    return arguments;
}

// Feeds `script` to isql connected to `database` (none when empty) and returns what it printed.
QString RunIsql(const QString& database, const QString& script) {
    QProcess isql;
    // Error text arrives in the same stream as the results, so the failure messages below can show
    // both.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.setProcessEnvironment(IsqlEnvironment(database));
    isql.start(IsqlProgram(), IsqlArguments(database));
    if (!isql.waitForStarted())
        Fail(QStringLiteral("cannot start %1: %2").arg(IsqlProgram(), isql.errorString()));
    isql.write(script.toUtf8());
    // End of input is what makes isql finish; without it, isql would wait for more statements
    // until the timeout.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(IsqlTimeoutMs)) {
        isql.kill();
        // Waits for the killed process to end, so that the output it left can still go into the
        // message.
        isql.waitForFinished();
        Fail(QStringLiteral("isql-fb did not finish on %1:\n%2")
                 .arg(database, QString::fromLocal8Bit(isql.readAll())));
    }
    QString output = QString::fromLocal8Bit(isql.readAll());
    // A crash has no meaningful exit code, so the exit status is tested first. With no database to
    // name, the message quotes the script's first line, which for a creation is the dialect
    // setting and not the line that may hold a password.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        Fail(QStringLiteral("isql-fb failed on %1 (exit code %2):\n%3")
                 .arg(database.isEmpty() ? script.section('\n', 0, 0) : database,
                      QString::number(isql.exitCode()), output));
    return output;
}

// Accepts a select with or without its semicolon: "select 1 from T; " and "select 1 from T" both
// end in exactly one.
QString Statement(QString text) {
    text = text.trimmed();
    while (text.endsWith(';'))
        text.chop(1);
    return text + QStringLiteral(";\n");
}

void CreateDatabaseAs(const QString& name, const QString& login, const QString& script,
                      Dialect dialect) {
    // The dialect has to be set before the database is created, as it is fixed at creation. The
    // arguments are filled in by one call, so a "%1" inside the script stays as it is.
    RunIsql(QString(),
            QStringLiteral("set sql dialect %1;\ncreate database %2 %3;\n%4\ncommit;\n")
                .arg(QString::number(static_cast<int>(dialect)), SqlLiteral(name), login, script));
}

} // namespace

QString HostSchema() {
    return ReadSourceFile(QStringLiteral("tools/sql/host-schema.sql"));
}

QString WithoutForeignKeys() {
    // The constraint names must match those in the host schema; under -b an unknown name fails the
    // script. Dropping a foreign key also drops the index Firebird keeps for it, hence the new
    // ones.
    return QStringLiteral("alter table RPOPAYSUM_VALUES drop constraint FK_RPOPAYSUM_VALUES_RPO;\n"
                          "alter table RPO drop constraint FK_RPO_REMITTANCE;\n"
                          "alter table RPO drop constraint FK_RPO_PARENT;\n"
                          "commit;\n"
                          "create index IX_RPO_PARENT on RPO (PARENT_ID);\n"
                          "create index IX_RPO_REMITTANCE on RPO (REMITTANCE_ID);\n"
                          "create index IX_RPOPAYSUM_VALUES_RPO on RPOPAYSUM_VALUES (RPOID);\n"
                          "commit;\n");
}

QString FixtureRows(const QString& name) {
    return ReadSourceFile(QStringLiteral("tests/support/fixtures/%1.sql").arg(name));
}

QString FixtureScript(const QString& name) {
    return HostSchema() + '\n' + FixtureRows(name);
}

void CreateDatabase(const QString& path, const QString& script, Dialect dialect) {
    CreateDatabaseAs(path, QStringLiteral("user 'SYSDBA'"), script, dialect);
}

// Made by the server itself, so that the file has the on-disk structure of the server's engine,
// whichever engine the machine's isql embeds. The password goes in the script, never on the
// command line, where any process list would show it.
QString CreateServerDatabase(const QString& path, const QString& script, Dialect dialect) {
    const QString database = testserver::ConnectionString(path);
    // isql starts without a database here, so IsqlEnvironment supplies no credentials and the
    // login clause has to carry them.
    CreateDatabaseAs(database,
                     QStringLiteral("user %1 password %2")
                         .arg(SqlLiteral(testserver::User()), SqlLiteral(testserver::Password())),
                     script, dialect);
    return database;
}

void RunScript(const QString& database, const QString& script) {
    RunIsql(database, script);
}

qint64 QueryInteger(const QString& database, const QString& select) {
    const QList<qint64> values = QueryIntegers(database, select);
    // No row fails here as well, so first() never meets an empty list.
    if (values.size() != 1)
        Fail(QStringLiteral("%1 returned %2 rows, not one")
                 .arg(select, QString::number(values.size())));
    return values.first();
}

QList<qint64> QueryIntegers(const QString& database, const QString& select) {
    const QString output =
        RunIsql(database, QStringLiteral("set heading off;\n") + Statement(select));
    QList<qint64> values;
    // Blank lines and column padding are dropped, so "\n   110\n   111\n" gives 110 and 111. A
    // null, a second column or a stray message does not convert and fails the call.
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        const QString field = line.trimmed();
        if (field.isEmpty())
            continue;
        bool isInteger = false;
        values.append(field.toLongLong(&isInteger));
        if (!isInteger)
            Fail(QStringLiteral("%1 returned \"%2\", not an integer").arg(select, field));
    }
    return values;
}

QString QueryRows(const QString& database, const QString& select) {
    return RunIsql(database, QStringLiteral("set list on;\n") + Statement(select));
}

void CopyDatabase(const QString& from, const QString& to) {
    QFile source(from);
    // QFile::copy does not overwrite, so an existing target fails the call.
    if (!source.copy(to))
        Fail(QStringLiteral("cannot copy %1 to %2: %3").arg(from, to, source.errorString()));
}

} // namespace firebird
