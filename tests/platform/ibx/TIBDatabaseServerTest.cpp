// "host:path" through each test server (tools/fbserver) as the test user: the login
// the server refuses, work committed when the connection closes, and no attachment left behind.
#include "platform/ibx/EIBError.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

constexpr const char* CountItems = "select count(*) as n from items";
constexpr const char* RefusedLogin = "Your user name and password are not defined. Ask your "
                                     "database administrator to set up a Firebird login.";

QString TestUser() {
    return testserver::User();
}
QString TestPassword() {
    return testserver::Password();
}

class TIBDatabaseServerTest : public ::testing::TestWithParam<Reach> {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseServerOf(GetParam()));
        items.emplace(GetParam());
    }

    void OpenAsTestUser() { connection.Open(items->Name(), TestUser(), TestPassword()); }

    std::optional<ItemsDatabase> items;
    IbxConnection connection;
};

TEST_P(TIBDatabaseServerTest, AHostPrefixReachesTheServer) {
    OpenAsTestUser();
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
    EXPECT_EQ(connection.Integer(QStringLiteral(
                  "select iif(mon$remote_protocol starting with 'TCP', 1, 0) as n from "
                  "mon$attachments where mon$attachment_id = current_connection")),
              1);
}

// What the server tells comes through the network like the embedded engine's.
TEST_P(TIBDatabaseServerTest, ReadsWhatTheServerTellsOfTheConnectionAsItOpensAndForgetsIt) {
    connection.ExpectInfoWhileOpen(items->Name(), true, TestUser(), TestPassword());
}

// Over a long link each question tells: an opening asks nothing the work does not read, and
// what the server tells of the connection comes in one question, once.
TEST_P(TIBDatabaseServerTest, AsksWhatTheServerTellsOnlyOnceSomethingReadsIt) {
    TcpRelay relay(testserver::Port(), std::chrono::milliseconds(2));
    const QString name =
        QStringLiteral("localhost/%1:%2").arg(relay.Port()).arg(items->Name().section(':', 1));
    const auto settled = [&relay] {
        for (int waited = 0; relay.Counted().OpenConnections() > 0 && waited < 500; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return relay.Counted().RoundTrips();
    };
    connection.Open(name, TestUser(), TestPassword());
    connection.Database.SetConnected(false);
    const int bare = settled();
    ASSERT_GT(bare, 0);

    connection.Open(name, TestUser(), TestPassword());
    ASSERT_TRUE(connection.Database.ServerVersion());
    EXPECT_GT(connection.Database.AttachmentId(), 0);
    EXPECT_TRUE(connection.Database.Remote());
    EXPECT_TRUE(connection.Database.ServerVersion());
    connection.Database.SetConnected(false);
    EXPECT_EQ(settled() - bare, bare + 1);
}

TEST_P(TIBDatabaseServerTest, ClosingCommitsTheDeletesOfTheTransaction) {
    OpenAsTestUser();
    connection.Execute(QStringLiteral("delete from items where id = 1"));
    connection.Execute(QStringLiteral("delete from items where id = 3"));
    EXPECT_EQ(items->ItemCountByIsql(), ItemsDatabase::ItemCount);
    connection.Database.SetConnected(false);
    EXPECT_EQ(items->ItemCountByIsql(), 1);
}

// The server makes every fourth refused login from one address wait 8 s, so these tests refuse
// as few as they can.
TEST_P(TIBDatabaseServerTest, AWrongPasswordIsRefusedWithTheServersTextAndLeavesItClosed) {
    try {
        connection.Open(items->Name(), TestUser(), QStringLiteral("wrong"));
        FAIL() << "logged in with a wrong password";
    } catch (const EIBError& error) {
        EXPECT_EQ(error.Message, QString::fromLatin1(RefusedLogin));
        EXPECT_EQ(error.IBErrorCode, isc_login);
    }
    EXPECT_FALSE(connection.Database.Connected());
    OpenAsTestUser();
    EXPECT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
}

// The client library would take ISC_USER and ISC_PASSWORD for a login that names no user; an
// empty name is sent as it is and the server refuses it.
TEST_P(TIBDatabaseServerTest, AnEmptyUserNameIsSentAndNotReplacedFromTheEnvironment) {
    qputenv("ISC_USER", testserver::User().toUtf8());
    qputenv("ISC_PASSWORD", testserver::Password().toUtf8());
    try {
        connection.Open(items->Name(), QString(), QString());
        ADD_FAILURE() << "logged in with an empty user name";
    } catch (const EIBError& error) {
        EXPECT_EQ(error.Message, QString::fromLatin1(RefusedLogin));
    }
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
    EXPECT_EQ(connection.Database.Params[0], QStringLiteral("user_name="));
}

TEST_P(TIBDatabaseServerTest, RepeatedOpeningAndClosingLeavesNoAttachment) {
    for (int cycle = 0; cycle < 100; ++cycle) {
        OpenAsTestUser();
        ASSERT_EQ(connection.Integer(QString::fromLatin1(CountItems)), ItemsDatabase::ItemCount);
        EXPECT_THROW(connection.Integer(QStringLiteral("select 1 / 0 as n from rdb$database")),
                     EIBError);
        connection.Database.SetConnected(false);
    }
    // isql's own attachment is the only one.
    EXPECT_EQ(firebird::QueryInteger(
                  items->Name(),
                  QStringLiteral("select count(*) from mon$attachments where mon$system_flag = 0")),
              1);
}

INSTANTIATE_TEST_SUITE_P(Servers, TIBDatabaseServerTest, ::testing::ValuesIn(ServerReaches),
                         ReachCaseName);

} // namespace
