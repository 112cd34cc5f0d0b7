// A refresh that connects but cannot count (a login without the right to read one of the
// tables): the window shows the engine's text, keeps no counts and no connection open, and
// counts again once the right is there.
#include "tests/forms/WindowFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/ModalAnswers.h"

namespace {

using namespace firebird;

using CountFailure = WindowFixture;

TEST_F(CountFailure, IsShownAndLeavesNoConnectionOpen) {
    const QString database = TrickyDatabase();
    RunScript(database, QStringLiteral("grant select on RPO to user CLERK;\n"));
    WriteIniFor(database, QStringLiteral("CLERK"));
    const auto error = AnswerMessageBox(QMessageBox::Ok);
    CreateWindows();
    ASSERT_TRUE(error->Shown);
    EXPECT_TRUE(error->Text.contains(QStringLiteral("no permission for SELECT access to TABLE "
                                                    "REMITTANCE")))
        << error->Text;
    EXPECT_EQ(form1->Label1->Caption(), database);
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    EXPECT_FALSE(form1->IBTransaction1->InTransaction());
    EXPECT_EQ(form1->RpoCount, 0);
    EXPECT_TRUE(form1->Label4->Caption().isEmpty());

    RunScript(database, QStringLiteral("grant select on REMITTANCE to user CLERK;\n"));
    StepDayDown(form1->Date2);
    EXPECT_EQ(form1->Label4->Caption(), QStringLiteral("РПО/Переводы=8/2"));
}

} // namespace
