// What each action of the window costs over a long link: connections, and the round trips a
// branch office waits for, one each. The bounds are what the actions cost now; an action that
// comes to cost more fails, and one made cheaper only needs its bound lowered. Every action
// leaves no connection open behind it.
#include "platform/forms/TApplication.h"
#include "tests/faults/CountedLink.h"
#include "tests/forms/TableRows.h"
#include "tests/forms/WindowFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestServer.h"

#include <QTest>
#include <optional>

namespace {

using namespace firebird;

// Late enough that nothing can lean on an instant link, short enough for a quick test.
constexpr std::chrono::milliseconds LinkDelay{5};

enum class Action { StartUp, Refresh, Deletion, SettingsTest };

struct ActionCost {
    Action action;
    std::string name;
    Reach reach;
    int connections;
    int roundTrips;
    // Beside the work: the deletion's progress watcher, which opens its connection as the
    // deletion opens its own; whichever of the two comes second is the one beside.
    int besideConnections;
};

void PrintTo(const ActionCost& cost, std::ostream* out) {
    *out << cost.name;
}

QString Counts(int items, int transfers) {
    return QStringLiteral("РПО/Переводы=%1/%2").arg(items).arg(transfers);
}

class LinkTraffic : public WindowFixture, public testing::WithParamInterface<ActionCost> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(UseServerOf(GetParam().reach));
        const QString path = dir.filePath(QStringLiteral("served.fdb"));
        served = CreateServerDatabase(path, FixtureScript(QStringLiteral("tricky")));
        link.emplace(LinkDelay);
        WriteIniFor(link->ConnectionString(path), testserver::User(), testserver::Password());
    }

    // Runs the action as a person would, checks that it did its work, and counts it.
    CountedLink::ActionTraffic Run(Action action) {
        if (action == Action::StartUp)
            return StartUp();
        CreateWindows();
        EXPECT_EQ(form1->Label4->Caption(),
                  Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
        switch (action) {
        case Action::Refresh:
            return Refresh();
        case Action::Deletion:
            return Deletion();
        case Action::SettingsTest:
            return SettingsTest();
        case Action::StartUp:
            break;
        }
        return {};
    }

    CountedLink::ActionTraffic StartUp() {
        const auto traffic = link->During([&] { CreateWindows(); });
        EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
        EXPECT_EQ(form1->Label4->Caption(),
                  Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
        return traffic;
    }

    CountedLink::ActionTraffic Refresh() {
        const auto traffic = link->During([&] { StepDayDown(form1->Date2); });
        EXPECT_EQ(form1->Label4->Caption(), Counts(8, 2));
        return traffic;
    }

    // From the click on «Удалить» to the new counts, «Да» answered at once.
    CountedLink::ActionTraffic Deletion() {
        const auto question = AnswerMessageBox(QMessageBox::Yes);
        const auto result = AnswerMessageBox(QMessageBox::Ok);
        const auto traffic =
            link->During([&] { QTest::mouseClick(form1->BitBtn1, Qt::LeftButton); });
        EXPECT_TRUE(question->Shown);
        EXPECT_EQ(form1->Label4->Caption(), Counts(2, 0));
        EXPECT_EQ(TableRows::Of(served), TableRows::MainSurvivors());
        return traffic;
    }

    CountedLink::ActionTraffic SettingsTest() {
        CountedLink::ActionTraffic traffic;
        InSettings([&](TForm2& settings) {
            traffic =
                link->During([&] { QTest::mouseClick(settings.SpeedButton2, Qt::LeftButton); });
            EXPECT_EQ(settings.Label4->Caption(), QStringLiteral("Все Ок!"));
        });
        return traffic;
    }

    QString served;
    std::optional<CountedLink> link;
};

TEST_P(LinkTraffic, CostsNoMoreThanNowAndLeavesNoConnectionOpen) {
    const ActionCost& cost = GetParam();
    const CountedLink::ActionTraffic traffic = Run(cost.action);
    // The work went over the link.
    EXPECT_GE(traffic.Connections, 1) << testing::PrintToString(traffic);
    EXPECT_GE(traffic.RoundTrips, traffic.Connections) << testing::PrintToString(traffic);
    // The relay sees a connection end only once its end reaches it, which may come after the
    // next connection has opened: that one is then counted beside it.
    EXPECT_LE(traffic.Connections + traffic.BesideConnections,
              cost.connections + cost.besideConnections)
        << testing::PrintToString(traffic);
    EXPECT_LE(traffic.Connections, cost.connections) << testing::PrintToString(traffic);
    EXPECT_LE(traffic.RoundTrips, cost.roundTrips) << testing::PrintToString(traffic);
    EXPECT_EQ(traffic.LeftOpen, 0) << testing::PrintToString(traffic);
    RecordProperty("traffic", testing::PrintToString(traffic));
}

// A connection costs four round trips to open (five on Firebird 4) and one to close; a
// transaction one to start and one to commit; a select two, any other statement one; the
// server's version and the connection's id, asked only where the work needs them, one.
INSTANTIATE_TEST_SUITE_P(
    Actions, LinkTraffic,
    testing::Values(
        // The counts' connection is the test: the transaction and one select of both counts.
        ActionCost{Action::StartUp, "StartUp_Firebird3Server", Reach::Firebird3Server, 1, 9, 0},
        ActionCost{Action::StartUp, "StartUp_Firebird4Server", Reach::Firebird4Server, 1, 10, 0},
        ActionCost{Action::Refresh, "Refresh_Firebird3Server", Reach::Firebird3Server, 1, 9, 0},
        ActionCost{Action::Refresh, "Refresh_Firebird4Server", Reach::Firebird4Server, 1, 10, 0},
        // One connection, opened before the question with the version and the connection's id,
        // the deletion's transaction begun and counted with the host's keys in one select; after
        // «Да» the counts' transaction, the two loops and the commit, both counts and their
        // commit; the closing. The collection of old versions on a connection of its own, on
        // which the engine collects them many times faster: its opening, its read-only
        // transaction, whether an older one keeps them, a read of each table and the commit
        // (6), its closing.
        ActionCost{Action::Deletion, "Deletion_Firebird3Server", Reach::Firebird3Server, 2, 25, 1},
        ActionCost{Action::Deletion, "Deletion_Firebird4Server", Reach::Firebird4Server, 2, 27, 1},
        // Opened and closed.
        ActionCost{Action::SettingsTest, "SettingsTest_Firebird3Server", Reach::Firebird3Server, 1,
                   5, 0},
        ActionCost{Action::SettingsTest, "SettingsTest_Firebird4Server", Reach::Firebird4Server, 1,
                   6, 0}),
    [](const testing::TestParamInfo<ActionCost>& info) { return info.param.name; });

} // namespace
