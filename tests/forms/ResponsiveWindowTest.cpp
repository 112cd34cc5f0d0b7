// The main window's database work made slow on purpose: by a row that another client keeps
// locked, by a commit that takes seconds, or by items that take seconds to read. The window
// keeps painting while no other handler runs; the deletion can be stopped in each of its steps
// (with the embedded engine and through each test server), which deletes nothing, but not
// once its commit has begun; a slow refresh can be stopped too; a progress monitor that fails
// leaves the steps; a click meant for the progress window as it goes starts nothing beneath it;
// and closing the window during a deletion stops it and closes the ordinary way.
#include "platform/forms/TApplication.h"
#include "platform/forms/TProgressDialog.h"
#include "purge/PurgeStatements.h"
#include "purge/PurgeTexts.h"
#include "tests/forms/MessageBoxWatch.h"
#include "tests/forms/ProgressWatch.h"
#include "tests/forms/TableRows.h"
#include "tests/forms/WindowFixture.h"
#include "tests/platform/ibx/DeletionGate.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/HeldMonotonicClock.h"
#include "tests/support/KeyHold.h"
#include "tests/support/Keyboard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/SlowWork.h"
#include "tests/support/TestServer.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace firebird;
namespace concurrent = firebird::concurrent;

const QString ItemsStep = QStringLiteral("Удаление РПО…");
// The deletion stops before item 160, the ninth of the range it meets.
constexpr qint64 GateItem = 160;

QString Counts(int items, int transfers) {
    return QStringLiteral("РПО/Переводы=%1/%2").arg(items).arg(transfers);
}

void PressCancel(TProgressDialog& dialog) {
    QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
}

// Counts the paintings of a window.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* window) { window->installEventFilter(this); }
    int Count() const { return count; }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    int count = 0;
};

class ResponsiveWindow : public WindowFixture {
protected:
    // What the deletion of the tricky range tells once it has committed.
    const QString TrickyDeleted = QStringLiteral(
        "Удалено РПО: 10, сумм платежей: 9, переводов: 4.\nТеперь в периоде можно "
        "удалить ещё РПО: 2, переводов: 0 — у них больше нет подчинённых записей. Их "
        "удалит следующее удаление.");

    // The tricky fixture, with the embedded engine or on the loopback server, in data.ini.
    void UseTricky(Reach reach) {
        ASSERT_TRUE(UseServerOf(reach));
        if (!ThroughServer(reach)) {
            database = TrickyDatabase();
        } else {
            user = testserver::User();
            password = testserver::Password();
            database = CreateServerDatabase(dir.filePath(QStringLiteral("served.fdb")),
                                            FixtureScript(QStringLiteral("tricky")));
        }
        WriteIniFor(database, user, password);
    }

    // Stops the deletion before it deletes row `id` of `table`, until the gate opens.
    void HoldAt(const QString& table, qint64 id) {
        gate.emplace(database, table, id, user, password);
    }

    // Presses "Удалить" and answers Yes; `told`, if given, gets the message box that follows.
    void DeleteConfirmed(std::shared_ptr<MessageBoxSeen>* told = nullptr) {
        AnswerMessageBox(QMessageBox::Yes);
        if (told)
            *told = AnswerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    }

    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    std::optional<DeletionGate> gate;
};

TEST_F(ResponsiveWindow, WhileADeletionWaitsTheWindowPaintsAndNoOtherHandlerRuns) {
    UseTricky(Reach::Embedded);
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(10, 3));
    HoldAt(QStringLiteral("RPO"), GateItem);
    const PaintCount paints(form1.get());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        form1->update();
    });
    ticker.start(20);
    std::optional<MessageBoxWatch> boxes;
    const ProgressWatch meanwhile(ItemsStep, [&](TProgressDialog&) {
        // The deletion waits for the row meanwhile, however long a busy machine takes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 10 && paints.Count() >= 5; }, 60'000))
            << "the window did not paint while the deletion waited";
        boxes.emplace();
        QTest::mouseClick(form1->SpeedButton4, Qt::LeftButton);
        QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
        StepDayDown(form1->Date2);
        QTest::qWait(200);
        EXPECT_FALSE(form2->isVisible()) << "the settings dialog opened";
        EXPECT_EQ(form1->Date2->Date(), tricky::MainLast);
        EXPECT_TRUE(boxes->Seen().isEmpty()) << boxes->Seen().join('\n');
        const int paintedBefore = paints.Count();
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints.Count() > paintedBefore; }, 60'000))
            << "the window stopped painting";
        gate->Open();
    });
    DeleteConfirmed();
    ASSERT_TRUE(meanwhile.Seen()) << "the deletion never showed its progress";
    EXPECT_EQ(form1->Label4->Caption(), Counts(2, 0));
    // The box that tells what went, and nothing while it ran.
    EXPECT_EQ(boxes->Seen(), QStringList{TrickyDeleted});
    gate.reset();
    EXPECT_EQ(TableRows::Of(database), TableRows::MainSurvivors());
}

