// The main window's date fields as a clerk types into them, on the desktop CTest names (LANG,
// or LANG+LC_TIME): whatever its locale, each field shows and reads DD.MM.YYYY, a date typed
// with its points is that date, what cannot be a date leaves the field on its own, and the
// counts follow the dates shown.
#include "purge/PurgeStatements.h"
#include "tests/forms/WindowFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/Keyboard.h"
#include "tests/support/SlowWork.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <memory>
#include <optional>
#include <tuple>

namespace {

const QDate FirstShown(2013, 1, 1);
const QDate LastShown(2013, 2, 28);

// Items of the database, one a day at midnight.
const QDate FirstItem(2013, 1, 1);
const QDate LastItem(2013, 1, 31);

QString StatusFor(const QDate& first, const QDate& last) {
    if (first > last)
        return QStringLiteral("не верные даты");
    const QDate from = std::max(first, FirstItem);
    const QDate to = std::min(last, LastItem);
    const qint64 items = from <= to ? from.daysTo(to) + 1 : 0;
    return QStringLiteral("РПО/Переводы=%1/0").arg(items);
}

// How the keyboard comes to the field: Tab from the control before it, or Shift+Tab from the
// one after it.
enum class Reach { Tab, ShiftTab };

struct TypedDate {
    const char* name;
    const char* typed;
    Reach reach;
    // The date the field shows after Tab; none where it keeps its own.
    std::optional<QDate> date;
};

void PrintTo(const TypedDate& c, std::ostream* out) {
    *out << c.name << " '" << c.typed << "'"
         << (c.reach == Reach::ShiftTab ? " after Shift+Tab" : "");
}

const TypedDate TypedDates[] = {
    {"day first", "01.02.2024", Reach::Tab, QDate(2024, 2, 1)},
    {"the last of February", "28.02.2024", Reach::ShiftTab, QDate(2024, 2, 28)},
    {"a day of January", "05.01.2013", Reach::ShiftTab, QDate(2013, 1, 5)},
    {"one-digit parts", "4.1.2013", Reach::Tab, QDate(2013, 1, 4)},
    {"a day February has not", "31.01.2013", Reach::Tab, QDate(2013, 1, 31)},
    {"month 28", "01.28.2013", Reach::Tab, std::nullopt},
    {"31 February", "31.02.2013", Reach::ShiftTab, std::nullopt},
    {"day 00", "00.01.2013", Reach::Tab, std::nullopt},
    {"a two-digit year", "15.01.20", Reach::Tab, std::nullopt},
};

class DateFields : public WindowFixture,
                   public ::testing::WithParamInterface<std::tuple<TypedDate, int>> {
protected:
    // One database for every case: counting changes nothing in it.
    static void SetUpTestSuite() {
        folder = std::make_unique<QTemporaryDir>();
        database = folder->filePath(QStringLiteral("counts.fdb"));
        firebird::CreateDatabase(database, slowwork::CountsScript());
        slowwork::SetCountTime(database, 0);
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        WindowFixture::SetUp();
        // A locale missing from the machine would leave glibc in the C locale unnoticed.
        const QByteArray desktop = qgetenv("RPO_TEST_DESKTOP");
        ASSERT_FALSE(desktop.isEmpty()) << "run through CTest, which names the desktop";
        ASSERT_EQ(QByteArray(std::setlocale(LC_TIME, nullptr)), desktop.split('+').constLast());
        WriteIni(QStringLiteral("[]\nData1=%1\nData2=%2\n[Base]\nFile=%3\nLogin=SYSDBA\nPass=\n")
                     .arg(DateText(FirstShown), DateText(LastShown), database));
        ASSERT_NO_FATAL_FAILURE(CreateWindows());
        QApplication::setActiveWindow(form1.get());
        ASSERT_EQ(form1->Label4->Caption(), StatusFor(FirstShown, LastShown));
    }

    static std::unique_ptr<QTemporaryDir> folder;
    static QString database;
};

std::unique_ptr<QTemporaryDir> DateFields::folder;
QString DateFields::database;

TEST_P(DateFields, ShowAndReadDayMonthYearAndTheCountsFollowWhatTheyShow) {
    const auto& [c, number] = GetParam();
    TDateTimePicker* field = number == 1 ? form1->Date1 : form1->Date2;
    TDateTimePicker* other = number == 1 ? form1->Date2 : form1->Date1;
    const QDate shown = number == 1 ? FirstShown : LastShown;
    const QDate otherShown = number == 1 ? LastShown : FirstShown;
    EXPECT_EQ(field->text(), DateText(shown));
    EXPECT_EQ(other->text(), DateText(otherShown));

    // Tab order: Date1, Date2, «Удалить», and round again.
    QWidget* before = number == 1 ? static_cast<QWidget*>(form1->BitBtn1) : form1->Date1;
    QWidget* after = number == 1 ? static_cast<QWidget*>(form1->Date2) : form1->BitBtn1;
    if (c.reach == Reach::Tab) {
        before->setFocus();
        PressInFocusWindow(Qt::Key_Tab);
    } else {
        after->setFocus();
        PressInFocusWindow(Qt::Key_Backtab, Qt::ShiftModifier);
    }
    ASSERT_TRUE(field->hasFocus());
    const qint64 countsBefore = slowwork::CountsBegun(database);
    TypeIntoFocusWindow(QString::fromLatin1(c.typed));
    PressInFocusWindow(Qt::Key_Tab);
    QApplication::processEvents();

    const QDate expected = c.date.value_or(shown);
    EXPECT_EQ(field->Date(), expected);
    EXPECT_EQ(field->text(), DateText(expected));
    EXPECT_EQ(other->Date(), otherShown);
    EXPECT_EQ(form1->Label4->Caption(), StatusFor(form1->Date1->Date(), form1->Date2->Date()));
    const bool counted = expected != shown && form1->Date1->Date() <= form1->Date2->Date();
    EXPECT_EQ(slowwork::CountsBegun(database) - countsBefore, counted ? 1 : 0);

    // Saved as the settings file has them on any desktop, and read back so above.
    form1->close();
    const QString ini = ReadIni();
    EXPECT_TRUE(ini.contains(QStringLiteral("Data1=%1\n").arg(DateText(form1->Date1->Date()))))
        << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Data2=%1\n").arg(DateText(form1->Date2->Date()))))
        << ini.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    TypedAndFields, DateFields,
    ::testing::Combine(::testing::ValuesIn(TypedDates), ::testing::Values(1, 2)),
    [](const testing::TestParamInfo<std::tuple<TypedDate, int>>& info) {
        QString name = QString::fromLatin1(std::get<0>(info.param).name);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
        return QStringLiteral("%1_Date%2").arg(name).arg(std::get<1>(info.param)).toStdString();
    });

} // namespace
