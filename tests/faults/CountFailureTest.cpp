// A refresh that connects but cannot count (a login without the right to read one of the
// tables): the window shows the engine's text, keeps no connection open, never asks to delete on
// counts that are not the range's, and counts again once the right is there.
#include "tests/forms/TableRows.h"
#include "tests/forms/WindowFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/ModalAnswers.h"

#include <QTest>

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
    // Both counts are one statement: neither was read.
    EXPECT_EQ(form1->RpoCount, 0);
    EXPECT_EQ(form1->RemittanceCount, 0);
    // The database opened: the path label says so, though the counts failed.
    EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
    EXPECT_TRUE(form1->Label4->Caption().isEmpty());

    // Those are not the range's counts: the deletion counts again before it asks, and asks
    // nothing when that fails too.
    const auto again = AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(again->Shown);
    EXPECT_EQ(again->Text, error->Text);
    EXPECT_EQ(TableRows::Of(database), TableRows::AllTricky());

    RunScript(database, QStringLiteral("grant select on REMITTANCE to user CLERK;\n"));
    const auto confirmation = AnswerMessageBox(QMessageBox::No);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(confirmation->Text.startsWith(QStringLiteral("Уверены что хотите удалить 10 "
                                                             "записей РПО и \n3 записей")))
        << confirmation->Text;
    EXPECT_EQ(form1->Label4->Caption(), QStringLiteral("РПО/Переводы=10/3"));
    StepDayDown(form1->Date2);
    EXPECT_EQ(form1->Label4->Caption(), QStringLiteral("РПО/Переводы=8/2"));
}

// Saved settings that reach a database whose counts fail: the path is no longer red, since the
// database opened, and the failure is shown.
TEST_F(CountFailure, AfterSavedSettingsThePathTellsTheDatabaseOpened) {
    const QString database = TrickyDatabase();
    RunScript(database, QStringLiteral("grant select on RPO to user CLERK;\n"));
    WriteIniFor(dir.filePath(QStringLiteral("missing.fdb")), QStringLiteral("CLERK"));
    CreateWindows();
    ASSERT_EQ(form1->Label1->Font()->Color(), clRed);
    std::shared_ptr<MessageBoxSeen> error;
    InSettings([&](TForm2& settings) {
        settings.Edit1->setFocus();
        settings.Edit1->selectAll();
        QTest::keyClick(settings.Edit1, Qt::Key_Delete);
        QTest::keyClicks(settings.Edit1, database);
        error = AnswerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(settings.BitBtn2, Qt::LeftButton);
    });
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->Shown);
    EXPECT_TRUE(error->Text.contains(QStringLiteral("REMITTANCE"))) << error->Text;
    EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
    EXPECT_TRUE(form1->Label4->Caption().isEmpty());
    EXPECT_FALSE(form1->IBDatabase1->Connected());
}

} // namespace
