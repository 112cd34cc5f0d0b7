// Opening and closing a connection with the embedded engine: what closing does to the open
// transaction and queries, the engine's error texts, and that no attachment is left behind.
#include "platform/ibx/EIBError.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Drives a database component, with its transaction and query, on files opened by local path, and
// checks both the state of the components and what the file holds afterwards. The tests that need
// rows make an ItemsDatabase of three, change it through an IbxConnection, close or destroy that
// connection, and then count with isql, so the result is judged by a separate program. Failed
// openings are checked through the fields of the EIBError caught and through the connection
// staying closed. Parameterized cases cover failing targets, the two default actions on closing,
// and names with and without a server.
constexpr const char* CountItems = "select count(*) as n from items";
// The flag leaves out the engine's own system attachments. The attachment that runs the query
// counts itself, so 1 means that nobody else is attached.
constexpr const char* CountUserAttachments =
    "select count(*) as n from mon$attachments where mon$system_flag = 0";

// Every line of the client library's text is separated by CR LF, and none is empty.
void ExpectLinesJoinedByCrLf(const QString& message) {
    // A text without any CR LF gives one piece and fails the size check below. A CR LF at the very
    // end would give an empty last piece and fail the loop.
    const QStringList lines = message.split(QStringLiteral("\r\n"));
    EXPECT_GT(lines.size(), 1) << message.toStdString();
    for (const QString& line : lines) {
        EXPECT_FALSE(line.isEmpty()) << message.toStdString();
        // A lone CR or LF survives the split: "a\nb\r\nc" falls into "a\nb" and "c", and the first
        // piece is caught here.
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            << message.toStdString();
    }
}

TEST(TIBDatabase, OpensALocalPathWithTheEmbeddedEngineAndCloses) {
    ItemsDatabase items;
    IbxConnection connection;
    connection.Open(items.Name());
    ASSERT_TRUE(connection.Database.Connected());
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
    // The engine leaves the remote protocol null for an attachment made within the process. Turned
    // into 1 or 0, the answer can be read by the same Integer call as a count.
    EXPECT_EQ(connection.Integer(QStringLiteral("select iif(mon$remote_protocol is null, 1, 0) as "
                                                "n from mon$attachments where mon$attachment_id "
                                                "= current_connection")),
              1);
    // Closing comes before the count below, since isql opens the same file with an engine of its
    // own.
    connection.Database.SetConnected(false);
    EXPECT_FALSE(connection.Database.Connected());
    EXPECT_EQ(items.ItemCountByIsql(), ItemsDatabase::ItemCount);
}

// A new file in dialect 3, its pages written through the system's cache and filled whole; the
// engine's own, as isql-fb reads it once closed; dropped, it is gone.
TEST(TIBDatabase, CreatesANewFileAndDropsIt) {
    // Declared before the connection, the folder is destroyed after it, so the connection has let
    // go of the file by the time the folder is removed.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("new.fdb"));
    IbxConnection connection;
    // Name and login are set by hand, because the Open helper would try to attach to a file that
    // does not exist yet.
    connection.Database.DatabaseName = path;
    connection.Database.Params.Add(QStringLiteral("user_name=SYSDBA"));
    connection.Database.CreateDatabase();
    ASSERT_TRUE(connection.Database.Connected());
    // A second creation on an open connection raises, and the statements below still run on the
    // database made first.
    EXPECT_THROW(connection.Database.CreateDatabase(), EIBError);
    connection.Execute(QStringLiteral("create table items (id bigint)"));
    // Firebird finishes creating a table at commit; without this commit the insert below could not
    // use it.
    connection.Transaction.Commit();
    // The value is above 2147483647, so it comes back whole only if 64 bits are kept all the way.
    connection.Execute(QStringLiteral("insert into items values (5000000000)"));
    connection.Transaction.Commit();
    connection.Database.SetConnected(false);
    EXPECT_EQ(firebird::QueryRows(path, QStringLiteral("select MON$SQL_DIALECT, MON$FORCED_WRITES, "
                                                       "MON$RESERVE_SPACE, (select max(id) from "
                                                       "items) as ID from MON$DATABASE"))
                  .trimmed(),
              QStringLiteral("MON$SQL_DIALECT                 3\n"
                             "MON$FORCED_WRITES               0\n"
                             "MON$RESERVE_SPACE               0\n"
                             "ID                              5000000000"));
    // The database is opened anew and read from before the drop, so the drop meets a connection in
    // use and must leave neither an attachment nor a transaction behind.
    connection.Open(path);
    connection.Integer(QString::fromLatin1(CountUserAttachments));
    connection.Database.DropDatabase();
    EXPECT_FALSE(connection.Database.Connected());
    EXPECT_FALSE(connection.Transaction.InTransaction());
    EXPECT_FALSE(QFile::exists(path));
}

