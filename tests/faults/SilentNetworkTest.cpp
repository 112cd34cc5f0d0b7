// A server that accepts and never answers, and a network that stops passing anything in the
// middle of the work: every stop (Esc, "Отмена", the close box) still ends the work within
// seconds, a stopped deletion leaves every row, and an opening that nobody stops gives up by
// itself with a message that says why.
#include "platform/forms/TApplication.h"
#include "platform/ibx/ConnectionAttempt.h"
#include "platform/ibx/EIBError.h"
#include "platform/ibx/TIBDatabase.h"
#include "purge/RunCancellation.h"
#include "tests/faults/SilentListener.h"
#include "tests/forms/MessageBoxWatch.h"
#include "tests/forms/ProgressWatch.h"
#include "tests/forms/TableRows.h"
#include "tests/forms/WindowFixture.h"
#include "tests/platform/ibx/DeletionGate.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/HeldMonotonicClock.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/SlowWork.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <optional>
#include <thread>
#include <tuple>

namespace {

using namespace firebird;

// After this the network comes back in a test of a program that must not wait for it.
constexpr int ThawAfterMs = 15'000;

const QString TestStep = QStringLiteral("Проверка подключения…");
const QString ConnectStep = QStringLiteral("Подключение к базе данных…");
const QString ItemsStep = QStringLiteral("Удаление РПО…");

QString Counts(int items, int transfers) {
    return QStringLiteral("РПО/Переводы=%1/%2").arg(items).arg(transfers);
}

enum class StopBy { Escape, Button, CloseBox };

void PrintTo(StopBy by, std::ostream* out) {
    *out << (by == StopBy::Escape ? "Esc" : by == StopBy::Button ? "Отмена" : "close box");
}

std::string StopName(const testing::TestParamInfo<StopBy>& info) {
    return info.param == StopBy::Escape   ? "Escape"
           : info.param == StopBy::Button ? "Button"
                                          : "CloseBox";
}

class SilentNetwork : public WindowFixture {
protected:
    // Stops the work shown in `dialog` as `by` says; the close box is that of `window`.
    void Stop(TProgressDialog& dialog, StopBy by, QWidget* window) {
        stopped.start();
        switch (by) {
        case StopBy::Escape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case StopBy::Button:
            QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
            break;
        case StopBy::CloseBox:
            window->close();
            break;
        }
    }

    qint64 SinceTheStop() const { return stopped.isValid() ? stopped.elapsed() : -1; }

    QString SilentTarget() const {
        return QStringLiteral("127.0.0.1/%1:/silent/zhtl.fdb").arg(silent.Port());
    }

    SilentListener silent;
    QElapsedTimer stopped;
};

class SilentServerStop : public SilentNetwork, public testing::WithParamInterface<StopBy> {};
// The main window is not shown yet: its close box is not there.
class SilentServerStartUp : public SilentServerStop {};

TEST_P(SilentServerStartUp, EndsTheTestAndTheWindowOpensWithTheDatabaseUnreachable) {
    WriteIniFor(SilentTarget());
    const MessageBoxWatch boxes;
    // The first counts' own opening is the start-up test.
    const ProgressWatch stop(ConnectStep, [&](TProgressDialog& dialog) {
        EXPECT_TRUE(dialog.CancelButton->isVisible()) << "no way to stop the start-up test";
        Stop(dialog, GetParam(), form1.get());
    });
    // The start-up tells a stop from the opening's own time-out by nothing but the time: ended
    // sooner than that time-out, counted from before its opening began, the stop ended it.
    QElapsedTimer sinceTheStart;
    sinceTheStart.start();
    CreateWindows();
    ASSERT_TRUE(stop.Seen()) << "the start-up test never showed";
    EXPECT_LT(sinceTheStart.elapsed(), TIBDatabase::ConnectTimeoutSeconds * 1000);
    EXPECT_GE(silent.Accepted(), 1);
    EXPECT_EQ(form1->Label1->Font()->Color(), clRed);
    EXPECT_TRUE(form1->Label4->Caption().isEmpty());
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    EXPECT_TRUE(boxes.Seen().isEmpty()) << boxes.Seen().join('\n');
}

TEST_P(SilentServerStop, EndsTheSettingsDialogsTest) {
    WriteIniFor(TrickyDatabase());
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
    bool seen = false;
    InSettings([&](TForm2& settings) {
        settings.Edit1->SetText(SilentTarget());
        const ProgressWatch stop(
            TestStep, [&](TProgressDialog& dialog) { Stop(dialog, GetParam(), &settings); });
        QTest::mouseClick(settings.SpeedButton2, Qt::LeftButton);
        seen = stop.Seen();
        // Stopped: the opening's own time-out would have told that the server did not answer.
        EXPECT_TRUE(settings.Label4->Caption().isEmpty()) << settings.Label4->Caption();
        if (GetParam() == StopBy::CloseBox) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !settings.isVisible(); }, 60'000));
        } else {
            QTest::qWait(100);
            EXPECT_TRUE(settings.isVisible());
        }
    });
    EXPECT_TRUE(seen) << "the test never showed";
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    // The settings were not taken.
    EXPECT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
}

