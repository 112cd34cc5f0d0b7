// A connection string, login and password that read as SQL: the engine receives the path and
// the login exactly as typed, the only statements that reach it are the ones made from the
// two dates, and the deletion removes what it removes with ordinary settings.
#include "purge/PurgeStatements.h"
#include "tests/forms/WindowFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QTest>

namespace {

using namespace firebird;

// Each attachment and each delete statement of the database, as the engine saw them.
const QString EngineLog = QStringLiteral(R"(
create table CONNECT_LOG (ATTACHMENT_NAME varchar(1000), USER_NAME varchar(63));
create table STATEMENT_LOG (STATEMENT_ID bigint, SQL_TEXT blob sub_type text);
set term ^;
create trigger LOG_CONNECT on connect as
begin
    insert into CONNECT_LOG select MON$ATTACHMENT_NAME, current_user from MON$ATTACHMENTS
        where MON$ATTACHMENT_ID = current_connection;
end^
create procedure LOG_STATEMENT as
begin
    -- A transaction of its own sees the monitoring tables as they are now.
    in autonomous transaction do
        insert into STATEMENT_LOG select s.MON$STATEMENT_ID, s.MON$SQL_TEXT
            from MON$STATEMENTS s
            where s.MON$ATTACHMENT_ID = current_connection and s.MON$STATE = 1
                and not exists (select 1 from STATEMENT_LOG l
                                where l.STATEMENT_ID = s.MON$STATEMENT_ID);
end^
create trigger LOG_RPO for RPO before delete as begin execute procedure LOG_STATEMENT; end^
create trigger LOG_REMITTANCE for REMITTANCE before delete as
begin execute procedure LOG_STATEMENT; end^
create trigger LOG_PAYSUMS for RPOPAYSUM_VALUES before delete as
begin execute procedure LOG_STATEMENT; end^
set term ;^
grant select, delete on RPO to public;
grant select, delete on REMITTANCE to public;
grant select, delete on RPOPAYSUM_VALUES to public;
grant insert on CONNECT_LOG to public;
grant select, insert on STATEMENT_LOG to public;
grant execute on procedure LOG_STATEMENT to public;
)");

const QString HostileFolder = QStringLiteral("x' OR 1=1 --");
const QString HostileFile = QStringLiteral("'; delete from RPO; --\".fdb");

QString SqlText(QString text) {
    return '\'' + text.replace('\'', QStringLiteral("''")) + '\'';
}

// The embedded engine takes any login, so it gets one that looks like SQL; through a server
// only the test user gets in.
struct Login {
    QString user;
    QString password;
};

Login LoginFor(Reach reach) {
    if (ThroughServer(reach))
        return {testserver::User(), testserver::Password()};
    return {QStringLiteral("X' OR 1=1 --"), QStringLiteral("' OR '1'='1'; delete from RPO; --")};
}

class HostileSettings : public WindowFixture, public testing::WithParamInterface<Reach> {
protected:
    // The tricky fixture with the engine's log, under the hostile folder and file names.
    QString Database(const QString& path) const {
        const QString script = FixtureScript(QStringLiteral("tricky")) + EngineLog;
        if (!ThroughServer(GetParam())) {
            CreateDatabase(path, script);
            return path;
        }
        return CreateServerDatabase(path, script);
    }
    static qint64 Count(const QString& database, const QString& select) {
        return QueryInteger(database, QStringLiteral("select count(*) from ") + select);
    }
};

TEST_P(HostileSettings, ReachTheEngineUnchangedAndNeverBecomeSql) {
    const QString folder = dir.filePath(HostileFolder);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + '/' + HostileFile;
    ASSERT_TRUE(UseServerOf(GetParam()));
    const QString database = Database(path);
    const Login login = LoginFor(GetParam());
    WriteIniFor(database, login.user, login.password);
    CreateWindows();
    EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
    EXPECT_EQ(form1->Label4->Caption(), QStringLiteral("РПО/Переводы=%1/%2")
                                            .arg(tricky::MainRpoCount)
                                            .arg(tricky::MainRemittanceCount));
    AnswerMessageBox(QMessageBox::Yes);
    const auto result = AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(result->Text.startsWith(QStringLiteral("Удалено РПО: 10,"))) << result->Text;
    EXPECT_EQ(QueryIntegers(database, QStringLiteral("select ID from RPO order by ID")),
              tricky::MainSurvivingRpo);
    EXPECT_EQ(
        QueryIntegers(database, QStringLiteral("select ID from RPOPAYSUM_VALUES order by ID")),
        tricky::MainSurvivingPaySums);
    EXPECT_EQ(QueryIntegers(database, QStringLiteral("select ID from REMITTANCE order by ID")),
              tricky::MainSurvivingRemittance);

    // Every attachment came under the path and the login as typed (the engine keeps user
    // names in upper case), but isql's own as SYSDBA.
    const QString asTyped = QStringLiteral("ATTACHMENT_NAME = %1 and USER_NAME = %2")
                                .arg(SqlText(path), SqlText(login.user.toUpper()));
    EXPECT_GT(Count(database, QStringLiteral("CONNECT_LOG where ") + asTyped), 0);
    EXPECT_EQ(
        Count(database,
              QStringLiteral("CONNECT_LOG where not (%1) and USER_NAME <> 'SYSDBA'").arg(asTyped)),
        0);
    // The window runs the loop form on Firebird 3 and 4.
    const auto statements =
        PurgeStatements(tricky::MainFirst, tricky::MainLast, PurgeForm::OneItemLoop);
    EXPECT_EQ(Count(database, QStringLiteral("STATEMENT_LOG")), statements.size());
    for (const PurgeStatement& statement : statements)
        EXPECT_EQ(Count(database, QStringLiteral("STATEMENT_LOG where SQL_TEXT = ") +
                                      SqlText(statement.Text)),
                  1)
            << statement.Text;
}

INSTANTIATE_TEST_SUITE_P(Reaches, HostileSettings, testing::ValuesIn(EveryReach), ReachCaseName);

} // namespace