// The engine refuses to create over a file, whatever it holds.
TEST(TIBDatabase, AnExistingFileIsNeverCreatedOver) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("taken.fdb"));
    QFile taken(path);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("not a database");
    // QFile buffers what is written; closing puts the text on disk before the engine looks at the
    // file.
    taken.close();
    IbxConnection connection;
    connection.Database.DatabaseName = path;
    try {
        connection.Database.CreateDatabase();
        FAIL() << "created over " << path.toStdString();
    } catch (const EIBError& error) {
        // EEXIST is the system's own code for an exclusive creation that finds the file there, so
        // the error carries the cause from the system and not just the engine's text.
        EXPECT_EQ(error.OsError, EEXIST) << error.Message.toStdString();
        EXPECT_EQ(error.DatabaseName, path);
    }
    EXPECT_FALSE(connection.Database.Connected());
    // Reading the file back shows that the refusal came before anything was written or truncated.
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("not a database"));
}

TEST(TIBDatabase, ANameWithAZeroCharacterIsRefusedRatherThanCutShort) {
    ItemsDatabase items;
    IbxConnection connection;
    // The part before the zero names a database that exists. A name cut at the zero, as a C string
    // would be, would therefore open without an error, and the exception shows that the whole name
    // was looked at.
    const QString cut = items.Name() + QChar(0) + QStringLiteral("-elsewhere.fdb");
    EXPECT_THROW(connection.Open(cut), EIBError);
    EXPECT_FALSE(connection.Database.Connected());
}

TEST(TIBDatabase, SettingTheCurrentValueDoesNothing) {
    ItemsDatabase items;
    IbxConnection connection;
    // Nothing has been opened yet, so this is the closed half of the rule: setting false on a
    // closed connection must pass quietly.
    connection.Database.SetConnected(false);
    connection.Open(items.Name());
    connection.Execute(QStringLiteral("delete from items where id = 1"));
    // Connecting again here would end the transaction that holds the delete, or add a second
    // attachment. The checks below rule out both: the transaction is still open, one attachment is
    // counted, and the count of 3 - 1 = 2 items is the uncommitted delete seen by its own
    // transaction.
    connection.Database.SetConnected(true);
    EXPECT_TRUE(connection.Transaction.InTransaction());
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountUserAttachments)), 1);
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount - 1);
}

TEST(TIBDatabase, AnEmptyUserNameIsSentAndTheEmbeddedEngineTakesItAsSysdba) {
    ItemsDatabase items;
    IbxConnection connection;
    connection.Open(items.Name(), QString(), QString());
    // The login entry is present with nothing after the equals sign, which is different from
    // leaving the entry out.
    EXPECT_EQ(connection.Database.Params[0], QStringLiteral("user_name="));
    EXPECT_EQ(connection.Integer(QStringLiteral(
                  "select iif(current_user = 'SYSDBA', 1, 0) as n from rdb$database")),
              1);
}

// The test program runs in the C locale, from whose encoding the client library could not
// convert a login that is not ASCII.
TEST(TIBDatabase, ANonAsciiLoginIsSentAsUtf8) {
    ItemsDatabase items;
    IbxConnection connection;
    // The name has 8 letters and takes 16 bytes in UTF-8. A length of 8 below means that the
    // engine decoded the bytes as UTF-8; bytes taken one by one as characters would give 16.
    connection.Open(items.Name(), QStringLiteral("Оператор"), QStringLiteral("пароль"));
    EXPECT_EQ(connection.Integer(QStringLiteral("select char_length(current_user) as n from "
                                                "rdb$database")),
              8);
}