INSTANTIATE_TEST_SUITE_P(Ways, SilentServerStartUp, testing::Values(StopBy::Escape, StopBy::Button),
                         StopName);
INSTANTIATE_TEST_SUITE_P(Ways, SilentServerStop,
                         testing::Values(StopBy::Escape, StopBy::Button, StopBy::CloseBox),
                         StopName);

TEST_F(SilentNetwork, AnUnansweredTestGivesUpByItselfAndSaysWhy) {
    WriteIniFor(TrickyDatabase());
    CreateWindows();
    QElapsedTimer took;
    InSettings([&](TForm2& settings) {
        settings.Edit1->SetText(SilentTarget());
        took.start();
        QTest::mouseClick(settings.SpeedButton2, Qt::LeftButton);
        // What to check, then what happened.
        EXPECT_EQ(settings.Label4->Hint(),
                  QStringLiteral("Сервер базы данных не отвечает.\nПроверьте, что сервер запущен и "
                                 "сеть до него работает, или имя сервера и порт в пути к базе "
                                 "данных в настройках, и повторите.\nБаза данных: ") +
                      SilentTarget() +
                      QStringLiteral("\n\nСервер базы данных не ответил за 15 секунд"));
        EXPECT_EQ(settings.Label4->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    });
    // The time-out's own message tells that it ended the test; it came no sooner than due.
    EXPECT_GE(took.elapsed(), 14'000);
}

// The tricky fixture on a test server, reached through a relay.
class StalledNetworkFixture : public SilentNetwork {
protected:
    virtual Reach Server() const = 0;

    void SetUp() override {
        SilentNetwork::SetUp();
        ASSERT_TRUE(UseServerOf(Server()));
        const QString path = dir.filePath(QStringLiteral("served.fdb"));
        served = CreateServerDatabase(path, FixtureScript(QStringLiteral("tricky")));
        relay.emplace(testserver::Port());
        WriteIniFor(QStringLiteral("localhost/%1:%2").arg(relay->Port()).arg(path),
                    testserver::User(), testserver::Password());
    }

    // Answers the next question, the deletion's, with Yes; `beforeYes` runs as it stands.
    static void ConfirmDeletion(const std::function<void()>& beforeYes = {}) {
        Application->AnswerNextModal([beforeYes](QWidget* box) {
            if (beforeYes)
                beforeYes();
            auto* question = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(question, nullptr);
            question->button(QMessageBox::Yes)->click();
        });
    }

    void PressDelete() { QTest::mouseClick(form1->BitBtn1, Qt::LeftButton); }

    void ExpectEveryRow() {
        relay.reset();
        gate.reset();
        EXPECT_EQ(TableRows::Of(served), TableRows::AllTricky());
    }

    QString served;
    std::optional<TcpRelay> relay;
    std::optional<DeletionGate> gate;
};

class StalledNetwork : public StalledNetworkFixture, public testing::WithParamInterface<Reach> {
protected:
    Reach Server() const override { return GetParam(); }
};

class StalledDeletion : public StalledNetworkFixture,
                        public testing::WithParamInterface<std::tuple<StopBy, Reach>> {
protected:
    Reach Server() const override { return std::get<Reach>(GetParam()); }
    static StopBy Way() { return std::get<StopBy>(GetParam()); }
};

// The deletion stands still at an item when the network goes quiet: the stop can reach the
// server no more.
TEST_P(StalledDeletion, InItsStatementsStopsAndDeletesNothing) {
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
    gate.emplace(served, QStringLiteral("RPO"), 160, testserver::User(), testserver::Password());
    std::optional<MessageBoxWatch> boxes;
    const ProgressWatch stop(ItemsStep, [&](TProgressDialog& dialog) {
        QTest::qWait(300);
        relay->Freeze();
        Stop(dialog, Way(), form1.get());
        if (Way() != StopBy::CloseBox)
            boxes.emplace();
    });
    ConfirmDeletion();
    PressDelete();
    ASSERT_TRUE(stop.Seen()) << "the deletes never showed";
    // The silent network never lets the stop reach the server: the handler returns only once
    // the connection has been closed on this side.
    if (Way() == StopBy::CloseBox) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form1->isVisible(); }, 60'000));
    } else {
        QTest::qWait(100);
        EXPECT_TRUE(form1->isVisible());
    }
    if (boxes) {
        EXPECT_EQ(boxes->Seen(),
                  QStringList{QStringLiteral("Удаление отменено, ничего не удалено.")});
    }
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    ExpectEveryRow();
}

