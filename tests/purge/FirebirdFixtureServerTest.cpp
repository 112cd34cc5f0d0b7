// A database made for a test server is reached through that server, as the test user, who owns
// it, and has the on-disk structure of that server's engine. Needs the servers running
// (tools/fbserver start, tools/fbserver --engine 4 start).
#include "tests/support/FirebirdFixture.h"
#include "tests/support/TestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The parameter is the server to test, so the same checks run once for each entry of
// ServerReaches.
class FirebirdFixtureServerTest : public testing::TestWithParam<Reach> {};

TEST_P(FirebirdFixtureServerTest, ServerDatabaseIsReachedRemotelyAsItsOwner) {
    // The server must be chosen first: the database is created on it, and the port and user
    // checked below are its own.
    ASSERT_TRUE(UseServerOf(GetParam()));
    const QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString database = firebird::CreateServerDatabase(
        directory.filePath(QStringLiteral("served.fdb")),
        QStringLiteral("create table T (ID integer); commit; insert into T values (7);"));

    // The returned name has the form host/port:path, which makes a client go through the server
    // even though the file is on this machine.
    EXPECT_EQ(database, QStringLiteral("localhost/%1:%2")
                            .arg(testserver::Port())
                            .arg(directory.filePath("served.fdb")));
    EXPECT_EQ(firebird::QueryInteger(database, QStringLiteral("select ID from T")), 7);
    // An embedded attachment has no remote protocol, so the count would be 0 if the file had been
    // opened directly.
    EXPECT_EQ(firebird::QueryInteger(database,
                                     QStringLiteral("select count(*) from MON$ATTACHMENTS where "
                                                    "MON$ATTACHMENT_ID = current_connection and "
                                                    "MON$REMOTE_PROTOCOL starting with 'TCP'")),
              1);
    // One arg() call fills both places of %1. Firebird keeps unquoted user names in upper case,
    // hence upper(). The count is 1 when both the owner and the current user match.
    EXPECT_EQ(firebird::QueryInteger(
                  database, QStringLiteral("select count(*) from MON$DATABASE where "
                                           "MON$OWNER = upper('%1') and current_user = upper('%1')")
                                .arg(testserver::User())),
              1);
    // Firebird 3 writes on-disk structure 12, Firebird 4 structure 13.
    const int engine = GetParam() == Reach::Firebird4Server ? 4 : 3;
    // For engine 3 this expects 3 + 9 = 12, for engine 4 it expects 13.
    EXPECT_EQ(
        firebird::QueryInteger(database, QStringLiteral("select MON$ODS_MAJOR from MON$DATABASE")),
        engine + 9);
    // iif() turns the comparison into 1 or 0 because the helper reads integers. The dot after the
    // number keeps "3." from matching a version such as 30.
    EXPECT_EQ(firebird::QueryInteger(
                  database, QStringLiteral("select iif(rdb$get_context('SYSTEM', "
                                           "'ENGINE_VERSION') starting with '%1.', 1, 0) from "
                                           "rdb$database")
                                .arg(engine)),
              1);
}

INSTANTIATE_TEST_SUITE_P(Servers, FirebirdFixtureServerTest, testing::ValuesIn(ServerReaches),
                         ReachCaseName);

} // namespace
