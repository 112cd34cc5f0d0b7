// The loopback server killed while the window's deletion runs through it: the transaction
// dies with the server, so every selected row is still there afterwards and never a part is
// gone; the window says so and goes on working.
#include "tests/faults/LoopbackServerProcess.h"
#include "tests/faults/RunningStatementWatch.h"
#include "tests/forms/TableRows.h"
#include "tests/forms/WindowFixture.h"
#include "tests/platform/ibx/DeletionGate.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestServer.h"

#include <QTest>
#include <optional>

namespace {

using namespace firebird;

QString Counts(qint64 items, qint64 transfers) {
    return QStringLiteral("РПО/Переводы=%1/%2").arg(items).arg(transfers);
}

using ServerDeath = WindowFixture;

TEST_F(ServerDeath, KilledDuringTheDeletesLeavesAllOrNothingAndTheWindowGoesOn) {
    const QString database = CreateServerDatabase(dir.filePath(QStringLiteral("served.fdb")),
                                                  FixtureScript(QStringLiteral("tricky")));
    const QString password = testserver::Password();
    WriteIniFor(database, testserver::User(), password);
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));

    // The loop over the items stands before item 160, past others it has deleted, until the
    // server is gone: a run that did not stand or fall as one would leave those gone.
    std::optional<DeletionGate> gate;
    gate.emplace(database, QStringLiteral("RPO"), 160, testserver::User(), password);
    LoopbackServerProcess server;
    RunningStatementWatch watch(database, QStringLiteral("execute block "), [&] { server.Kill(); });
    AnswerMessageBox(QMessageBox::Yes);
    const auto error = AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    watch.Stop();
    ASSERT_TRUE(server.Killed()) << "the deletion's loop over the items was never seen running";
    server.Restart();
    EXPECT_FALSE(gate->OpenedByItself()) << "the deletion outlived the server";
    gate.reset();

    ASSERT_TRUE(error->Shown);
    EXPECT_EQ(error->Icon, QMessageBox::Critical);
    // Killed before the commit, the deletion says first that nothing went, which must be so.
    EXPECT_TRUE(error->Text.startsWith(
        QStringLiteral("Ничего не удалено.\nСервер базы данных недоступен.\n")))
        << error->Text;
    EXPECT_TRUE(error->Text.contains(QStringLiteral("connection"))) << error->Text;
    EXPECT_FALSE(error->Text.contains(password)) << error->Text;
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    EXPECT_EQ(TableRows::Of(database), TableRows::AllTricky());

    StepDayDown(form1->Date2);
    EXPECT_EQ(form1->Label4->Caption(), Counts(8, 2));
}

} // namespace
