#include "platform/forms/TApplication.h"
#include "platform/forms/TBitBtn.h"
#include "platform/forms/TBitmap.h"
#include "platform/forms/TDateTimePicker.h"
#include "platform/forms/TEdit.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TLabel.h"
#include "platform/forms/TSpeedButton.h"
#include "platform/forms/TStaticText.h"
#include "tests/support/FixedClock.h"
#include "tests/support/Keyboard.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TextInk.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <string_view>
#include <tuple>

namespace {

// Two pickers one above the other, each with its own report counter, so a test can show that work
// in one field leaves the other unreported. A fresh form starts both counters at 0, which is why
// the looping tests build a new one for each case.
class PickerForm : public TForm {
    Q_OBJECT

public:
    PickerForm() : TForm(nullptr, "PickerForm") {
        SetClientSize(300, 100);
        first = new TDateTimePicker(this, "First");
        first->SetBounds(5, 5, 120, 21);
        second = new TDateTimePicker(this, "Second");
        second->SetBounds(5, 35, 120, 21);
        // The handlers capture the form itself, so they may run only while the form exists.
        first->OnChange = [this](TObject*) { ++changes; };
        second->OnChange = [this](TObject*) { ++secondChanges; };
        // Tab from the first field must reach the second; the Tab tests depend on this order and
        // not on the order of creation.
        QWidget::setTabOrder(first, second);
    }
    TDateTimePicker* first;
    TDateTimePicker* second;
    int changes = 0;
    int secondChanges = 0;
};

TEST(DatePicker, ReportsWhatThePersonChangesButNotWhatCodeSets) {
    PickerForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The date is set after the form is shown, so a report caused by code would already have a
    // live handler to count it.
    form.first->SetDate(QDate(2013, 1, 15));
    EXPECT_EQ(form.changes, 0);
    EXPECT_EQ(form.first->Date(), QDate(2013, 1, 15));

    form.first->setFocus();
    // Up steps the current section, so the day is chosen first: the 15th becomes the 16th. With
    // the month current the same key would give February.
    form.first->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(form.first, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(form.changes, 1);
    EXPECT_EQ(form.first->Date(), QDate(2013, 1, 16));
    // Page Up is a larger step in the same section; only the extra report is checked here, not the
    // date it leads to.
    QTest::keyClick(form.first, Qt::Key_PageUp);
    QApplication::processEvents();
    EXPECT_EQ(form.changes, 2);
}

// Shown and active, the first field on the 15th of January 2013, the second on the 20th, and
// `field` given the keyboard as Tab gives it: its day selected.
void ShowForTyping(PickerForm& form, TDateTimePicker* field) {
    form.show();
    // A fatal assertion in a helper returns from the helper alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Qt gives the keyboard focus only to a widget in the active window; without this the typed
    // keys would have no field to land in.
    QApplication::setActiveWindow(&form);
    form.first->SetDate(QDate(2013, 1, 15));
    form.second->SetDate(QDate(2013, 1, 20));
    field->setFocus(Qt::TabFocusReason);
}

enum class Field { First, Second };

// A date typed part by part with one of the separators, into either field that holds the
// 15th of January 2013; the other holds the 20th.
struct TypedDate {
    // The texts are held as bare pointers and read when the test runs, long after the list is
    // built, so they must point to string literals or something else that lives as long.
    const char* separator;
    Field field;
    // Day and month are text and not numbers because "3" and "03" are different cases: one digit
    // leaves the part unfilled, two fill it.
    const char* day;
    const char* month;
    // A separator typed after the year too, where there is no part left to move to.
    bool separatorLast;
    // The date the field must end on. Its year is also the year that gets typed, so a case cannot
    // type one year and expect another.
    QDate date;

    // Takes the field itself because the order of day and month depends on the field's format, so
    // the same case can be typed whichever part comes first.
    QString Keys(const QDateTimeEdit& into) const {
        const QString separated = QString::fromLatin1(separator);
        return DateKeys(into, QString::fromLatin1(day), QString::fromLatin1(month),
                        QString::number(date.year()), separated) +
               (separatorLast ? separated : QString());
    }
};

// GoogleTest finds this function by the type of its argument and uses it to describe a case when
// one fails; otherwise it would print raw bytes. The first case reads: first 03'.'11 and after.
void PrintTo(const TypedDate& typed, std::ostream* out) {
    *out << (typed.field == Field::First ? "first" : "second") << " " << typed.day << "'"
         << typed.separator << "'" << typed.month << (typed.separatorLast ? " and after" : "");
}

class DatePickerTyping : public ::testing::TestWithParam<TypedDate> {};

// Digits that fill their part move on by themselves, and the separator after them then only
// confirms it; one after a shorter part moves on; one in the year stays there.
TEST_P(DatePickerTyping, SeparatorsMoveToTheNextPartOfTheSameDateWhichIsReportedOnce) {
    const TypedDate& c = GetParam();
    PickerForm form;
    // The field typed into and the one left alone swap roles with the case, and so do the counters
    // checked below.
    TDateTimePicker* typedInto = c.field == Field::First ? form.first : form.second;
    TDateTimePicker* other = c.field == Field::First ? form.second : form.first;
    ASSERT_NO_FATAL_FAILURE(ShowForTyping(form, typedInto));

    // The keys go to the focus window and not to a named field, so a separator that moved the
    // focus would send the rest of the date into the other field and fail the checks.
    TypeIntoFocusWindow(c.Keys(*typedInto));
    QApplication::processEvents();
    EXPECT_TRUE(typedInto->hasFocus());
    EXPECT_EQ(typedInto->Date(), c.date);
    // The other field must still hold its starting date: the 20th when the first is typed into,
    // the 15th when the second is.
    EXPECT_EQ(other->Date(), c.field == Field::First ? QDate(2013, 1, 20) : QDate(2013, 1, 15));
    // One report for the whole date, although day, month and year each changed while it was typed.
    EXPECT_EQ(c.field == Field::First ? form.changes : form.secondChanges, 1);
    EXPECT_EQ(c.field == Field::First ? form.secondChanges : form.changes, 0);

    // Separators move between parts, but Tab must still move between fields. With two fields in
    // the order, Tab from the second wraps round to the first.
    PressInFocusWindow(Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus()) << "Tab no longer leaves the field";
}

std::vector<TypedDate> TypedDates() {
    std::vector<TypedDate> cases;
    // Five separators, two fields and two shapes of date make 20 cases.
    for (const char* separator : {".", "/", ",", "-", " "})
        for (const Field field : {Field::First, Field::Second}) {
            // Both parts are filled, so the field has already moved on when the separator comes. A
            // day and month taken the wrong way round would show as the 11th of March.
            cases.push_back({separator, field, "03", "11", true, QDate(2025, 11, 3)});
            // A 3 could still become 30 or 31 and a 1 could become 10 to 12, so here only the
            // separator tells the field that the part is finished.
            cases.push_back({separator, field, "3", "1", false, QDate(2025, 1, 3)});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SeparatorsAndFields, DatePickerTyping, ::testing::ValuesIn(TypedDates()));

// How a typing into the first field ends.
enum class TypingEnd { Tab, Enter, ClickOnTheOtherField };

void PrintTo(TypingEnd end, std::ostream* out) {
    *out << (end == TypingEnd::Tab ? "Tab" : end == TypingEnd::Enter ? "Enter" : "a click");
}

void EndTyping(PickerForm& form, TypingEnd end) {
    if (end == TypingEnd::Tab)
        PressInFocusWindow(Qt::Key_Tab);
    else if (end == TypingEnd::Enter)
        PressInFocusWindow(Qt::Key_Return);
    else
        QTest::mouseClick(form.second->findChild<QLineEdit*>(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, 10));
    QApplication::processEvents();
}

// Keys typed into the first field, which shows 15 February 2013: characters as they are, "<"
// for Backspace; `modifiers` held with each, as layouts that give digits with Shift do.
struct DateTypingCase {
    const char* name;
    const char* keys;
    // What the field shows once the keys are typed, and its date after the typing has ended.
    const char* shown;
    QDate date;
    Qt::KeyboardModifiers modifiers = {};
};

void PrintTo(const DateTypingCase& typed, std::ostream* out) {
    *out << typed.name << " '" << typed.keys << "'";
}

const QDate February15th(2013, 2, 15);

const DateTypingCase DateTypingCases[] = {
    {"a day the month shown has not", "31.03.2013", "31.03.2013", QDate(2013, 3, 31)},
    {"29 February of a leap year", "29.02.2016", "29.02.2016", QDate(2016, 2, 29)},
    {"one-digit parts with their points", "4.2.2024", "04.02.2024", QDate(2024, 2, 4)},
    {"digits typed with Shift", "01.02.2024", "01.02.2024", QDate(2024, 2, 1), Qt::ShiftModifier},
    {"a digit erased", "01.28<.2024", "01.02.2024", QDate(2024, 2, 1)},
    {"erased back into the day", "31.0<<0.03.2013", "30.03.2013", QDate(2013, 3, 30)},
    {"month 28", "01.28.2024", "01.28.2024", February15th},
    {"month 00", "01.00.2024", "01.00.2024", February15th},
    {"day 00", "00.02.2024", "00.02.2024", February15th},
    {"31 February", "31.02.2024", "31.02.2024", February15th},
    {"29 February of 2023", "29.02.2023", "29.02.2023", February15th},
    {"a two-digit year", "01.02.20", "01.02.20", February15th},
    {"a year before the field's first", "01.02.1000", "01.02.1000", February15th},
    {"a one-digit day without its point", "4022024", "40.22.024", February15th},
};

class DatePickerTypingEnds
    : public ::testing::TestWithParam<std::tuple<DateTypingCase, TypingEnd>> {};

// What is typed is shown as it stands; a date is reported once, as its year is filled, and
// what cannot be one is never reported: once the typing ends the field is back on its date.
TEST_P(DatePickerTypingEnds, TakesTheDateAsTypedOrKeepsItsOwn) {
    const auto& [c, end] = GetParam();
    PickerForm form;
    ASSERT_NO_FATAL_FAILURE(ShowForTyping(form, form.first));
    form.first->SetDate(February15th);
    form.first->setFocus(Qt::TabFocusReason);
    for (const char key : std::string_view(c.keys)) {
        if (QWindow* window = QGuiApplication::focusWindow()) {
            if (key == '<')
                QTest::keyClick(window, Qt::Key_Backspace);
            else
                QTest::keyClick(window, key, c.modifiers);
        }
    }
    QApplication::processEvents();
    EXPECT_EQ(form.first->text(), QString::fromLatin1(c.shown));
    const bool taken = c.date != February15th;
    EXPECT_EQ(form.first->Date(), taken ? c.date : February15th) << "read into another date";
    EXPECT_EQ(form.changes, taken ? 1 : 0);

    EndTyping(form, end);
    EXPECT_EQ(form.first->Date(), c.date);
    EXPECT_EQ(form.first->text(), c.date.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(form.changes, taken ? 1 : 0);
    EXPECT_EQ(form.second->Date(), QDate(2013, 1, 20));
    EXPECT_EQ(form.secondChanges, 0);
}

INSTANTIATE_TEST_SUITE_P(CasesAndEnds, DatePickerTypingEnds,
                         ::testing::Combine(::testing::ValuesIn(DateTypingCases),
                                            ::testing::Values(TypingEnd::Tab, TypingEnd::Enter,
                                                              TypingEnd::ClickOnTheOtherField)));

// A part typed alone is reported when editing the date ends there, not at each digit.
TEST(DatePicker, APartTypedAloneIsReportedOnceEditingEnds) {
    for (const Qt::Key end : {Qt::Key_Tab, Qt::Key_Return}) {
        PickerForm form;
        ASSERT_NO_FATAL_FAILURE(ShowForTyping(form, form.first));
        TypeIntoFocusWindow(QStringLiteral("07"));
        QApplication::processEvents();
        EXPECT_EQ(form.changes, 0) << "reported before editing ended";
        PressInFocusWindow(end);
        QApplication::processEvents();
        EXPECT_EQ(form.first->Date(), QDate(2013, 1, 7));
        EXPECT_EQ(form.changes, 1) << end;
    }
}

// A step after a typed part steps the date the typing made, in the part it left selected; after
// what cannot be a date, the date the field had.
TEST(DatePicker, AStepEndsTheTypingAndStepsThePartShown) {
    const struct {
        const char* typed;
        QDate stepped;
    } cases[] = {{"7", QDate(2013, 1, 8)}, {"07", QDate(2013, 2, 7)}, {"32", QDate(2013, 2, 15)}};
    for (const auto& each : cases) {
        PickerForm form;
        ASSERT_NO_FATAL_FAILURE(ShowForTyping(form, form.first));
        TypeIntoFocusWindow(QString::fromLatin1(each.typed));
        PressInFocusWindow(Qt::Key_Up);
        QApplication::processEvents();
        EXPECT_EQ(form.first->Date(), each.stepped) << each.typed;
        EXPECT_EQ(form.changes, 1) << each.typed;
    }
}

// A paste is taken only as a whole date as it stands, not cut to the month's last day.
TEST(DatePicker, APasteIsTakenOnlyAsAWholeDate) {
    const struct {
        const char* pasted;
        QDate date;
    } cases[] = {{"05.03.2013", QDate(2013, 3, 5)}, {"31.02.2013", QDate(2013, 1, 15)}};
    for (const auto& each : cases) {
        PickerForm form;
        ASSERT_NO_FATAL_FAILURE(ShowForTyping(form, form.first));
        QGuiApplication::clipboard()->setText(QString::fromLatin1(each.pasted));
        QTest::keyClick(form.first, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.first, Qt::Key_V, Qt::ControlModifier);
        PressInFocusWindow(Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(form.first->Date(), each.date) << each.pasted;
        EXPECT_EQ(form.changes, each.date == QDate(2013, 1, 15) ? 0 : 1) << each.pasted;
    }
}

// The drop-down calendar opens from the arrow at the field's right end.
QCalendarWidget* OpenCalendar(TDateTimePicker* picker) {
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier,
                      QPoint(picker->width() - 6, picker->height() / 2));
    QCalendarWidget* calendar = picker->calendarWidget();
    if (!QTest::qWaitFor([calendar] { return calendar->isVisible(); }, 60'000))
        return nullptr;
    return calendar;
}

// Walking through the open calendar changes the field's date but reports nothing; the date it
// closes on is reported once, whether chosen with Enter or a click or left with Esc, and a
// calendar that closes on the date it opened with reports nothing.
TEST(DatePicker, ReportsTheDateTheCalendarClosesOnNotEachStepInIt) {
    const struct {
        const char* name;
        std::vector<Qt::Key> walk;
        Qt::Key close;
        QDate shown;
        int changes;
    } cases[] = {
        {"chosen with Enter",
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down},
         Qt::Key_Return,
         QDate(2013, 1, 24),
         1},
        {"left with Esc", {Qt::Key_Left}, Qt::Key_Escape, QDate(2013, 1, 14), 1},
        {"back where it began",
         {Qt::Key_Right, Qt::Key_Left},
         Qt::Key_Return,
         QDate(2013, 1, 15),
         0},
    };
    for (const auto& each : cases) {
        PickerForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        form.first->SetDate(QDate(2013, 1, 15));
        QCalendarWidget* calendar = OpenCalendar(form.first);
        ASSERT_NE(calendar, nullptr) << each.name;
        QWidget* table = calendar->findChild<QAbstractItemView*>();
        ASSERT_NE(table, nullptr);
        for (const Qt::Key key : each.walk)
            QTest::keyClick(table, key);
        QApplication::processEvents();
        EXPECT_EQ(form.changes, 0) << each.name;
        QTest::keyClick(table, each.close);
        EXPECT_TRUE(QTest::qWaitFor([calendar] { return !calendar->isVisible(); }, 60'000))
            << each.name;
        QApplication::processEvents();
        EXPECT_EQ(form.first->Date(), each.shown) << each.name;
        EXPECT_EQ(form.changes, each.changes) << each.name;
    }
}

TEST(DatePicker, AClickOnADayOfTheCalendarReportsIt) {
    PickerForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    form.first->SetDate(QDate(2013, 1, 15));
    QCalendarWidget* calendar = OpenCalendar(form.first);
    ASSERT_NE(calendar, nullptr);
    auto* table = calendar->findChild<QAbstractItemView*>();
    ASSERT_NE(table, nullptr);
    // The day after the selected one, in the cell to its right.
    const QRect selected = table->visualRect(table->currentIndex());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      selected.center() + QPoint(selected.width(), 0));
    EXPECT_TRUE(QTest::qWaitFor([calendar] { return !calendar->isVisible(); }, 60'000));
    QApplication::processEvents();
    EXPECT_EQ(form.first->Date(), QDate(2013, 1, 16));
    EXPECT_EQ(form.changes, 1);
}

TEST(DatePicker, StartsOnTheClocksToday) {
    // Set up before the form, because the pickers take their starting date while they are being
    // created.
    const FixedClock clock;
    const PickerForm form;
    EXPECT_EQ(form.first->Date(), FixedClock::TestToday());
}

TEST(DatePicker, TabLeavesThePickerInsteadOfSteppingItsSections) {
    PickerForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    form.first->setFocus();
    ASSERT_TRUE(form.first->hasFocus());
    // Qt's own date edit uses Tab to step through day, month and year first; here a single press
    // must be enough to leave.
    QTest::keyClick(form.first, Qt::Key_Tab);
    EXPECT_TRUE(form.second->hasFocus());
}

TEST(Label, WithoutWordWrapShowsTheFirstLineAndKeepsTheWholeCaption) {
    TForm form(nullptr, "LabelForm");
    TLabel label(&form, "Label");
    label.SetAutoSize(false);
    label.SetWordWrap(false);
    // Carries both markup and a line break: the tags must come through as typed characters, and
    // the break decides how much is shown.
    label.SetCaption(QStringLiteral("первая <b>строка</b>\r\nвторая"));
    EXPECT_EQ(label.text(), QStringLiteral("первая <b>строка</b>"));
    EXPECT_EQ(label.Caption(), QStringLiteral("первая <b>строка</b>\r\nвторая"));
    // Plain text keeps Qt from guessing that the tags are rich text and drawing the word in bold.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST(Label, HintShowsOnlyWhenHintsAreOn) {
    TForm form(nullptr, "LabelForm");
    TLabel label(&form, "Label");
    label.SetHint(QStringLiteral("подсказка"));
    // The hint is stored but not shown yet; turning hints on below must reveal it without setting
    // it again.
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.SetShowHint(true);
    EXPECT_EQ(label.toolTip(), QStringLiteral("подсказка"));
}

// The status cell of the main window: 143 x 21 in the form's Tahoma of 11 pixels, which the
// installed fonts stand in for.
TEST(StaticText, EveryCharacterOfTheLongestStatusShowsInTheCell) {
    TForm form(nullptr, "StatusForm");
    form.SetDesignedFont(QStringLiteral("Tahoma"), -11);
    form.SetClientSize(372, 133);
    auto* cell = new TStaticText(&form, "Status");
    cell->SetBounds(221, 16, 143, 21);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString shownFace = QFontInfo(form.font()).family();
    EXPECT_TRUE(shownFace == QStringLiteral("Liberation Sans") ||
                shownFace == QStringLiteral("DejaVu Sans"))
        << shownFace.toStdString();
    const struct {
        QString caption;
        bool fitsAsDesigned;
    } cases[] = {
        {QStringLiteral("РПО/Переводы=99999999/9999999"), false},
        {QStringLiteral("РПО/Переводы=222154/32725"), false},
        {QStringLiteral("РПО/Переводы=900000/225000"), false},
        {QStringLiteral("РПО/Переводы=0/0"), true},
        {QStringLiteral("не верные даты"), true},
    };
    for (const auto& each : cases) {
        cell->SetCaption(each.caption);
        const QImage shot = cell->grab().toImage();
        const QRect inside = cell->contentsRect();
        const QRgb background = shot.pixel(inside.topLeft());
        const QRect ink = textink::Ink(shot, inside, background);
        const std::string name = each.caption.toStdString();
        // Cut text reaches the border; whole text stops short of it and is as wide and as
        // high as where nothing cuts it.
        EXPECT_GT(ink.left(), inside.left()) << name;
        EXPECT_LT(ink.right(), inside.right()) << name;
        EXPECT_GT(ink.top(), inside.top()) << name;
        EXPECT_LT(ink.bottom(), inside.bottom()) << name;
        const QSize uncut = textink::UncutInk(each.caption, cell->font());
        EXPECT_LE(std::abs(ink.width() - uncut.width()), 1) << name << " " << uncut.width();
        EXPECT_LE(std::abs(ink.height() - uncut.height()), 1) << name;
        EXPECT_EQ(cell->font() == form.font(), each.fitsAsDesigned) << name;
        EXPECT_GE(QFontInfo(cell->font()).pixelSize(), 9) << name;
        EXPECT_EQ(cell->toolTip(), each.caption) << name;
    }
    cell->SetCaption(QString());
    EXPECT_TRUE(cell->toolTip().isEmpty());
}

TEST(Edit, PasswordCharacterMasksEveryCharacter) {
    TForm form(nullptr, "EditForm");
    TEdit edit(&form, "Edit");
    edit.SetPasswordChar(QLatin1Char('*'));
    edit.SetText(QStringLiteral("секрет"));
    // Six letters give six asterisks on screen, while Text still returns what was entered.
    EXPECT_EQ(edit.displayText(), QStringLiteral("******"));
    EXPECT_EQ(edit.Text(), QStringLiteral("секрет"));
}

// Two buttons that carry modal results and an edit that carries none, so a test can put the focus
// on or off a button.
class ButtonForm : public TForm {
    Q_OBJECT

public:
    ButtonForm() : TForm(nullptr, "ButtonForm") {
        SetClientSize(200, 80);
        ok = new TBitBtn(this, "Ok");
        ok->SetBounds(5, 5, 80, 25);
        ok->ModalResult = mrOk;
        cancel = new TBitBtn(this, "Cancel");
        cancel->SetBounds(90, 5, 80, 25);
        cancel->ModalResult = mrCancel;
        edit = new TEdit(this, "Edit");
        edit->SetBounds(5, 40, 80, 21);
    }
    TBitBtn* ok;
    TBitBtn* cancel;
    TEdit* edit;
};

// Shows the form modally, runs the answer while it is open and returns the modal result. An answer
// that closes nothing still ends, because the form is closed for it; otherwise ShowModal would
// never return.
TModalResult ShowAndAnswer(ButtonForm& form, const std::function<void(ButtonForm&)>& answer) {
    // Has to be registered first, since the next statement after ShowModal runs only when the form
    // has closed. The answer is copied into the handler, while the form is held by reference and
    // outlives the call.
    Application->AnswerNextModal([&form, answer](QWidget*) {
        answer(form);
        // A form that is still open after the answer is closed through its close box.
        QTimer::singleShot(50, &form, [&form] {
            if (form.isVisible())
                form.close();
        });
    });
    return form.ShowModal();
}

TEST(Form, ButtonsCloseItWithTheirResultsAndTheCloseBoxCancels) {
    // One form serves all three rounds, so it also has to be showable again after closing, without
    // keeping the result of the round before.
    ButtonForm form;
    EXPECT_EQ(ShowAndAnswer(form, [](ButtonForm& f) { QTest::mouseClick(f.ok, Qt::LeftButton); }),
              mrOk);
    EXPECT_EQ(
        ShowAndAnswer(form, [](ButtonForm& f) { QTest::mouseClick(f.cancel, Qt::LeftButton); }),
        mrCancel);
    EXPECT_EQ(ShowAndAnswer(form, [](ButtonForm& f) { f.close(); }), mrCancel);
}

// What a window system does when the user minimises a window and restores it: a hide and a
// show of its own (spontaneous ones), with the window visible to the program all along.
void MinimiseAndRestore(QWidget& window) {
    window.setWindowState(Qt::WindowMinimized);
    window.setWindowState(Qt::WindowNoState);
}

TEST(Form, OnShowRunsWhenTheProgramShowsItNotWhenTheWindowSystemRestoresIt) {
    ButtonForm form;
    int shows = 0;
    form.OnShow = [&shows](TObject*) { ++shows; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(shows, 1);
    MinimiseAndRestore(form);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(shows, 1);
    form.hide();
    // Hiding and showing from code counts as a new show, so the counter goes from 1 to 2, unlike
    // the restore above.
    form.show();
    EXPECT_EQ(shows, 2);
}

// No button is the default one: Enter where no button has the focus presses none, and Esc
// presses none wherever the focus is.
TEST(Form, NeitherEnterNorEscapeClosesIt) {
    // Qt has separate codes for the main Return key and the Enter key of the keypad, so both are
    // tried.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        ButtonForm form;
        // The result alone proves nothing: the helper's own closing gives mrCancel, the same as a
        // key that cancelled the form. Whether the form was still open must therefore be noted
        // inside the answer.
        bool openAfterKey = false;
        const TModalResult result = ShowAndAnswer(form, [&](ButtonForm& f) {
            f.edit->setFocus();
            QTest::keyClick(&f, key);
            QTest::keyClick(f.edit, key);
            // Only Esc is also tried on a focused button; Enter is meant to press one, which the
            // next test covers.
            if (key == Qt::Key_Escape) {
                f.ok->setFocus();
                QTest::keyClick(f.ok, key);
            }
            openAfterKey = f.isVisible();
        });
        EXPECT_TRUE(openAfterKey) << key;
        EXPECT_EQ(result, mrCancel) << key;
    }
}

TEST(Form, EnterPressesTheButtonThatHasTheFocus) {
    const struct {
        // The keypad's Enter arrives with the keypad modifier set, which must not count as a held
        // modifier key. Each key is tried on both buttons, so a fixed default button would fail
        // one row of each pair.
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool onCancel;
        TModalResult result;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, false, mrOk},
        {Qt::Key_Return, Qt::NoModifier, true, mrCancel},
        {Qt::Key_Enter, Qt::KeypadModifier, false, mrOk},
        {Qt::Key_Enter, Qt::KeypadModifier, true, mrCancel},
    };
    for (const auto& each : cases) {
        ButtonForm form;
        const TModalResult result = ShowAndAnswer(form, [&](ButtonForm& f) {
            TBitBtn* focused = each.onCancel ? f.cancel : f.ok;
            focused->setFocus();
            QTest::keyClick(focused, each.key, each.modifiers);
        });
        EXPECT_EQ(result, each.result) << each.key << " " << each.onCancel;
    }
}

TEST(Button, EnterPressesItOnceHoweverLongItIsHeldAndNotWithAModifier) {
    ButtonForm form;
    int clicks = 0;
    // Without a result the button only runs its handler and the form stays open for the presses
    // that follow.
    form.ok->ModalResult = mrNone;
    form.ok->OnClick = [&clicks](TObject*) { ++clicks; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ok->setFocus();
    QTest::keyClick(form.ok, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    // The last argument marks the event as an automatic repeat, as sent while a key is held. It is
    // built by hand because keyClick sends a fresh press and release.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(form.ok, &repeat);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(form.ok, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(form.ok, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    // Space still presses the button in Qt's usual way, which also shows that the count stopped at
    // 1 because of the modifiers and not because the button went dead.
    QTest::keyClick(form.ok, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
}

TEST(SpeedButton, ItsShortcutPressesItWithoutTakingTheFocusAndItsHintNamesTheKey) {
    ButtonForm form;
    auto* gear = new TSpeedButton(&form, "Gear");
    gear->SetBounds(100, 40, 23, 22);
    int clicks = 0;
    gear->OnClick = [&clicks](TObject*) { ++clicks; };
    gear->SetHint(QStringLiteral("Настройки"));
    gear->SetShowHint(true);
    EXPECT_EQ(gear->toolTip(), QStringLiteral("Настройки"));
    // Set after the hint, so the tooltip has to be put together again. The key is added to the
    // tooltip only, and Hint keeps the bare text.
    gear->SetShortCut(QKeySequence(Qt::Key_F2));
    EXPECT_EQ(gear->toolTip(), QStringLiteral("Настройки (F2)"));
    EXPECT_EQ(gear->Hint(), QStringLiteral("Настройки"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Shortcuts of a window work only while it is the active one.
    QApplication::setActiveWindow(&form);
    form.edit->setFocus();
    // Sent to the edit and not to the button, since the shortcut has to work while the person is
    // typing elsewhere.
    QTest::keyClick(form.edit, Qt::Key_F2);
    // Waits for the count, since the click may come after keyClick has returned.
    QTRY_COMPARE(clicks, 1);
    EXPECT_TRUE(form.edit->hasFocus());
    EXPECT_EQ(gear->focusPolicy(), Qt::NoFocus);
    // Without hints shown the key is not named either.
    gear->SetShowHint(false);
    EXPECT_TRUE(gear->toolTip().isEmpty());
}

TEST(Bitmap, MagentaIsTransparentAndTheRestOpaque) {
    // The header means 2 pixels wide, 1 high, 2 colours and 1 character per pixel; the single row
    // is then one magenta pixel and one red.
    const char* const xpm[] = {"2 1 2 1", "m c #FF00FF", "r c #FF0000", "mr"};
    const QImage image = TransparentBitmap(xpm).toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // qRgb carries full alpha, so this checks that the pixel is opaque as well as red.
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 0, 0));
    const QImage grey = GreyedBitmap(TransparentBitmap(xpm)).toImage();
    EXPECT_EQ(qAlpha(grey.pixel(0, 0)), 0);
    // The red pixel starts with 255 and 0 in these two channels, so they can be equal only if the
    // colour was really taken out.
    EXPECT_EQ(qRed(grey.pixel(1, 0)), qGreen(grey.pixel(1, 0)));
}

} // namespace

#include "ControlsTest.moc"