// A target that cannot be opened, with the error expected from it. Both texts are templates,
// filled in by the test because the folder and the port are known only when it runs.
struct OpenFailure {
    // %1 is a scratch folder, %2 a loopback port where nothing listens.
    const char* databaseName;
    // The error text; for a file, %1 is its path.
    const char* message;
    // The engine's error code, compared with IBErrorCode and so checked apart from the wording.
    long errorCode;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// OpenFailure. Without it a failing case would be shown as raw bytes.
void PrintTo(const OpenFailure& failure, std::ostream* out) {
    *out << failure.databaseName;
}

class TIBDatabaseOpenFailure : public ::testing::TestWithParam<OpenFailure> {};

// Fills in the target's name, tries to open it, and compares text, code and line breaks with the
// case. FAIL leaves the test at once if the opening succeeds.
TEST_P(TIBDatabaseOpenFailure, RaisesTheEnginesTextAndStaysClosed) {
    const OpenFailure& failure = GetParam();
    QTemporaryDir folder;
    const QString databaseName =
        QString::fromUtf8(failure.databaseName)
            .replace(QStringLiteral("%2"), QString::number(testserver::ClosedPort()))
            .arg(folder.path());
    IbxConnection connection;
    try {
        connection.Open(databaseName);
        FAIL() << "opened " << databaseName.toStdString();
    } catch (const EIBError& error) {
        // The whole database name fills the marker in the file case. The network text has no
        // marker, since it names the host and not the path.
        EXPECT_EQ(error.Message, QString::fromUtf8(failure.message).arg(databaseName));
        EXPECT_EQ(error.IBErrorCode, failure.errorCode);
        ExpectLinesJoinedByCrLf(error.Message);
    }
    // This also runs after the catch, so a failed opening must not leave the component believing
    // that it is connected.
    EXPECT_FALSE(connection.Database.Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, TIBDatabaseOpenFailure,
    ::testing::Values(OpenFailure{"%1/missing.fdb",
                                  "I/O error during \"open\" operation for file \"%1\"\r\n"
                                  "Error while trying to open file\r\n"
                                  "No such file or directory",
                                  isc_io_error},
                      // The client's own network text comes back.
                      OpenFailure{"127.0.0.1/%2:%1/x.fdb",
                                  "Unable to complete network request to host \"127.0.0.1\".\r\n"
                                  "Failed to establish a connection.",
                                  isc_network_error}));

// Unlike the failures above, this error has a single line, so the text is compared whole and
// ExpectLinesJoinedByCrLf, which demands at least two lines, is not used.
TEST(TIBDatabase, ANonDatabaseFileIsReportedInOneLine) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plain.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    IbxConnection connection;
    try {
        connection.Open(path);
        FAIL() << "opened a text file";
    } catch (const EIBError& error) {
        EXPECT_EQ(error.Message, QStringLiteral("file %1 is not a valid database").arg(path));
    }
}

// Pairs a default action with the number of items it must leave after two of the three are
// deleted.
struct ClosingCase {
    TIBTransaction::TTransactionAction defaultAction;
    // Commit keeps both deletes, 3 - 2 = 1; rollback undoes them and leaves 3.
    qint64 itemsAfterwards;
};

void PrintTo(const ClosingCase& closing, std::ostream* out) {
    *out << (closing.defaultAction == TIBTransaction::TTransactionAction::TACommit ? "commit"
                                                                                   : "rollback");
}

class TIBDatabaseClosing : public ::testing::TestWithParam<ClosingCase> {};

// Neither Commit nor Rollback is called here, so closing alone decides the fate of the deletes.
// The count comes from isql after the close, which shows what reached the file and not what the
// connection saw.
TEST_P(TIBDatabaseClosing, EndsTheOpenTransactionWithItsDefaultAction) {
    ItemsDatabase items;
    IbxConnection connection;
    const ClosingCase& closing = GetParam();
    connection.Transaction.DefaultAction = closing.defaultAction;
    connection.Open(items.Name());
    connection.Execute(QStringLiteral("delete from items where id = 1"));
    connection.Execute(QStringLiteral("delete from items where id = 2"));
    connection.Database.SetConnected(false);
    EXPECT_FALSE(connection.Transaction.InTransaction());
    EXPECT_EQ(items.ItemCountByIsql(), closing.itemsAfterwards);
}

INSTANTIATE_TEST_SUITE_P(
    DefaultActions, TIBDatabaseClosing,
    ::testing::Values(ClosingCase{TIBTransaction::TTransactionAction::TACommit, 1},
                      ClosingCase{TIBTransaction::TTransactionAction::TARollback, 3}));

TEST(TIBDatabase, ClosingRollsBackACommitThatFailsWithoutReport) {
    ItemsDatabase items;
    // Both statements below have to succeed, as an exception from Execute would end the test. The
    // trouble thus comes up during the close, when the transaction is to be committed.
    items.RefuseCommitsOfNegativeIds();
    IbxConnection connection;
    connection.Open(items.Name());
    connection.Execute(QStringLiteral("delete from items where id = 1"));
    connection.Execute(QStringLiteral("insert into items values (-1)"));
    // Closing must go through to the end in spite of the failed commit: no exception, no
    // connection, no transaction left.
    EXPECT_NO_THROW(connection.Database.SetConnected(false));
    EXPECT_FALSE(connection.Database.Connected());
    EXPECT_FALSE(connection.Transaction.InTransaction());
    EXPECT_EQ(items.ItemCountByIsql(), ItemsDatabase::ItemCount);
}

TEST(TIBDatabase, ClosingClosesTheOpenQueryAndCanBeOpenedAgain) {
    ItemsDatabase items;
    IbxConnection connection;
    connection.Open(items.Name());
    connection.Query.SQL.Add(QString::fromLatin1(CountItems));
    connection.Query.Open();
    // The query is still open at this point, and closing the database has to close it as well, or
    // it would hold a statement of a connection that is gone.
    connection.Database.SetConnected(false);
    EXPECT_FALSE(connection.Query.Active());
    // Only the flag is set: the name and login given to Open earlier are still in the component
    // and serve for the second opening.
    connection.Database.SetConnected(true);
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
}

TEST(TIBDatabase, DestroyingTheComponentsRollsBackAndDetaches) {
    ItemsDatabase items;
    {
        // Held by pointer in a block of its own, so that the destructors run before the count.
        // Nothing is closed or committed by hand: they meet an uncommitted delete of all rows and
        // an open query.
        auto connection = std::make_unique<IbxConnection>();
        connection->Open(items.Name());
        connection->Execute(QStringLiteral("delete from items"));
        // Add appends to the text already there, so the query is emptied first.
        connection->Query.SQL.Clear();
        connection->Query.SQL.Add(QString::fromLatin1(CountItems));
        connection->Query.Open();
    }
    // The embedded engine of isql opens the file only when this process holds it no more.
    EXPECT_EQ(items.ItemCountByIsql(), ItemsDatabase::ItemCount);
}

TEST(TIBDatabase, ReadsWhatTheEngineTellsOfTheConnectionAsItOpensAndForgetsItAsItCloses) {
    ItemsDatabase items;
    // The false stands for an attachment that is not remote; the same check runs with true through
    // the servers.
    IbxConnection().ExpectInfoWhileOpen(items.Name(), false);
}

// A database name and whether it must be taken as naming a server.
struct NameCase {
    const char* name;
    bool server;
};

void PrintTo(const NameCase& name, std::ostream* out) {
    *out << name.name;
}

class TIBDatabaseName : public ::testing::TestWithParam<NameCase> {};

// Looks at the text alone: no connection is made and the hosts need not exist.
TEST_P(TIBDatabaseName, NamesAServerWithAHostInFrontOfTheFirstColon) {
    EXPECT_EQ(TIBDatabase::NamesServer(QString::fromUtf8(GetParam().name)), GetParam().server);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TIBDatabaseName,
    ::testing::Values(NameCase{"/var/lib/zhtl/db/ZHTL.IB", false}, NameCase{"zhtl.fdb", false},
                      NameCase{"zhtlserver:/opt/zhtl/db/ZHTL.IB", true},
                      NameCase{"192.168.1.10:C:\\ZHTL\\DB\\ZHTL.IB", true},
                      NameCase{"localhost/3051:/srv/zhtl.fdb", true},
                      NameCase{"inet://zhtlserver/opt/zhtl/db/ZHTL.IB", true},
                      // A colon in front or at the end leaves no host or no path.
                      NameCase{":/srv/zhtl.fdb", false}, NameCase{"zhtlserver:", false}));

TEST(TIBDatabase, RepeatedOpeningAndClosingLeavesNoAttachment) {
    ItemsDatabase items;
    // One connection stays attached through all the cycles and does the counting at the end.
    IbxConnection watcher;
    watcher.Open(items.Name());
    IbxConnection connection;
    for (int cycle = 0; cycle < 200; ++cycle) {
        connection.Open(items.Name());
        ASSERT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
        // Each cycle also has a query that fails while it runs, so an attachment kept alive by a
        // failed statement would show in the count as well.
        EXPECT_THROW(connection.Integer(QStringLiteral("select 1/0 as n from rdb$database")),
                     EIBError);
        connection.Database.SetConnected(false);
    }
    // The 1 is the watcher itself. It looks at the monitoring table for the first time here, after
    // the loop: Firebird freezes these tables at a transaction's first look, so an earlier read
    // would hide what the cycles left.
    EXPECT_EQ(watcher.Integer(QString::fromLatin1(CountUserAttachments)), 1);
}

} // namespace