struct StepCase {
    std::string name;
    Reach reach;
    // Where the deletion stops: before it deletes row `id` of `table`.
    const char* table;
    qint64 id;
    const char* step;
};

void PrintTo(const StepCase& step, std::ostream* out) {
    *out << step.name;
}

class ResponsiveWindowCancel : public ResponsiveWindow,
                               public ::testing::WithParamInterface<StepCase> {};

TEST_P(ResponsiveWindowCancel, InAnyStepDeletesNothingAndTheNextRefreshWorks) {
    UseTricky(GetParam().reach);
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(10, 3));
    HoldAt(QString::fromLatin1(GetParam().table), GetParam().id);
    const ProgressWatch cancel(QString::fromUtf8(GetParam().step), PressCancel);
    std::shared_ptr<MessageBoxSeen> told;
    DeleteConfirmed(&told);
    ASSERT_TRUE(cancel.Seen()) << "the step never showed";
    // Had the waiting statement not been stopped, it would have gone on until the gate opened.
    EXPECT_FALSE(gate->OpenedByItself());
    ASSERT_TRUE(told->Shown);
    EXPECT_EQ(told->Text, QStringLiteral("Удаление отменено, ничего не удалено."));
    EXPECT_EQ(told->Title, QStringLiteral("Удаление ЖТЛ"));
    EXPECT_EQ(told->Icon, QMessageBox::Information);
    EXPECT_EQ(form1->Label4->Caption(), Counts(10, 3));
    EXPECT_EQ(form1->RpoCount, tricky::MainRpoCount);
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    EXPECT_FALSE(form1->IBTransaction1->InTransaction());

    gate.reset();
    EXPECT_EQ(TableRows::Of(database), TableRows::AllTricky());
    StepDayDown(form1->Date2);
    EXPECT_EQ(form1->Label4->Caption(), Counts(8, 2));
}

