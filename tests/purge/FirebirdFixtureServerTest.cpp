// A database made for the loopback server is reached through the server, as the test user,
// who owns it. Needs the server running (tools/fbserver start).
#include "tests/support/FirebirdFixture.h"
#include "tests/support/TestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FirebirdFixtureServerTest, ServerDatabaseIsReachedRemotelyAsItsOwner) {
    const QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString database = firebird::CreateServerDatabase(
        directory.filePath(QStringLiteral("served.fdb")),
        QStringLiteral("create table T (ID integer); commit; insert into T values (7);"));

    EXPECT_EQ(database, QStringLiteral("localhost/%1:%2")
                            .arg(testserver::Port())
                            .arg(directory.filePath("served.fdb")));
    EXPECT_EQ(firebird::QueryInteger(database, QStringLiteral("select ID from T")), 7);
    EXPECT_EQ(firebird::QueryInteger(database,
                                     QStringLiteral("select count(*) from MON$ATTACHMENTS where "
                                                    "MON$ATTACHMENT_ID = current_connection and "
                                                    "MON$REMOTE_PROTOCOL starting with 'TCP'")),
              1);
    EXPECT_EQ(firebird::QueryInteger(
                  database, QStringLiteral("select count(*) from MON$DATABASE where "
                                           "MON$OWNER = upper('%1') and current_user = upper('%1')")
                                .arg(testserver::User())),
              1);
}

} // namespace
