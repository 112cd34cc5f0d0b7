// The connection a deletion works on, opened through a server before the question and held
// while the user reads it: what it must leave behind whatever the answer, and what becomes of
// a deletion whose connection the server has dropped meanwhile, as an idle link's timeout or
// an administrator drops it.
#include "platform/forms/TApplication.h"
#include "tests/faults/CountedLink.h"
#include "tests/forms/MessageBoxWatch.h"
#include "tests/forms/TableRows.h"
#include "tests/forms/WindowFixture.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestServer.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <optional>

namespace {

using namespace firebird;

const TableRows AllTrickyRows = TableRows::AllTricky();

class HeldConnection : public WindowFixture, public testing::WithParamInterface<Reach> {
protected:
    // The order matters: the link's constructor reads the test server's port, so the server is
    // chosen first, and the settings need the link's own port before the windows are created from
    // them.
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(UseServerOf(GetParam()));
        const QString path = dir.filePath(QStringLiteral("served.fdb"));
        served = CreateServerDatabase(path, FixtureScript(QStringLiteral("tricky")));
        link.emplace();
        WriteIniFor(link->ConnectionString(path), testserver::User(), testserver::Password());
        CreateWindows();
    }

    // Ends the connection `id` from outside, as an administrator of the server may.
    void EndConnection(qint64 id) const {
        // Goes in by the direct connection string, so the relay neither carries nor counts this
        // connection. It is committed and closed before the caller answers the question.
        IbxConnection administrator;
        administrator.Open(served, testserver::User(), testserver::Password());
        administrator.Execute(
            QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(id));
        administrator.Transaction.Commit();
        administrator.Database.SetConnected(false);
    }

    QString served;
    // Optional because it can be built only in SetUp, once the server is known. The program
    // connects through it, while the checks use `served` and stay out of the counts.
    std::optional<CountedLink> link;
};

TEST_P(HeldConnection, IsOpenWhileTheQuestionIsAndClosedWhateverTheAnswer) {
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        bool heldOpen = false;
        Application->AnswerNextModal([&](QWidget* dialog) {
            heldOpen = form1->IBDatabase1->Connected();
            qobject_cast<QMessageBox*>(dialog)->button(answer)->click();
        });
        if (answer == QMessageBox::Yes)
            AnswerMessageBox(QMessageBox::Ok);
        const CountedLink::ActionTraffic traffic =
            link->During([&] { QTest::mouseClick(form1->BitBtn1, Qt::LeftButton); });
        EXPECT_TRUE(heldOpen) << answer;
        EXPECT_FALSE(form1->IBDatabase1->Connected()) << answer;
        // The held connection, and after «Да» the progress watcher's beside it and the
        // collection's of old versions once it has closed, which the relay may count beside
        // it too: it sees a connection end only once its end reaches it.
        EXPECT_GE(traffic.Connections, 1) << answer << testing::PrintToString(traffic);
        EXPECT_LE(traffic.Connections + traffic.BesideConnections,
                  answer == QMessageBox::No ? 1 : 3)
            << answer << testing::PrintToString(traffic);
        EXPECT_EQ(traffic.LeftOpen, 0) << answer << testing::PrintToString(traffic);
        EXPECT_EQ(TableRows::Of(served),
                  answer == QMessageBox::No ? AllTrickyRows : TableRows::MainSurvivors());
    }
}

TEST_P(HeldConnection, DroppedWhileTheQuestionWasOpenIsOpenedAgainForTheDeletion) {
    const MessageBoxWatch boxes;
    Application->AnswerNextModal([&](QWidget* dialog) {
        EndConnection(form1->IBDatabase1->AttachmentId());
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(TableRows::Of(served), TableRows::MainSurvivors());
    EXPECT_EQ(form1->Label4->Caption(), QStringLiteral("РПО/Переводы=2/0"));
    // No failure: the box that tells what went, and nothing else.
    ASSERT_EQ(boxes.Seen().size(), 1) << boxes.Seen().join(QLatin1Char('\n'));
    EXPECT_TRUE(boxes.Seen().front().startsWith(QStringLiteral("Удалено РПО: 10,")))
        << boxes.Seen().front();
    EXPECT_FALSE(form1->IBDatabase1->Connected());
}

// The embedded engine is left out, as the relay needs a server's port to forward to.
INSTANTIATE_TEST_SUITE_P(Servers, HeldConnection,
                         testing::Values(Reach::Firebird3Server, Reach::Firebird4Server),
                         ReachCaseName);

} // namespace