// Items and their payment sums go in one loop, the items' step from its start, whether or not
// a reading of the monitor has come: the payment sum the deletion stops at is that of item 112,
// the first the loop meets, so no item has gone yet.
INSTANTIATE_TEST_SUITE_P(
    Steps, ResponsiveWindowCancel,
    ::testing::ValuesIn(OnEveryServer<StepCase>(
        {StepCase{"PaySums", Reach::Embedded, "RPOPAYSUM_VALUES", 1003, "Удаление РПО…"},
         StepCase{"Items", Reach::Embedded, "RPO", 160, "Удаление РПО…"},
         StepCase{"Transfers", Reach::Embedded, "REMITTANCE", 1, "Удаление переводов…"},
         StepCase{"PaySumsThroughTheServer", Reach::Firebird3Server, "RPOPAYSUM_VALUES", 1003,
                  "Удаление РПО…"},
         StepCase{"ItemsThroughTheServer", Reach::Firebird3Server, "RPO", 160, "Удаление РПО…"},
         StepCase{"TransfersThroughTheServer", Reach::Firebird3Server, "REMITTANCE", 1,
                  "Удаление переводов…"}})),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

class ResponsiveWindowProgress : public ResponsiveWindow,
                                 public ::testing::WithParamInterface<Reach> {};

// Waiting at the locked item 160, the loop has deleted the eight selected items before it and
// no transfer yet: the window shows a bar, readable as one over the accessibility bus, and how
// many of the items and transfers that the confirmation named have gone.
TEST_P(ResponsiveWindowProgress, ABarAndALineShowHowFarTheDeletionIsAndNeverGoBack) {
    UseTricky(GetParam());
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(10, 3));
    HoldAt(QStringLiteral("RPO"), GateItem);
    std::vector<int> values;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Past the rows counted on, the bar is busy and has no value to compare.
        if (auto* dialog = qobject_cast<TProgressDialog*>(QApplication::activeModalWidget()))
            if (dialog->ProgressBar->isVisible() && dialog->ProgressBar->maximum() > 0)
                values.push_back(dialog->ProgressBar->value());
    });
    sampler.start(20);
    int maximum = 0;
    int value = 0;
    QString line;
    QAccessible::Role role = QAccessible::NoRole;
    QVariant read;
    const ProgressWatch halfway(ItemsStep, [&](TProgressDialog& dialog) {
        // The step shows from the loop's start; the bar from the first reading.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.ProgressBar->value() == 8; }, 60'000));
        maximum = dialog.ProgressBar->maximum();
        value = dialog.ProgressBar->value();
        line = dialog.ProgressLabel->Caption();
        if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(dialog.ProgressBar)) {
            role = bar->role();
            if (bar->valueInterface())
                read = bar->valueInterface()->currentValue();
        }
        // Let it read the same again, then let the loop go on.
        QTest::qWait(1000);
        EXPECT_EQ(dialog.ProgressBar->value(), 8);
        gate->Open();
    });
    std::shared_ptr<MessageBoxSeen> told;
    DeleteConfirmed(&told);
    EXPECT_EQ(told->Text, TrickyDeleted);
    ASSERT_TRUE(halfway.Seen()) << "the deletion never showed its items' step";
    EXPECT_EQ(maximum, 13);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(line, QStringLiteral("Удалено 8 из 13"));
    EXPECT_EQ(role, QAccessible::ProgressBar);
    EXPECT_EQ(read.toInt(), 8);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << testing::PrintToString(values);
    EXPECT_EQ(form1->Label4->Caption(), Counts(2, 0));
    gate.reset();
    EXPECT_EQ(TableRows::Of(database), TableRows::MainSurvivors());
}

// The monitor's own connection ended from outside once it has read, as an administrator may end
// it: the watch stops, the bar stays where the last reading left it, and the deletion goes on
// through its steps to its end, the time counting on.
TEST_P(ResponsiveWindowProgress, AMonitorThatFailsLeavesTheStepsAndTheDeletionEnds) {
    UseTricky(GetParam());
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(10, 3));
    HoldAt(QStringLiteral("RPO"), GateItem);
    std::optional<DeletionGate> transferGate;
    transferGate.emplace(database, QStringLiteral("REMITTANCE"), 1, user, password);
    std::optional<MessageBoxWatch> boxes;
    const ProgressWatch items(ItemsStep, [&](TProgressDialog& dialog) {
        boxes.emplace();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.ProgressBar->value() == 8; }, 60'000))
            << "no reading came";
        IbxConnection administrator;
        administrator.Open(database, user, password);
        // The monitor's attachment, which opens beside the deletion's, is the one whose
        // transaction only reads.
        administrator.Execute(QStringLiteral(
            "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID in (select MON$ATTACHMENT_ID "
            "from MON$TRANSACTIONS where MON$READ_ONLY = 1 and MON$ATTACHMENT_ID <> "
            "current_connection)"));
        administrator.Transaction.Commit();
        QTest::qWait(1500);
        gate->Open();
    });
    QString elapsedAtTransfers;
    int barAtTransfers = -1;
    const ProgressWatch transfers(
        QStringLiteral("Удаление переводов…"), [&](TProgressDialog& dialog) {
            elapsedAtTransfers = dialog.TimeLabel->Caption();
            // Long enough for two readings of a monitor still there.
            QTest::qWait(1200);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return dialog.TimeLabel->Caption() != elapsedAtTransfers; }, 60'000))
                << "the time stood still";
            barAtTransfers = dialog.ProgressBar->value();
            transferGate->Open();
        });
    DeleteConfirmed();
    ASSERT_TRUE(items.Seen()) << "the deletion never showed its items' step";
    ASSERT_TRUE(transfers.Seen()) << "the steps stopped with the monitor";
    EXPECT_FALSE(gate->OpenedByItself() || transferGate->OpenedByItself());
    EXPECT_EQ(barAtTransfers, 8) << "a reading came after the monitor's connection had gone";
    EXPECT_EQ(form1->Label4->Caption(), Counts(2, 0));
    // No failure told: the box that tells what went, and nothing else.
    EXPECT_EQ(boxes->Seen(), QStringList{TrickyDeleted});
    gate.reset();
    transferGate.reset();
    EXPECT_EQ(TableRows::Of(database), TableRows::MainSurvivors());
}