INSTANTIATE_TEST_SUITE_P(Ways, StalledDeletion,
                         testing::Combine(testing::Values(StopBy::Escape, StopBy::Button,
                                                          StopBy::CloseBox),
                                          testing::ValuesIn(ServerReaches)),
                         [](const testing::TestParamInfo<std::tuple<StopBy, Reach>>& info) {
                             return StopName({std::get<StopBy>(info.param), info.index}) + "_" +
                                    ReachName(std::get<Reach>(info.param));
                         });

TEST_P(StalledNetwork, ADeletionStoppedWhileItConnectsDeletesNothing) {
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
    const ProgressWatch stop(
        ConnectStep, [&](TProgressDialog& dialog) { Stop(dialog, StopBy::Escape, form1.get()); });
    ConfirmDeletion([&] { relay->Freeze(); });
    const auto told = AnswerMessageBox(QMessageBox::Ok);
    PressDelete();
    ASSERT_TRUE(stop.Seen()) << "the connection never showed";
    // Stopped, not given up after the opening's own time-out, which tells another story.
    EXPECT_EQ(told->Text, QStringLiteral("Удаление отменено, ничего не удалено."));
    ExpectEveryRow();
}

TEST_P(StalledNetwork, ARefreshStopsLeavingTheStatusLineEmptyAndTheDeletionCountsAgain) {
    HeldMonotonicClock clock;
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
    relay->Freeze();
    const MessageBoxWatch boxes;
    const ProgressWatch stop(
        ConnectStep, [&](TProgressDialog& dialog) { Stop(dialog, StopBy::Escape, form1.get()); });
    StepDayDown(form1->Date2);
    ASSERT_TRUE(stop.Seen()) << "the refresh never showed";
    EXPECT_TRUE(form1->Label4->Caption().isEmpty()) << form1->Label4->Caption();
    // Stopped: the opening's own time-out would have told that the server did not answer.
    EXPECT_TRUE(boxes.Seen().isEmpty()) << boxes.Seen().join('\n');

    // The counts of the new range were never read: the deletion reads them before it asks.
    // Its press comes later than one meant for the stopped refresh's window as it went.
    clock.Advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
    relay->Thaw();
    const auto confirmation = AnswerMessageBox(QMessageBox::No);
    PressDelete();
    EXPECT_TRUE(confirmation->Text.startsWith(
        QStringLiteral("Уверены что хотите удалить 8 записей РПО и \n2 записей")))
        << confirmation->Text;
    EXPECT_EQ(form1->Label4->Caption(), Counts(8, 2));
}

// The server answers the commit, three seconds on, and the network fails right after, before
// the connection is closed: the rows are gone, and the deletion is reported as the success it
// is. (Firebird 3's client takes a close over a lost connection for done; a client that reports
// it must not turn the deletion into a failure either.)
TEST_P(StalledNetwork, ACommitAnsweredBeforeTheNetworkFailsIsASuccess) {
    RunScript(served, slowwork::CommitScript());
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
    relay->DropAfterSlowAnswer(std::chrono::milliseconds(2000));
    const MessageBoxWatch boxes;
    ConfirmDeletion();
    PressDelete();
    EXPECT_TRUE(relay->Dropped()) << "the commit was answered at once";
    // Told as done, with what it freed.
    ASSERT_EQ(boxes.Seen().size(), 1) << boxes.Seen().join('\n');
    EXPECT_TRUE(boxes.Seen().front().startsWith(
        QStringLiteral("Удалено РПО: 10, сумм платежей: 9, переводов: 4.\nТеперь в периоде")))
        << boxes.Seen().front();
    // The refresh after it went through a new connection.
    EXPECT_EQ(form1->Label4->Caption(), Counts(2, 0));
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    relay.reset();
    EXPECT_EQ(TableRows::Of(served), TableRows::MainSurvivors());
}

