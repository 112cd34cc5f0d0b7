// The command line beside the window on the same settings: the same counts for the same range, the
// same survivors of the same deletion, and one deletion at a time between the two; with the
// embedded engine and through each test server.
#include "platform/forms/TApplication.h"
#include "purge/PurgeStatements.h"
#include "tests/console/ProgramCopy.h"
#include "tests/console/TerminalSession.h"
#include "tests/forms/TableRows.h"
#include "tests/forms/WindowFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServer.h"

#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace firebird;

class WindowAndCommandLine : public WindowFixture, public testing::WithParamInterface<Reach> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        program.emplace(dir.filePath(QStringLiteral("command-line")));
    }

    // A fresh copy of the tricky fixture, with the embedded engine or on the server; its
    // settings in `ini`.
    QString Tricky(const QString& name, const QString& ini) {
        const QString path = dir.filePath(name);
        QString database = path;
        QString user = QStringLiteral("SYSDBA");
        QString password;
        if (!ThroughServer(GetParam())) {
            CreateDatabase(path, FixtureScript(QStringLiteral("tricky")));
        } else {
            database = CreateServerDatabase(path, FixtureScript(QStringLiteral("tricky")));
            user = testserver::User();
            password = testserver::Password();
        }
        testfiles::Write(ini, QStringLiteral("[]\nData1=%1\nData2=%2\n[Base]\nFile=%3\nLogin=%4\n"
                                             "Pass=%5\n")
                                  .arg(DateText(tricky::MainFirst), DateText(tricky::MainLast),
                                       database, user, password)
                                  .toUtf8());
        return database;
    }

    // The command line in the same state folder as the window, so that they share the lock.
    QProcessEnvironment Environment() const {
        return program->Environment(
            QStringLiteral("ru_RU.UTF-8"),
            {QStringLiteral("XDG_STATE_HOME=") + qEnvironmentVariable("XDG_STATE_HOME")});
    }

    ProgramCopy::Outcome Run(const QStringList& arguments) const {
        return program->Run(arguments, Environment());
    }

    static QStringList Range(const QString& action, const QDate& first, const QDate& last,
                             const QString& ini) {
        return {action,
                QStringLiteral("--from"),
                DateText(first),
                QStringLiteral("--to"),
                DateText(last),
                QStringLiteral("--settings"),
                ini};
    }

    std::optional<ProgramCopy> program;
};

TEST_P(WindowAndCommandLine, CountTheSameForTheSameRange) {
    ASSERT_TRUE(UseServerOf(GetParam()));
    Tricky(QStringLiteral("tricky.fdb"), IniPath());
    CreateWindows();
    const std::pair<QDate, QDate> ranges[] = {
        {tricky::MainFirst, tricky::MainLast}, {{2012, 12, 28}, {2013, 1, 31}},
        {{2013, 1, 31}, {2013, 1, 31}},        {{2013, 1, 1}, {2013, 3, 31}},
        {{2012, 12, 31}, {2012, 12, 31}},      {{2020, 1, 1}, {2020, 12, 31}}};
    for (const auto& [first, last] : ranges) {
        form1->Date1->SetDate(first);
        form1->Date2->SetDate(last);
        form1->Date1Change(form1.get());
        const auto counted = Run(Range(QStringLiteral("--count"), first, last, IniPath()));
        EXPECT_EQ(counted.exitCode, 0) << counted.err.toStdString();
        EXPECT_EQ(counted.out, form1->Label4->Caption() + QLatin1Char('\n'))
            << DateText(first).toStdString() << "-" << DateText(last).toStdString();
    }
}

// Each on a copy of its own; the window's status line after it is the command line's last.
TEST_P(WindowAndCommandLine, DeleteTheSameRowsOfTheSameRange) {
    ASSERT_TRUE(UseServerOf(GetParam()));
    const QString byWindow = Tricky(QStringLiteral("window.fdb"), IniPath());
    const QString ini = dir.filePath(QStringLiteral("command-line.ini"));
    const QString byCommandLine = Tricky(QStringLiteral("command-line.fdb"), ini);
    CreateWindows();
    AnswerMessageBox(QMessageBox::Yes);
    AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    const auto deleted =
        Run(Range(QStringLiteral("--delete"), tricky::MainFirst, tricky::MainLast, ini) +
            QStringList{QStringLiteral("--yes")});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(TableRows::Of(byCommandLine), TableRows::Of(byWindow));
    EXPECT_EQ(TableRows::Of(byWindow), TableRows::MainSurvivors());
    EXPECT_TRUE(deleted.out.endsWith(form1->Label4->Caption() + QLatin1Char('\n')))
        << deleted.out.toStdString();
}

// The command line waits at its question, holding the database: the window's deletion is
// refused with the error dialog, and deletes nothing.
TEST_P(WindowAndCommandLine, TheWindowIsRefusedWhileTheCommandLineDeletes) {
    ASSERT_TRUE(UseServerOf(GetParam()));
    const QString database = Tricky(QStringLiteral("tricky.fdb"), IniPath());
    CreateWindows();
    TerminalSession commandLine(
        program->Executable(),
        Range(QStringLiteral("--delete"), tricky::MainFirst, tricky::MainLast, IniPath()),
        Environment(), dir.path());
    ASSERT_TRUE(commandLine.WaitFor(QStringLiteral("(да/нет): ").toUtf8()))
        << commandLine.Output().toStdString();
    // Refused before anything is asked: the first box is the refusal.
    const auto error = AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(error->Shown);
    EXPECT_FALSE(Application->HasPendingAnswers());
    EXPECT_EQ(error->Text,
              QStringLiteral("Удаление из этой базы данных уже идёт: его ведёт другой запуск "
                             "программы (процесс %1), в окне или из командной строки.\n"
                             "Дождитесь его окончания и повторите.")
                  .arg(commandLine.Pid()));
    EXPECT_EQ(error->Icon, QMessageBox::Critical);
    EXPECT_EQ(TableRows::Of(database), TableRows::AllTricky());
    commandLine.Type("нет\n");
    EXPECT_EQ(commandLine.Wait(), 0);
    AnswerMessageBox(QMessageBox::Yes);
    AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(TableRows::Of(database), TableRows::MainSurvivors());
}

INSTANTIATE_TEST_SUITE_P(Reaches, WindowAndCommandLine, testing::ValuesIn(EveryReach),
                         ReachCaseName);

} // namespace