INSTANTIATE_TEST_SUITE_P(Reaches, ResponsiveWindowProgress, ::testing::ValuesIn(EveryReach),
                         ReachCaseName);

TEST_F(ResponsiveWindow, ACancelOnceTheCommitHasBegunIsRefusedAndTheDeletionEnds) {
    UseTricky(Reach::Embedded);
    RunScript(database, slowwork::CommitScript());
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(10, 3));
    std::optional<MessageBoxWatch> boxes;
    QString answer;
    bool stillPressable = true;
    const ProgressWatch cancel(QStringLiteral("Сохранение изменений…"),
                               [&](TProgressDialog& dialog) {
                                   boxes.emplace();
                                   PressCancel(dialog);
                                   answer = dialog.AnswerLabel->Caption();
                                   stillPressable = dialog.CancelButton->isEnabled();
                               });
    DeleteConfirmed();
    ASSERT_TRUE(cancel.Seen()) << "the commit never showed";
    EXPECT_EQ(answer, CommitRefusalText());
    EXPECT_FALSE(stillPressable);
    // The deletion is done; stopped after its commit, it counted nothing more itself.
    ASSERT_EQ(boxes->Seen().size(), 1) << boxes->Seen().join('\n');
    EXPECT_TRUE(boxes->Seen().front().startsWith(
        QStringLiteral("Удалено РПО: 10, сумм платежей: 9, переводов: 4.")))
        << boxes->Seen().front();
    EXPECT_EQ(form1->Label4->Caption(), Counts(2, 0));
    EXPECT_EQ(TableRows::Of(database), TableRows::MainSurvivors());
}

// The confirmation names 9 items and 3 transfers; the transfers' loop frees and deletes a
// fourth. While the commit runs the window shows what went, the freed transfer apart, and the
// bar, past the rows counted on, is not full.
TEST_P(ResponsiveWindowProgress, TheLastFigureIsWhatWasDeletedTheFreedTransferApart) {
    UseTricky(GetParam());
    RunScript(database, slowwork::CommitScript());
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(10, 3));
    QString line;
    int maximum = -1;
    const ProgressWatch committing(QStringLiteral("Сохранение изменений…"),
                                   [&](TProgressDialog& dialog) {
                                       QTest::qWait(500);
                                       line = dialog.ProgressLabel->Caption();
                                       maximum = dialog.ProgressBar->maximum();
                                   });
    std::shared_ptr<MessageBoxSeen> told;
    DeleteConfirmed(&told);
    EXPECT_EQ(told->Text, TrickyDeleted);
    ASSERT_TRUE(committing.Seen()) << "the commit never showed";
    const TableRows before = TableRows::AllTricky();
    const TableRows after = TableRows::Of(database);
    ASSERT_EQ(after, TableRows::MainSurvivors());
    const qint64 deleted = (before.rpo.size() - after.rpo.size()) +
                           (before.remittance.size() - after.remittance.size());
    ASSERT_EQ(deleted, 10 + 3 + 1);
    EXPECT_EQ(line, QStringLiteral("Удалено 13 из 13 (и ещё 1 освободившийся перевод)"));
    EXPECT_EQ(maximum, 0) << "a full bar";
    EXPECT_EQ(form1->Label4->Caption(), Counts(2, 0));
}

