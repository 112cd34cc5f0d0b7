/*
 * Drives the main window as a user does, by keys, clicks and saved settings, and checks what it
 * shows and what is left in the database. A test writes the settings file first, because the
 * window reads it when CreateWindows runs, and then acts on form1. Answers to message boxes are
 * set up before the click or close that raises the box, in the order the boxes come. The status
 * line, the path's colour and the boxes are then compared with the counts of the test database,
 * and its rows are read back by a route of their own. Most tests build a database of their own, so
 * a deletion in one is not seen by the next.
 */
#include "platform/forms/TApplication.h"
#include "platform/forms/TScreen.h"
#include "purge/ConnectDatabase.h"
#include "purge/PurgeStatements.h"
#include "purge/RangePurge.h"
#include "settings/SettingsFile.h"
#include "tests/forms/TableRows.h"
#include "tests/forms/WindowFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/Keyboard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestServer.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QTest>
#include <algorithm>
#include <climits>
#include <optional>

namespace {

using namespace firebird;

// The status line for a valid range on a database that opens. Both numbers are written even when
// zero: Counts(2, 0) gives "РПО/Переводы=2/0", which is not the same as an empty line.
QString Counts(int items, int transfers) {
    return QStringLiteral("РПО/Переводы=%1/%2").arg(items).arg(transfers);
}

// Reads the widget's palette and not the form's own Font()->Color(). The two are kept apart so
// that a test can tell a colour that was only set from one that has reached the Qt widget.
QColor Shown(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

// Taken from the application's palette, so the expected colour follows the platform's theme
// instead of being fixed to black.
QColor WindowText() {
    return QApplication::palette().color(QPalette::WindowText);
}

// The rows of the test database before anything is deleted. Tests of a refused, declined or failed
// deletion compare the whole set with it, so a single lost row shows.
const TableRows AllTrickyRows = TableRows::AllTricky();

using MainWindow = WindowFixture;

// No settings file is written before the window starts, so each value checked here comes from the
// defaults. Closing the window must then create the file with its keys.
TEST_F(MainWindow, WithoutDataIniStartsWithDefaultsAndWritesEveryKeyOnClose) {
    CreateWindows();
    EXPECT_EQ(form1->Settings->File, SettingsFile::DefaultDatabaseFile());
    EXPECT_EQ(form1->Label1->Caption(), SettingsFile::DefaultDatabaseFile());
    // Where the settings were looked for and what the defaults try, then why it does not open.
    EXPECT_TRUE(form1->Label1->Hint().startsWith(
        SettingsFile::DefaultDatabaseFile() + QStringLiteral("\nФайла настроек ") + IniPath() +
        QStringLiteral(" нет. Программа подключается к базе данных по умолчанию "
                       "localhost:/opt/zhtl/db/ZHTL.IB как пользователь sysdba. Укажите "
                       "свою базу данных в настройках.\n\nСервер базы данных")))
        << form1->Label1->Hint().toStdString();
    EXPECT_EQ(form1->Settings->Login, QStringLiteral("sysdba"));
    EXPECT_TRUE(form1->Settings->Pass.isEmpty());
    // With no dates stored, both ends of the range start at the fixture's fixed today, so the
    // result does not depend on the day the test runs.
    EXPECT_EQ(form1->Date1->Date(), FixedClock::TestToday());
    EXPECT_EQ(form1->Date2->Date(), FixedClock::TestToday());
    // Nothing answers at the default place: the path is red, the status line empty.
    EXPECT_EQ(form1->Label1->Font()->Color(), clRed);
    // The font's colour is checked just above. This one checks that the label's palette took it
    // over.
    EXPECT_EQ(Shown(form1->Label1), QColor(255, 0, 0));
    EXPECT_TRUE(form1->Label4->Caption().isEmpty());
    // Centred on the 1024 x 768 test screen by the window's outer size.
    EXPECT_EQ(form1->Left(), 1024 / 2 - form1->Width() / 2);
    // Only the horizontal place is the true middle. Vertically the window's centre lies a third of
    // the way down: 768 / 3 = 256, less half the window's height.
    EXPECT_EQ(form1->Top(), 768 / 3 - form1->Height() / 2);

    // Closing writes the settings file, so the file can be read only after this. The form object
    // outlives the close, which lets the next line still ask it whether it is visible.
    form1->close();
    EXPECT_FALSE(form1->isVisible());
    const QString ini = ReadIni();
    for (const char* key : {"Left=", "Top=", "Data1=", "Data2=", "File=", "Login=", "Pass="})
        EXPECT_TRUE(ini.contains(QLatin1String(key))) << key << "\n" << ini.toStdString();
    // The position and the dates belong to a section with an empty name, whose header is a bare
    // pair of brackets.
    EXPECT_TRUE(ini.contains(QStringLiteral("[]")));
    EXPECT_TRUE(ini.contains(QStringLiteral("[Base]"), Qt::CaseInsensitive));
    EXPECT_TRUE(ini.contains(QStringLiteral("Data1=") + DateText(FixedClock::TestToday())));
}

// Fixes the layout to the pixel. A control moved on purpose needs its rectangle changed here too.
TEST_F(MainWindow, HasTheDesignedClientSizeControlsAndTabOrder) {
    CreateWindows();
    EXPECT_EQ(form1->size(), QSize(372, 133));
    EXPECT_EQ(form1->Caption(), QStringLiteral("Удаление ЖТЛ"));
    EXPECT_FALSE(form1->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form1->GroupBox1->geometry(), QRect(1, 1, 369, 38));
    EXPECT_EQ(form1->GroupBox2->geometry(), QRect(1, 45, 369, 84));
    EXPECT_EQ(form1->Label1->geometry(), QRect(5, 19, 331, 13));
    EXPECT_EQ(form1->SpeedButton4->geometry(), QRect(342, 10, 23, 22));
    EXPECT_EQ(form1->Date1->geometry(), QRect(15, 16, 89, 21));
    EXPECT_EQ(form1->Date2->geometry(), QRect(129, 16, 88, 21));
    EXPECT_EQ(form1->BitBtn1->geometry(), QRect(147, 51, 75, 25));
    EXPECT_EQ(form1->Label4->geometry(), QRect(221, 16, 143, 21));
    EXPECT_EQ(form1->BitBtn1->Caption(), QStringLiteral("Удалить"));
    EXPECT_EQ(form1->font().pixelSize(), 11);

    // Keyboard focus goes only to widgets of the active window, so the window is made active
    // before the first setFocus.
    QApplication::setActiveWindow(form1.get());
    form1->Date1->setFocus();
    // Starting from Date1, three presses of Tab must come back to Date1. The settings button takes
    // no part in the round.
    const QWidget* expected[] = {form1->Date2, form1->BitBtn1, form1->Date1};
    for (const QWidget* next : expected) {
        // The key goes to whichever widget has the focus now, so each step starts where the one
        // before it ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << QApplication::focusWidget()->objectName().toStdString();
    }
}

TEST_F(MainWindow, StoredPositionsOffTheScreenGoToItsEdge) {
    // The window's outer size on the test screen, read once from a window at the default place.
    CreateWindows();
    // Width() and Height() include the window's frame, which depends on the platform, so the
    // limits in the cases below are worked out from them and not written as numbers.
    const int width = form1->Width();
    const int height = form1->Height();
    form1.reset();
    form2.reset();
    // Each axis is judged alone, and one that does not fit goes to 0, not to the nearest place
    // that fits. 1024 - width is the last left position that fits, and one more gives 0. Text that
    // is not wholly a number, such as "12x", gives the default place. The huge values guard the
    // sum of position and size: 2147483600 is only 47 below INT_MAX, so adding the width in int
    // would overflow.
    const struct {
        QString left, top;
        int placedLeft, placedTop;
    } cases[] = {
        {QStringLiteral("-5"), QStringLiteral("10"), 0, 10},
        {QStringLiteral("-40"), QStringLiteral("-40"), 0, 0},
        {QString::number(1024 - width + 1), QStringLiteral("10"), 0, 10},
        {QString::number(1024 - width), QString::number(768 - height), 1024 - width, 768 - height},
        {QStringLiteral("10"), QString::number(768 - height + 1), 10, 0},
        {QStringLiteral("abc"), QStringLiteral("12x"), 1024 / 2 - width / 2, 768 / 3 - height / 2},
        {QStringLiteral("2147483600"), QStringLiteral("2147483600"), 0, 0},
        {QString::number(INT_MAX), QString::number(INT_MIN), 0, 0},
        {QString::number(INT_MIN), QString::number(INT_MAX), 0, 0},
    };
    for (const auto& each : cases) {
        WriteIni(QStringLiteral("[]\nLeft=%1\nTop=%2\n").arg(each.left, each.top));
        CreateWindows();
        EXPECT_EQ(form1->Left(), each.placedLeft) << each.left.toStdString();
        EXPECT_EQ(form1->Top(), each.placedTop) << each.top.toStdString();
        // Both windows go at the end of each pass, so that the next CreateWindows starts afresh
        // and reads the position just written.
        form2.reset();
        form1.reset();
    }
}

// The file names a database that opens, so the start-up check paints the path in the normal colour
// and fills the status line without any action by the user.
TEST_F(MainWindow, StartsOnAWorkingDatabaseWithItsCounts) {
    const QString database = TrickyDatabase();
    WriteIniFor(database);
    CreateWindows();
    EXPECT_EQ(form1->Label1->Caption(), database);
    EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
    EXPECT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
    EXPECT_EQ(Shown(form1->Label4), WindowText());
    EXPECT_EQ(form1->Date1->Date(), tricky::MainFirst);
    EXPECT_EQ(form1->Date2->Date(), tricky::MainLast);
    // The connection made for the counts is closed again once they are shown. The window holds
    // none while it waits for the user.
    EXPECT_FALSE(form1->IBDatabase1->Connected());
}

// The start-up check and saved settings colour the path by whether the database opens, and
// show the range's counts, or its error where the range is not valid. The counts' connection is
// also the test; a range that is not valid has none and is tested alone.
enum class CheckedBy { StartUp, SavedSettings };

// One way to reach the check, with the state of the database and of the range, and the status line
// that must follow.
struct ReachCase {
    const char* name;
    // Decides whether the target is in the settings file from the start or is typed into the
    // settings window later.
    CheckedBy by;
    bool opens;
    // False swaps the two ends of the range, which makes the first date later than the last.
    bool rangeValid;
    // UTF-8 text, read back with fromUtf8. Empty means that the status line must stay blank.
    const char* status;
};

// GoogleTest finds this by the argument's type and prints the name in a failure, in place of the
// raw bytes of the struct.
void PrintTo(const ReachCase& reach, std::ostream* out) {
    *out << reach.name;
}

class PathColour : public MainWindow, public testing::WithParamInterface<ReachCase> {};

// The path's colour must follow the database alone, and the status line's colour the range alone,
// so the cases cross the two.
TEST_P(PathColour, TellsWhetherTheDatabaseOpensAndTheStatusTheRange) {
    const ReachCase& reach = GetParam();
    const QString working = TrickyDatabase();
    const QString missing = dir.filePath(QStringLiteral("missing.fdb"));
    const QString target = reach.opens ? working : missing;
    const QDate first = reach.rangeValid ? tricky::MainFirst : tricky::MainLast;
    const QDate last = reach.rangeValid ? tricky::MainLast : tricky::MainFirst;
    // Saved settings change the colour the start-up check gave.
    const QString before = reach.by == CheckedBy::StartUp ? target
                           : reach.opens                  ? missing
                                                          : working;
    WriteIni(QStringLiteral("[]\nData1=%1\nData2=%2\n[Base]\nFile=%3\nLogin=SYSDBA\n")
                 .arg(DateText(first), DateText(last), before));
    // Optional, because the watch starts at different moments. At start-up it covers
    // CreateWindows. With saved settings it starts only once the settings window, which the test
    // opens itself, is up, just before the click that saves.
    std::optional<UnexpectedModalWatch> watch;
    if (reach.by == CheckedBy::StartUp)
        watch.emplace();
    CreateWindows();
    if (reach.by == CheckedBy::SavedSettings) {
        // Makes sure that the colour before the save is the opposite of the one expected after it.
        // Without this, a save that changed nothing could pass.
        ASSERT_EQ(form1->Label1->Font()->Color(), reach.opens ? clRed : clWindowText);
        InSettings([&](TForm2& settings) {
            // The old path is selected and deleted first, since the new one would otherwise be
            // typed into the text already there.
            settings.Edit1->setFocus();
            settings.Edit1->selectAll();
            QTest::keyClick(settings.Edit1, Qt::Key_Delete);
            TypeText(settings.Edit1, target);
            watch.emplace();
            QTest::mouseClick(settings.BitBtn2, Qt::LeftButton);
        });
    }
    EXPECT_EQ(form1->Label1->Caption(), target);
    EXPECT_EQ(form1->Label1->Font()->Color(), reach.opens ? clWindowText : clRed);
    EXPECT_EQ(form1->Label4->Caption(), QString::fromUtf8(reach.status));
    // Four of the eight cases run on a database that does not open, and three of those leave the
    // line empty. An empty line has no text to show a colour, so only a filled one is checked.
    if (!form1->Label4->Caption().isEmpty()) {
        EXPECT_EQ(Shown(form1->Label4), reach.rangeValid ? WindowText() : QColor(255, 0, 0));
    }
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    EXPECT_TRUE(watch->Seen().isEmpty()) << watch->Seen().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Checks, PathColour,
    testing::Values(
        ReachCase{"StartUpOpens", CheckedBy::StartUp, true, true, "РПО/Переводы=10/3"},
        ReachCase{"StartUpOpensReversedRange", CheckedBy::StartUp, true, false, "не верные даты"},
        ReachCase{"StartUpFails", CheckedBy::StartUp, false, true, ""},
        // Nothing to count, and no range error where the database does not open.
        ReachCase{"StartUpFailsReversedRange", CheckedBy::StartUp, false, false, ""},
        ReachCase{"SettingsOpen", CheckedBy::SavedSettings, true, true, "РПО/Переводы=10/3"},
        ReachCase{"SettingsOpenReversedRange", CheckedBy::SavedSettings, true, false,
                  "не верные даты"},
        ReachCase{"SettingsFail", CheckedBy::SavedSettings, false, true, ""},
        // The refresh after saved settings shows the range's error all the same.
        ReachCase{"SettingsFailReversedRange", CheckedBy::SavedSettings, false, false,
                  "не верные даты"}),
    [](const testing::TestParamInfo<ReachCase>& info) { return info.param.name; });

// Each step of a picker must count anew, with no other action: down to the 30th gives 8/2, and
// back up to the 31st gives 10/3 again.
TEST_F(MainWindow, EachPickerStepRefreshesTheCounts) {
    WriteIniFor(TrickyDatabase());
    CreateWindows();
    // 30 January leaves out item 142 and transfer 5, both of the 31st.
    StepDayDown(form1->Date2);
    EXPECT_EQ(form1->Date2->Date(), QDate(2013, 1, 30));
    EXPECT_EQ(form1->Label4->Caption(), Counts(8, 2));
    StepDayUp(form1->Date2);
    EXPECT_EQ(form1->Label4->Caption(), Counts(10, 3));
    // A one-day range: only what is stamped at midnight of 1 January.
    form1->Date2->SetDate(QDate(2013, 1, 2));
    // The date was set to 2 January, one day past the one wanted, so that the step itself brings
    // in the 1st and its refresh is what gets checked.
    StepDayDown(form1->Date2);
    EXPECT_EQ(form1->Label4->Caption(), Counts(1, 1));
    // The form keeps the numbers of the status line in these two fields as well, and both must
    // change together.
    EXPECT_EQ(form1->RpoCount, 1);
    EXPECT_EQ(form1->RemittanceCount, 1);
}

// The range is turned round by steps. The first moves Date1 from 9 to 10 March, which leaves a
// valid range of one day. The second moves Date2 from 10 to 9 March, and only then is the first
// date later than the last.
TEST_F(MainWindow, AReversedRangeIsRefusedAndDeletesNothing) {
    const QString database = TrickyDatabase();
    WriteIniFor(database);
    CreateWindows();
    form1->Date1->SetDate(QDate(2013, 3, 9));
    form1->Date2->SetDate(QDate(2013, 3, 10));
    StepDayUp(form1->Date1);
    StepDayDown(form1->Date2);
    EXPECT_EQ(form1->Label4->Caption(), QStringLiteral("не верные даты"));
    EXPECT_EQ(Shown(form1->Label4), QColor(255, 0, 0));
    // The counts of the earlier range must not stay behind the error text, so both fields go back
    // to zero.
    EXPECT_EQ(form1->RpoCount, 0);
    EXPECT_EQ(form1->RemittanceCount, 0);

    // No question may come up for a reversed range. The watch must exist before the click to see
    // one.
    const UnexpectedModalWatch watch;
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(watch.Seen().isEmpty());
    EXPECT_EQ(form1->Label4->Caption(), QStringLiteral("не верные даты"));
    EXPECT_EQ(TableRows::Of(database), AllTrickyRows);
}

// Another client adds rows after the window counted: the question names what the range holds
// when it is asked, 120 items and 45 transfers, and the status line shows the same.
TEST_F(MainWindow, ConfirmationNamesTheCountsAtTheQuestionAndNoKeepsEverything) {
    const QString database = TrickyDatabase();
    WriteIniFor(database);
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
    // The block adds 110 items and 42 transfers inside the range, on top of the 10 and 3 already
    // counted, which gives 120 and 45. Their numbers start at 1000, clear of the fixture's own.
    // The terminator is changed because the block has semicolons inside it.
    RunScript(database,
              QStringLiteral("set term ^ ;\n"
                             "execute block as declare n integer = 0; begin\n"
                             "  while (n < 110) do begin\n"
                             "    insert into RPO values (1000 + :n, '20.01.2013 12:00', "
                             "'X', 1, null, null); n = n + 1; end\n"
                             "  n = 0;\n"
                             "  while (n < 42) do begin\n"
                             "    insert into REMITTANCE values (1000 + :n, '21.01.2013', "
                             "1.00, null); n = n + 1; end\n"
                             "end^\nset term ; ^\n"));
    // Taken after the rows were added, since AllTrickyRows no longer describes this database.
    const TableRows before = TableRows::Of(database);
    const auto seen = AnswerMessageBox(QMessageBox::No);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Title, QStringLiteral("Удалить записи?"));
    EXPECT_EQ(seen->Text,
              QStringLiteral("Уверены что хотите удалить 120 записей РПО и \n45 записей "
                             "переводов за период c 01.01.2013 по 31.01.2013?"));
    EXPECT_EQ(seen->Icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen->Buttons.size(), 2);
    // The line read 10/3 before the click. It changes although the answer was no, because the
    // count is made anew for the question.
    EXPECT_EQ(form1->Label4->Caption(), Counts(120, 45));
    EXPECT_EQ(TableRows::Of(database), before);
    EXPECT_FALSE(form1->IBDatabase1->Connected());
}

// Keyboard alone: Enter on the focused delete button asks, and the gear, which takes no focus,
// answers to the key its hint names.
TEST_F(MainWindow, EnterPressesTheDeleteButtonAndTheGearAnswersToItsKey) {
    const QString database = TrickyDatabase();
    WriteIniFor(database);
    CreateWindows();
    QApplication::setActiveWindow(form1.get());
    EXPECT_EQ(form1->Label4->toolTip(), form1->Label4->Caption());
    const auto seen = AnswerMessageBox(QMessageBox::No);
    form1->BitBtn1->setFocus();
    QTest::keyClick(form1->BitBtn1, Qt::Key_Return);
    ASSERT_TRUE(seen->Shown);
    EXPECT_TRUE(seen->Text.startsWith(QStringLiteral("Уверены что хотите удалить 10 ")));
    EXPECT_EQ(TableRows::Of(database), AllTrickyRows);

    EXPECT_EQ(form1->SpeedButton4->toolTip(), QStringLiteral("Настройки (F2)"));
    EXPECT_EQ(form1->SpeedButton4->focusPolicy(), Qt::NoFocus);
    bool settingsShown = false;
    // Set up before the key is pressed, since the settings window is modal. The callback records
    // whether the dialog is a TForm2 and closes it either way, so a wrong dialog fails the check
    // below and does not block the test.
    Application->AnswerNextModal([&settingsShown](QWidget* dialog) {
        settingsShown = qobject_cast<TForm2*>(dialog) != nullptr;
        dialog->close();
    });
    // The offscreen platform gives no window the focus back once the box has gone.
    QApplication::setActiveWindow(form1.get());
    form1->BitBtn1->setFocus();
    QTest::keyClick(form1->BitBtn1, Qt::Key_F2);
    // The settings window may open only after keyClick has returned, so the test lets events run
    // until the callback has been called, for a minute at most.
    EXPECT_TRUE(QTest::qWaitFor([&settingsShown] { return settingsShown; }, 60'000));
    EXPECT_FALSE(form1->SpeedButton4->hasFocus());
}

// Follows a deletion through to the end of the chain. A row with children stays until they are
// gone, so one run can free rows that only the next may delete, and the counts go 10/3, 2/0, 1/0,
// 0/0.
TEST_F(MainWindow, YesDeletesExactlyTheSelectedRowsAndRefreshes) {
    const QString database = TrickyDatabase();
    WriteIniFor(database);
    CreateWindows();
    // Two boxes follow one click: the question takes the first answer, and the report of the
    // result takes the second.
    const auto seen = AnswerMessageBox(QMessageBox::Yes);
    const auto result = AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(
        seen->Text.startsWith(QStringLiteral("Уверены что хотите удалить 10 записей РПО и \n3 ")));
    // Checks the rows themselves and not only the counts, so a wrong row deleted in place of a
    // right one would show.
    EXPECT_EQ(TableRows::Of(database), TableRows::MainSurvivors());
    // Items 111 and 170 lost their only children: they are free to go now, and the user reads
    // that the next deletion removes them.
    EXPECT_EQ(form1->Label4->Caption(), Counts(2, 0));
    EXPECT_EQ(result->Text, QStringLiteral("Удалено РПО: 10, сумм платежей: 9, переводов: 4.\n"
                                           "Теперь в периоде можно удалить ещё РПО: 2, переводов: "
                                           "0 — у них больше нет подчинённых записей. Их удалит "
                                           "следующее удаление."));
    EXPECT_EQ(result->Icon, QMessageBox::Information);
    EXPECT_EQ(result->Title, QStringLiteral("Удаление ЖТЛ"));
    EXPECT_FALSE(form1->IBDatabase1->Connected());

    // Each run frees the next link of the chain, until nothing of the range is left but 130,
    // whose child lies outside it.
    for (const QString& after : {Counts(1, 0), Counts(0, 0)}) {
        // Both answers are set up again in each pass, as every deletion raises a new question and
        // a new result.
        AnswerMessageBox(QMessageBox::Yes);
        AnswerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(form1->Label4->Caption(), after);
    }
    EXPECT_EQ(QueryIntegers(database, QStringLiteral("select ID from RPO order by ID")),
              (QList<qint64>{120, 130, 131, 141, 144, 152, 154}));
}

// With an archive folder in the settings, the deletion leaves its archive there and the box
// says where; the archive holds what went, and no more.
TEST_F(MainWindow, TheSettingsArchiveFolderTakesTheDeletionsArchiveAndTheBoxNamesIt) {
    const QString database = TrickyDatabase();
    WriteIniFor(database);
    const QString folder = dir.filePath(QStringLiteral("archives"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The line is added at the end of the text WriteIniFor wrote, so the key falls into the last
    // section of that file. It must be there before CreateWindows reads the settings.
    WriteIni(ReadIni() + QStringLiteral("Archive=%1\n").arg(folder));
    CreateWindows();
    AnswerMessageBox(QMessageBox::Yes);
    const auto result = AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(TableRows::Of(database), TableRows::MainSurvivors());
    const QStringList archives = QDir(folder).entryList(QDir::Files);
    // One deletion leaves one file and nothing beside it, such as a partly written copy.
    ASSERT_EQ(archives.size(), 1) << archives.join(' ').toStdString();
    const QString archive = QDir(folder).filePath(archives.front());
    EXPECT_TRUE(result->Text.contains(
        QStringLiteral("\nУдалённые записи сохранены в архиве %1.\n").arg(archive)))
        << result->Text.toStdString();
    // The archive is a database itself and is queried like any other. It must hold the ten items
    // missing from the source, and below them the four transfers.
    EXPECT_EQ(QueryIntegers(archive, QStringLiteral("select ID from RPO order by ID")),
              (QList<qint64>{112, 121, 140, 142, 143, 150, 151, 153, 160, 171}));
    EXPECT_EQ(QueryIntegers(archive, QStringLiteral("select ID from REMITTANCE order by ID")),
              (QList<qint64>{1, 3, 4, 5}));
    // Saved at the close, the settings file keeps the administrator's line as it was.
    form1->close();
    EXPECT_TRUE(ReadIni().contains(QStringLiteral("Archive=%1\n").arg(folder))) << ReadIni();
}

// The trigger refuses only the deletion of transfers, so the items and payment sums are already
// deleted in the open transaction when the error comes. All of them must be back afterwards.
TEST_F(MainWindow, AFailingDeleteRollsBackTheWholeRunAndTheNextActionWorks) {
    const QString database = TrickyDatabase();
    // The third delete fails after the first two have run in the same transaction.
    RunScript(database,
              QStringLiteral("create exception E_KEEP 'transfers are kept';\n"
                             "set term ^;\n"
                             "create trigger KEEP_REMITTANCE for REMITTANCE before delete as\n"
                             "begin exception E_KEEP; end^\n"
                             "set term ;^\n"));
    WriteIniFor(database);
    CreateWindows();
    // The question is answered first, and the second answer closes the error box that comes in
    // place of a result.
    AnswerMessageBox(QMessageBox::Yes);
    const auto error = AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(error->Shown);
    EXPECT_TRUE(error->Text.contains(QStringLiteral("transfers are kept")))
        << error->Text.toStdString();
    EXPECT_EQ(error->Icon, QMessageBox::Critical);
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    EXPECT_EQ(TableRows::Of(database), AllTrickyRows);

    // A later step must connect again and count as if nothing had failed. 8/2 is what the same
    // step gives on an untouched database.
    StepDayDown(form1->Date2);
    EXPECT_EQ(form1->Label4->Caption(), Counts(8, 2));
}

// A row another client holds stays, with its payment sum, without the deletion waiting for it;
// the rest goes, and the user is told how many stayed and why.
TEST_F(MainWindow, ARowHeldByAnotherClientStaysAtOnceAndTheRestGoes) {
    const QString database = TrickyDatabase();
    WriteIniFor(database);
    CreateWindows();
    // Another client changes item 160, one of the selected, and keeps its transaction open.
    TIBDatabase other(nullptr);
    TIBTransaction otherTransaction(nullptr);
    TIBQuery otherQuery(nullptr);
    // The database, the transaction and the query must be tied to one another before the
    // connection is opened and the statement runs.
    other.DefaultTransaction = &otherTransaction;
    otherTransaction.DefaultDatabase = &other;
    otherQuery.Database = &other;
    ConnectDatabase(other, database, QStringLiteral("SYSDBA"), QString());
    otherQuery.SQL.Add(QStringLiteral("update RPO set MASS = MASS + 1 where ID = 160"));
    // The change is not committed, so this transaction goes on holding the row through the whole
    // deletion below.
    otherQuery.ExecSQL();

    AnswerMessageBox(QMessageBox::Yes);
    const auto told = AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(told->Shown);
    // One item and one payment sum fewer than in an undisturbed run, 9 and 8 in place of 10 and 9,
    // because item 160 keeps its sum. The last sentence is there because the other transaction is
    // older than the deletion and still open.
    EXPECT_EQ(told->Text, QStringLiteral("Удалено РПО: 9, сумм платежей: 8, переводов: 4.\n"
                                         "Оставлены записи, с которыми в это время работали "
                                         "другие пользователи: 1.\nТеперь в периоде можно "
                                         "удалить ещё РПО: 2, переводов: 0 — у них больше нет "
                                         "подчинённых записей. Их удалит следующее удаление.\n"
                                         "Место, которое занимали удалённые записи, освободится, "
                                         "когда программа пользователя SYSDBA завершит "
                                         "транзакцию, начатую раньше удаления."));
    EXPECT_EQ(told->Icon, QMessageBox::Information);
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    // Item 160 is still selectable, so the range counts it.
    EXPECT_EQ(form1->Label4->Caption(), Counts(3, 0));

    // Undoes the other client's change and lets go of the row before the tables are read.
    otherTransaction.Rollback();
    other.SetConnected(false);
    // The usual survivors with item 160 and its payment sum 1010 added. Both lists are sorted
    // again, as an appended value would stand out of order and the comparison goes by position.
    TableRows expected = TableRows::MainSurvivors();
    expected.rpo.append(160);
    std::sort(expected.rpo.begin(), expected.rpo.end());
    expected.paySums.append(1010);
    std::sort(expected.paySums.begin(), expected.paySums.end());
    EXPECT_EQ(TableRows::Of(database), expected);
}

// A failed save is told to the user and must not keep the window open.
TEST_F(MainWindow, ClosesEvenWhenDataIniCannotBeWritten) {
    CreateWindows();
    // A folder where the file should be: no write can replace it.
    ASSERT_TRUE(QDir().mkpath(IniPath()));
    const auto error = AnswerMessageBox(QMessageBox::Ok);
    form1->close();
    // The box must name the file that could not be written, so that the user knows where to look.
    ASSERT_TRUE(error->Shown);
    EXPECT_TRUE(error->Text.contains(IniPath())) << error->Text.toStdString();
    EXPECT_FALSE(form1->isVisible());
}

// An earlier failure can leave the connection open, on another database than the settings
// name. The embedded engine holds a file it has open for this process alone, so isql reaching
// that database afterwards shows the connection was closed.
TEST_F(MainWindow, TestingWithAConnectionLeftOpenClosesItAndTestsTheSettingsAfresh) {
    const QString configured = TrickyDatabase();
    const QString leftOpen = TrickyDatabase(QStringLiteral("left-open.fdb"));
    WriteIniFor(configured);
    CreateWindows();
    const struct {
        QString file;
        bool works;
    } cases[] = {{configured, true}, {dir.filePath(QStringLiteral("missing.fdb")), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Set on the loaded settings directly, without the file or the settings window, so that
        // TestConnection alone is under test.
        form1->Settings->File = c.file;
        // Opens the form's own connection on the other database, as a failure would leave it. The
        // check after it makes sure that the state is really there.
        ConnectDatabase(*form1->IBDatabase1, leftOpen, QStringLiteral("SYSDBA"), QString());
        ASSERT_TRUE(form1->IBDatabase1->Connected());

        EXPECT_EQ(form1->TestConnection(), c.works);
        EXPECT_FALSE(form1->IBDatabase1->Connected());
        // The name must be the one from the settings even when that database does not open.
        // Otherwise a later attempt would go to the one left open.
        EXPECT_EQ(form1->IBDatabase1->DatabaseName, c.file);
        EXPECT_EQ(QueryInteger(leftOpen, QStringLiteral("select count(*) from RPO")),
                  tricky::AllRpo.size());
    }
}

// Runs its tests once for each way of reaching a server that ServerReaches lists, in place of the
// embedded engine.
class MainWindowOnAServer : public MainWindow, public testing::WithParamInterface<Reach> {};

TEST_P(MainWindowOnAServer, AWrongPasswordPaintsThePathRedWithoutADialog) {
    ASSERT_TRUE(UseServerOf(GetParam()));
    const QString path = dir.filePath(QStringLiteral("server.fdb"));
    const QString database = CreateServerDatabase(path, FixtureScript(QStringLiteral("tricky")));
    WriteIniFor(database, testserver::User(), QStringLiteral("wrong"));
    // Created before the windows, because the first attempt to connect is made while they start.
    const UnexpectedModalWatch watch;
    CreateWindows();
    EXPECT_EQ(form1->Label1->Font()->Color(), clRed);
    EXPECT_TRUE(form1->Label4->Caption().isEmpty());
    // Asked for directly, the test fails in the same quiet way: it returns false and leaves it to
    // the caller to tell the user.
    EXPECT_FALSE(form1->TestConnection());
    EXPECT_TRUE(watch.Seen().isEmpty()) << watch.Seen().join('\n').toStdString();
}

// The same first deletion as on a local file, now through a server with a real login. The counts
// and the surviving items must not differ.
TEST_P(MainWindowOnAServer, CountsAndDeletes) {
    ASSERT_TRUE(UseServerOf(GetParam()));
    const QString path = dir.filePath(QStringLiteral("server.fdb"));
    const QString database = CreateServerDatabase(path, FixtureScript(QStringLiteral("tricky")));
    WriteIniFor(database, testserver::User(), testserver::Password());
    CreateWindows();
    EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
    EXPECT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
    AnswerMessageBox(QMessageBox::Yes);
    AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form1->Label4->Caption(), Counts(2, 0));
    EXPECT_EQ(QueryIntegers(database, QStringLiteral("select ID from RPO order by ID")),
              tricky::MainSurvivingRpo);
}

INSTANTIATE_TEST_SUITE_P(Servers, MainWindowOnAServer, testing::ValuesIn(ServerReaches),
                         ReachCaseName);

TEST_F(MainWindow, TheLoginGoesOutAsTwoParameterLinesEvenWhenEmpty) {
    const QString database = TrickyDatabase();
    WriteIniFor(database, QString());
    CreateWindows();
    // Exactly two lines, the user first. An empty value keeps its line, with nothing after the
    // equals sign, and is not left out.
    ASSERT_EQ(form1->IBDatabase1->Params.Count(), 2);
    EXPECT_EQ(form1->IBDatabase1->Params[0], QStringLiteral("user_name="));
    EXPECT_EQ(form1->IBDatabase1->Params[1], QStringLiteral("password="));
    // The embedded engine takes the empty name; the attempt went ahead.
    EXPECT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
}

} // namespace