// The session ends while the question stands, the deletion's connection open, and the network
// has gone quiet: the program closes it without waiting for the server, not even for the stop's
// own AbortAfter, which alone it could be told apart from by the time. (Thawed after a while,
// so that a program that waits shows how long.)
TEST_P(StalledNetwork, ASessionEndingAtTheQuestionClosesTheConnectionWithoutWaiting) {
    CreateWindows();
    QTimer thaw;
    thaw.setSingleShot(true);
    QObject::connect(&thaw, &QTimer::timeout, [this] { relay->Thaw(); });
    Application->AnswerNextModal([&](QWidget*) {
        relay->Freeze();
        thaw.start(ThawAfterMs);
        stopped.start();
        Application->CloseAllWindows();
    });
    PressDelete();
    EXPECT_LT(SinceTheStop(), RunCancellation::AbortAfter.count());
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    ExpectEveryRow();
}

INSTANTIATE_TEST_SUITE_P(Servers, StalledNetwork, testing::ValuesIn(ServerReaches), ReachCaseName);

// The commit takes its three seconds on the server. The network drops the connection in the
// middle of it, or else holds back the server's answer and then drops it: the program cannot
// know whether the server committed (it did not in the first case, and did in the second). It
// says so, never that nothing was deleted, and the database holds all of the deletion or none.
struct LostCommit {
    const char* name;
    // Into the commit: when the network freezes (none for never), and when it drops.
    std::optional<int> freezeMs;
    int dropMs;
};

void PrintTo(const LostCommit& lost, std::ostream* out) {
    *out << lost.name;
}

class CommitOverALostNetwork : public StalledNetworkFixture,
                               public testing::WithParamInterface<std::tuple<LostCommit, Reach>> {
protected:
    Reach Server() const override { return std::get<Reach>(GetParam()); }
};

TEST_P(CommitOverALostNetwork, IsToldAsUnknown) {
    RunScript(served, slowwork::CommitScript());
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
    const LostCommit& lost = std::get<LostCommit>(GetParam());
    const ProgressWatch dropped(QStringLiteral("Сохранение изменений…"), [&](TProgressDialog&) {
        if (lost.freezeMs) {
            QTest::qWait(*lost.freezeMs);
            relay->Freeze();
        }
        QTest::qWait(lost.dropMs - lost.freezeMs.value_or(0));
        relay.reset();
    });
    ConfirmDeletion();
    const auto told = AnswerMessageBox(QMessageBox::Ok);
    PressDelete();
    ASSERT_TRUE(dropped.Seen()) << "the commit never showed";
    ASSERT_TRUE(told->Shown);
    EXPECT_TRUE(told->Text.startsWith(QStringLiteral(
        "Неизвестно, удалены ли записи: связь с базой данных прервалась, пока удаление "
        "сохранялось.\n")))
        << told->Text;
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    // Once the server is done with it.
    QTest::qWait(3000);
    const TableRows rows = TableRows::Of(served);
    EXPECT_TRUE(rows == TableRows::MainSurvivors() || rows == TableRows::AllTricky())
        << testing::PrintToString(rows);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CommitOverALostNetwork,
    testing::Combine(testing::Values(LostCommit{"DroppedMidway", std::nullopt, 500},
                                     LostCommit{"AnswerHeldBackThenDropped", 300, 4500}),
                     testing::ValuesIn(ServerReaches)),
    [](const testing::TestParamInfo<std::tuple<LostCommit, Reach>>& info) {
        return std::string(std::get<LostCommit>(info.param).name) + "_" +
               ReachName(std::get<Reach>(info.param));
    });

// The component itself: an opening that hangs is given up by a stop from another thread, and
// the attempt left behind ends by itself once the server lets the connection go.
TEST(SilentServerOpening, IsGivenUpAtOnceByAStopAndEndsByItselfLater) {
    std::optional<SilentListener> silent(std::in_place);
    TIBDatabase database(nullptr);
    database.DatabaseName = QStringLiteral("127.0.0.1/%1:/silent/zhtl.fdb").arg(silent->Port());
    database.Params.Add(QStringLiteral("user_name=SYSDBA"));
    database.Params.Add(QStringLiteral("password="));
    const int abandonedBefore = ConnectionAttempt::Abandoned();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        database.CancelOperation();
    });
    try {
        database.SetConnected(true);
        ADD_FAILURE() << "a silent server was connected to";
    } catch (const EIBError& error) {
        // Given up by the stop, not by the opening's own time-out.
        EXPECT_EQ(error.Message, QStringLiteral("Операция отменена"));
    }
    stopper.join();
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(ConnectionAttempt::Abandoned(), abandonedBefore + 1);
    silent.reset();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ConnectionAttempt::Abandoned() == abandonedBefore; }, 60'000))
        << "the attempt left behind never ended";
}

} // namespace