// Through the window on the test server: while the items' loop waits at the fixture's gate,
// another client adds a child to item 8, which the loop has not reached yet. The host's key
// keeps item 8 with its payment sums, the rest goes, and the user reads how many stayed and why.
TEST_F(ResponsiveWindow, AnItemAnotherClientReferredToMidwayStaysAndTheUserIsTold) {
    ASSERT_TRUE(testserver::Answers());
    user = testserver::User();
    password = testserver::Password();
    database = CreateServerDatabase(dir.filePath(QStringLiteral("served.fdb")),
                                    FixtureScript(QStringLiteral("concurrent")));
    WriteIni(QStringLiteral("[]\nData1=%1\nData2=%2\n[Base]\nFile=%3\nLogin=%4\nPass=%5\n")
                 .arg(DateText(concurrent::First), DateText(concurrent::Last), database, user,
                      password));
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(concurrent::RpoCount, concurrent::RemittanceCount));
    HoldAt(QStringLiteral("RPO"), concurrent::GateItem);
    bool otherWrote = false;
    const ProgressWatch midway(ItemsStep, [&](TProgressDialog&) {
        const QString deletes = QStringLiteral(
            "select cast(coalesce(sum(r.MON$RECORD_DELETES), 0) as integer) from MON$ATTACHMENTS "
            "a join MON$TABLE_STATS t on t.MON$STAT_ID = a.MON$STAT_ID join MON$RECORD_STATS r "
            "on r.MON$STAT_ID = t.MON$RECORD_STAT_ID where a.MON$ATTACHMENT_ID <> "
            "CURRENT_CONNECTION and t.MON$TABLE_NAME = 'RPO'");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QueryInteger(database, deletes) >= concurrent::GateItem - 1; }, 60'000))
            << "the deletion never reached the gate";
        RunScript(database, QStringLiteral("insert into RPO values (30, '01.03.2013 12:00', "
                                           "'10100061100301', 1, 8, null);\ncommit;\n"));
        otherWrote = true;
        gate->Open();
    });
    std::shared_ptr<MessageBoxSeen> told;
    DeleteConfirmed(&told);
    ASSERT_TRUE(midway.Seen()) << "the deletion never showed its items' step";
    EXPECT_TRUE(otherWrote);
    // The deletion stood at the gate until the other client had written: a write that waited
    // for it would have waited until the gate let go by itself.
    EXPECT_FALSE(gate->OpenedByItself()) << "the other client waited for the deletion";
    ASSERT_TRUE(told->Shown);
    EXPECT_EQ(told->Text, QStringLiteral("Удалено РПО: 8, сумм платежей: 16, переводов: 3.\n"
                                         "Оставлены записи, с которыми в это время работали "
                                         "другие пользователи: 1."));
    EXPECT_EQ(told->Icon, QMessageBox::Information);
    // Item 8 is a parent now: nothing of the range is left to delete.
    EXPECT_EQ(form1->Label4->Caption(), Counts(0, 0));
    gate.reset();
    EXPECT_EQ(QueryIntegers(database, QStringLiteral("select ID from RPO order by ID")),
              (QList<qint64>{8, 20, 30}));
    EXPECT_EQ(
        QueryIntegers(database, QStringLiteral("select ID from RPOPAYSUM_VALUES order by ID")),
        (QList<qint64>{81, 82, 201}));
    EXPECT_EQ(QueryIntegers(database, QStringLiteral("select ID from REMITTANCE order by ID")),
              concurrent::SurvivingRemittance);
}

// The deletion ends as the person goes for «Отмена», which lies over «Удалить»: the click that
// comes as the progress window goes, or within the double-click interval after, asks nothing;
// one after that asks about the range again. The clock stands still but where the test moves it.
TEST_F(ResponsiveWindow, AClickMeantForCancelAsTheDeletionEndsAsksNothingNew) {
    UseTricky(Reach::Embedded);
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(10, 3));
    HoldAt(QStringLiteral("RPO"), GateItem);
    QRect progressFrame;
    const ProgressWatch shown(ItemsStep, [&](TProgressDialog& dialog) {
        progressFrame = dialog.frameGeometry();
        gate->Open();
    });
    HeldMonotonicClock clock;
    std::shared_ptr<MessageBoxSeen> told;
    DeleteConfirmed(&told);
    ASSERT_TRUE(shown.Seen()) << "the deletion never showed its progress";
    ASSERT_EQ(form1->Label4->Caption(), Counts(2, 0));
    EXPECT_EQ(told->Text, TrickyDeleted);
    ASSERT_TRUE(
        progressFrame.contains(form1->BitBtn1->mapToGlobal(form1->BitBtn1->rect().center())));
    {
        const MessageBoxWatch boxes;
        QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
        clock.Advance(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(boxes.Seen().isEmpty()) << boxes.Seen().join('\n');
    }
    clock.Advance(1);
    const std::shared_ptr<MessageBoxSeen> asked = AnswerMessageBox(QMessageBox::No);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(asked->Shown);
    EXPECT_TRUE(asked->Text.startsWith(QStringLiteral("Уверены что хотите удалить 2 записей РПО")))
        << asked->Text.toStdString();
    gate.reset();
    EXPECT_EQ(TableRows::Of(database), TableRows::MainSurvivors());
}

TEST_F(ResponsiveWindow, ClosingTheWindowDuringADeletionRollsItBackAndClosesTheOrdinaryWay) {
    UseTricky(Reach::Embedded);
    CreateWindows();
    StepDayDown(form1->Date2);
    ASSERT_EQ(form1->Label4->Caption(), Counts(8, 2));
    HoldAt(QStringLiteral("RPO"), GateItem);
    std::optional<MessageBoxWatch> boxes;
    const ProgressWatch close(ItemsStep, [&](TProgressDialog&) {
        boxes.emplace();
        form1->close();
        EXPECT_TRUE(form1->isVisible());
    });
    DeleteConfirmed();
    ASSERT_TRUE(close.Seen()) << "the deletion never showed its progress";
    EXPECT_FALSE(gate->OpenedByItself()) << "the close did not stop the deletion at the gate";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form1->isVisible(); }, 60'000));
    EXPECT_TRUE(boxes->Seen().isEmpty()) << boxes->Seen().join('\n');
    EXPECT_TRUE(ReadIni().contains(QStringLiteral("Data2=30.01.2013"))) << ReadIni();
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    gate.reset();
    EXPECT_EQ(TableRows::Of(database), TableRows::AllTricky());
}

// Items that take twenty seconds to read: the items of a view over a procedure that waits,
// and counts in a sequence each wait it saw to its end.
const QString SlowItemsScript = QStringLiteral(
    "create table REMITTANCE (ID integer not null primary key, REMITTANCEDATE date);\n"
    "create sequence SLOW_ITEMS_ENDED;\n"
    "set term ^;\n"
    "create procedure SLOW_ITEMS returns (ID integer, DOCDATE timestamp, PARENT_ID integer,\n"
    "    REMITTANCE_ID integer) as\n"
    "  declare started timestamp;\n"
    "  declare ended bigint;\n"
    "begin\n"
    "  started = cast('NOW' as timestamp);\n"
    "  while (datediff(millisecond from started to cast('NOW' as timestamp)) < 20000) do\n"
    "    ID = null;\n"
    "  ended = gen_id(SLOW_ITEMS_ENDED, 1);\n"
    "  if (ID is not null) then\n"
    "    suspend;\n"
    "end^\n"
    "set term ;^\n"
    "create view RPO (ID, DOCDATE, PARENT_ID, REMITTANCE_ID) as\n"
    "  select ID, DOCDATE, PARENT_ID, REMITTANCE_ID from SLOW_ITEMS;\n");

class ResponsiveWindowSlowServer : public ResponsiveWindow,
                                   public ::testing::WithParamInterface<Reach> {};

TEST_P(ResponsiveWindowSlowServer, ARefreshCanBeStoppedAndLeavesTheStatusLineEmpty) {
    ASSERT_TRUE(UseServerOf(GetParam()));
    database = CreateServerDatabase(dir.filePath(QStringLiteral("slow.fdb")), SlowItemsScript);
    WriteIniFor(database, testserver::User(), testserver::Password());
    std::optional<MessageBoxWatch> boxes;
    const ProgressWatch cancel(QStringLiteral("Подсчёт РПО и переводов…"),
                               [&](TProgressDialog& dialog) {
                                   boxes.emplace();
                                   PressCancel(dialog);
                               });
    CreateWindows();
    ASSERT_TRUE(cancel.Seen()) << "the count never showed";
    // The refresh ended before the count could: however slow the machine, the stop did.
    EXPECT_EQ(QueryInteger(database, QStringLiteral("select gen_id(SLOW_ITEMS_ENDED, 0) from "
                                                    "RDB$DATABASE")),
              0);
    EXPECT_TRUE(form1->Label4->Caption().isEmpty()) << form1->Label4->Caption();
    EXPECT_EQ(form1->RpoCount, 0);
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    QTest::qWait(100);
    EXPECT_TRUE(boxes->Seen().isEmpty()) << boxes->Seen().join('\n');
}

INSTANTIATE_TEST_SUITE_P(Servers, ResponsiveWindowSlowServer, ::testing::ValuesIn(ServerReaches),
                         ReachCaseName);

void PostKey(QWidget* receiver, QEvent::Type type, bool autoRepeat) {
    QCoreApplication::postEvent(
        receiver, new QKeyEvent(type, Qt::Key_Down, Qt::NoModifier, QString(), autoRepeat));
}

// The picker's own repeat timer steps the date inside the count that the step before started:
// timers are not input, so nothing drops them. Each count runs alone, and the last one shown
// is that of the dates on the screen.
TEST_F(ResponsiveWindow, HoldingAnArrowInADateFieldCountsOneRangeAtATimeAndLastTheOneShown) {
    database = dir.filePath(QStringLiteral("slow-counts.fdb"));
    CreateDatabase(database, slowwork::CountsScript());
    WriteIniFor(database);
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(31, 0));
    const MessageBoxWatch boxes;
    form1->Date2->setFocus();
    form1->Date2->setCurrentSection(QDateTimeEdit::DaySection);
    // As the window system gives a held key: a press, repeats every 30 ms, a release.
    PostKey(form1->Date2, QEvent::KeyPress, false);
    QTimer repeats;
    QObject::connect(&repeats, &QTimer::timeout,
                     [&] { PostKey(form1->Date2, QEvent::KeyPress, true); });
    repeats.start(30);
    QTest::qWait(2500);
    // However few repeats a busy machine lets through, enough for the counts to overlap.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form1->Date2->Date().day() <= 25; }, 60'000))
        << "the held key stepped the date too few times to overlap";
    repeats.stop();
    PostKey(form1->Date2, QEvent::KeyRelease, true);
    const auto shownDay = [&] { return form1->Date2->Date().day(); };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Application->ActiveRun() == nullptr &&
                   form1->Label4->Caption() == Counts(shownDay(), 0);
        },
        60'000))
        << form1->Label4->Caption().toStdString() << " for day " << shownDay();
    const QString settled = form1->Label4->Caption();
    QTest::qWait(700);
    EXPECT_EQ(form1->Label4->Caption(), settled);
    EXPECT_EQ(form1->Label4->Caption(), Counts(shownDay(), 0));
    EXPECT_EQ(slowwork::Overlaps(database), 0) << "two counts ran at once";
    EXPECT_TRUE(boxes.Seen().isEmpty()) << boxes.Seen().join('\n');
}

// The database whose counts take a while, with the main range: 31 items, no transfers.
class SlowCountsWindow : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        database = dir.filePath(QStringLiteral("slow-counts.fdb"));
        CreateDatabase(database, slowwork::CountsScript());
        WriteIniFor(database);
        CreateWindows();
        ASSERT_EQ(form1->Label4->Caption(), Counts(31, 0));
    }

    TDateTimePicker* Picker(int number) const { return number == 1 ? form1->Date1 : form1->Date2; }

    // Until no run is going on and the dates have stayed as they are for a while.
    bool Settled() {
        return QTest::qWaitFor(
            [&] {
                const std::pair dates(form1->Date1->Date(), form1->Date2->Date());
                QTest::qWait(700);
                return Application->ActiveRun() == nullptr &&
                       dates == std::pair(form1->Date1->Date(), form1->Date2->Date());
            },
            120'000);
    }

    QString database;
};

struct TypedIntoField {
    int picker;
    QDate date;
    QString counts;
};

void PrintTo(const TypedIntoField& c, std::ostream* out) {
    *out << "Date" << c.picker;
}

class TypingADate : public SlowCountsWindow,
                    public ::testing::WithParamInterface<TypedIntoField> {};

// The clerk's way of giving a date: its day selected, the date typed with its points.
TEST_P(TypingADate, IntoEitherFieldGivesThatDateThereAndCountsItOnce) {
    TDateTimePicker* picker = Picker(GetParam().picker);
    TDateTimePicker* other = Picker(3 - GetParam().picker);
    const QDate otherDate = other->Date();
    const qint64 countsBefore = slowwork::CountsBegun(database);
    picker->setFocus(Qt::TabFocusReason);
    const QDate typed = GetParam().date;
    TypeIntoFocusWindow(DateKeys(*picker, typed.toString(QStringLiteral("dd")),
                                 typed.toString(QStringLiteral("MM")),
                                 typed.toString(QStringLiteral("yyyy")), QStringLiteral(".")));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(picker->Date(), typed);
    EXPECT_EQ(other->Date(), otherDate);
    EXPECT_TRUE(picker->hasFocus());
    EXPECT_EQ(form1->Label4->Caption(), GetParam().counts);
    EXPECT_EQ(slowwork::CountsBegun(database), countsBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Fields, TypingADate,
                         ::testing::Values(TypedIntoField{1, QDate(2013, 1, 5), Counts(27, 0)},
                                           TypedIntoField{2, QDate(2013, 1, 15), Counts(15, 0)}),
                         ::testing::PrintToStringParamName());

struct HeldStep {
    const char* name;
    int key;
    int opposite;
    // In the field whose year it steps, so that the range stays one that is counted.
    int picker;
    int years;
};

void PrintTo(const HeldStep& c, std::ostream* out) {
    *out << c.name;
}

class HoldingAKey : public SlowCountsWindow, public ::testing::WithParamInterface<HeldStep> {};

// Counts that take longer than the progress window's delay: it takes the keyboard focus, and
// with it the key's release and repeats.
TEST_P(HoldingAKey, LongerThanACountLeavesTheFieldSteppingOnceForEachPress) {
    const HeldStep& c = GetParam();
    TDateTimePicker* picker = Picker(c.picker);
    picker->setFocus();
    picker->setCurrentSection(QDateTimeEdit::YearSection);
    slowwork::SetCountTime(database, 1500);
    {
        const KeyHold hold(c.key, 3000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hold.Released(); }, 120'000));
    }
    slowwork::SetCountTime(database, 100);
    ASSERT_TRUE(Settled()) << "the date went on changing";
    ASSERT_TRUE(picker->hasFocus());
    const QDate held = picker->Date();
    EXPECT_NE(held.year(), 2013) << "the held key did nothing";
    for (int round = 0; round < 2; ++round) {
        PressInFocusWindow(c.key);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(picker->Date(), held.addYears(c.years)) << "round " << round;
        PressInFocusWindow(c.opposite);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(picker->Date(), held) << "round " << round;
    }
    EXPECT_EQ(slowwork::Overlaps(database), 0) << "two counts ran at once";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HoldingAKey,
    ::testing::Values(HeldStep{"Up", Qt::Key_Up, Qt::Key_Down, 2, 1},
                      HeldStep{"Down", Qt::Key_Down, Qt::Key_Up, 1, -1},
                      HeldStep{"PageUp", Qt::Key_PageUp, Qt::Key_PageDown, 2, 10},
                      HeldStep{"PageDown", Qt::Key_PageDown, Qt::Key_PageUp, 1, -10}),
    ::testing::PrintToStringParamName());

// Enter presses the focused «Удалить» once; held on, it must not answer the question that
// press asked.
TEST_F(ResponsiveWindow, EnterHeldOnTheDeleteButtonLeavesItsQuestionUnanswered) {
    UseTricky(Reach::Embedded);
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(10, 3));
    form1->BitBtn1->setFocus();
    bool askedAfterTheHold = false;
    std::optional<KeyHold> hold;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!hold->Released() || !question)
            return;
        answer.stop();
        askedAfterTheHold = true;
        // Let what the window system still holds arrive.
        QTest::qWait(300);
        question->button(QMessageBox::No)->click();
    });
    answer.start(100);
    hold.emplace(Qt::Key_Return, 1500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hold->Released() && !answer.isActive(); }, 120'000));
    EXPECT_TRUE(askedAfterTheHold) << "the question was answered by the held key";
    EXPECT_EQ(form1->Label4->Caption(), Counts(10, 3));
    EXPECT_EQ(TableRows::Of(database), TableRows::AllTricky());
}

} // namespace
