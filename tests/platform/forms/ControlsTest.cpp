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

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class PickerForm : public TForm {
    Q_OBJECT

public:
    PickerForm() : TForm(nullptr, "PickerForm") {
        SetClientSize(300, 100);
        first = new TDateTimePicker(this, "First");
        first->SetBounds(5, 5, 120, 21);
        second = new TDateTimePicker(this, "Second");
        second->SetBounds(5, 35, 120, 21);
        first->OnChange = [this](TObject*) { ++changes; };
        second->OnChange = [this](TObject*) { ++secondChanges; };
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
    form.first->SetDate(QDate(2013, 1, 15));
    EXPECT_EQ(form.changes, 0);
    EXPECT_EQ(form.first->Date(), QDate(2013, 1, 15));

    form.first->setFocus();
    form.first->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(form.first, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(form.changes, 1);
    EXPECT_EQ(form.first->Date(), QDate(2013, 1, 16));
    QTest::keyClick(form.first, Qt::Key_PageUp);
    QApplication::processEvents();
    EXPECT_EQ(form.changes, 2);
}

// Shown and active, the first field on the 15th of January 2013, the second on the 20th, and
// `field` given the keyboard as Tab gives it: its day selected.
void ShowForTyping(PickerForm& form, TDateTimePicker* field) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    form.first->SetDate(QDate(2013, 1, 15));
    form.second->SetDate(QDate(2013, 1, 20));
    field->setFocus(Qt::TabFocusReason);
}

enum class Field { First, Second };

// A date typed part by part with one of the separators, into either field that holds the
// 15th of January 2013; the other holds the 20th.
struct TypedDate {
    const char* separator;
    Field field;
    const char* day;
    const char* month;
    // A separator typed after the year too, where there is no part left to move to.
    bool separatorLast;
    QDate date;

    QString Keys(const QDateTimeEdit& into) const {
        const QString separated = QString::fromLatin1(separator);
        return DateKeys(into, QString::fromLatin1(day), QString::fromLatin1(month),
                        QString::number(date.year()), separated) +
               (separatorLast ? separated : QString());
    }
};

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
    TDateTimePicker* typedInto = c.field == Field::First ? form.first : form.second;
    TDateTimePicker* other = c.field == Field::First ? form.second : form.first;
    ASSERT_NO_FATAL_FAILURE(ShowForTyping(form, typedInto));

    TypeIntoFocusWindow(c.Keys(*typedInto));
    QApplication::processEvents();
    EXPECT_TRUE(typedInto->hasFocus());
    EXPECT_EQ(typedInto->Date(), c.date);
    EXPECT_EQ(other->Date(), c.field == Field::First ? QDate(2013, 1, 20) : QDate(2013, 1, 15));
    EXPECT_EQ(c.field == Field::First ? form.changes : form.secondChanges, 1);
    EXPECT_EQ(c.field == Field::First ? form.secondChanges : form.changes, 0);

    PressInFocusWindow(Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus()) << "Tab no longer leaves the field";
}

std::vector<TypedDate> TypedDates() {
    std::vector<TypedDate> cases;
    for (const char* separator : {".", "/", ",", "-", " "})
        for (const Field field : {Field::First, Field::Second}) {
            cases.push_back({separator, field, "03", "11", true, QDate(2025, 11, 3)});
            cases.push_back({separator, field, "3", "1", false, QDate(2025, 1, 3)});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SeparatorsAndFields, DatePickerTyping, ::testing::ValuesIn(TypedDates()));

// Digits that make no date are taken as the field takes them typed without separators.
TEST(DatePicker, ADayTheTypedMonthHasNotIsTakenAsWithoutSeparators) {
    for (const char* separator : {".", ""}) {
        PickerForm form;
        ASSERT_NO_FATAL_FAILURE(ShowForTyping(form, form.first));
        const QString typed = DateKeys(*form.first, QStringLiteral("31"), QStringLiteral("02"),
                                       QStringLiteral("2025"), QString::fromLatin1(separator));
        TypeIntoFocusWindow(typed);
        QApplication::processEvents();
        EXPECT_EQ(form.first->Date(), QDate(2025, 2, 28)) << typed.toStdString();
        EXPECT_EQ(form.changes, 1) << typed.toStdString();
        EXPECT_TRUE(form.first->hasFocus()) << typed.toStdString();
    }
}

// A part typed alone is reported when editing the date ends there, not at each digit.
TEST(DatePicker, APartTypedAloneIsReportedOnceEditingEnds) {
    for (const Qt::Key end : {Qt::Key_Tab, Qt::Key_Return}) {
        PickerForm form;
        ASSERT_NO_FATAL_FAILURE(ShowForTyping(form, form.first));
        TypeIntoFocusWindow(QStringLiteral("07"));
        QApplication::processEvents();
        const bool dayFirst = form.first->sectionAt(0) == QDateTimeEdit::DaySection;
        EXPECT_EQ(form.first->Date(), dayFirst ? QDate(2013, 1, 7) : QDate(2013, 7, 15));
        EXPECT_EQ(form.changes, 0) << "reported before editing ended";
        PressInFocusWindow(end);
        QApplication::processEvents();
        EXPECT_EQ(form.changes, 1) << end;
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
    QTest::keyClick(form.first, Qt::Key_Tab);
    EXPECT_TRUE(form.second->hasFocus());
}

TEST(DatePicker, UsesTheShortDateFormatWithAFourDigitYear) {
    const struct {
        QLocale::Language language;
        QLocale::Territory territory;
        QString format;
    } cases[] = {
        {QLocale::Russian, QLocale::Russia, QStringLiteral("dd.MM.yyyy")},
        {QLocale::English, QLocale::UnitedStates, QStringLiteral("M/d/yyyy")},
        {QLocale::German, QLocale::Germany, QStringLiteral("dd.MM.yyyy")},
        {QLocale::C, QLocale::AnyTerritory, QStringLiteral("dd.MM.yyyy")},
    };
    for (const auto& each : cases) {
        const QString format =
            TDateTimePicker::ShortDateFormat(QLocale(each.language, each.territory));
        EXPECT_EQ(format, each.format)
            << QLocale(each.language, each.territory).name().toStdString();
    }
}

TEST(Label, WithoutWordWrapShowsTheFirstLineAndKeepsTheWholeCaption) {
    TForm form(nullptr, "LabelForm");
    TLabel label(&form, "Label");
    label.SetAutoSize(false);
    label.SetWordWrap(false);
    label.SetCaption(QStringLiteral("первая <b>строка</b>\r\nвторая"));
    EXPECT_EQ(label.text(), QStringLiteral("первая <b>строка</b>"));
    EXPECT_EQ(label.Caption(), QStringLiteral("первая <b>строка</b>\r\nвторая"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST(Label, HintShowsOnlyWhenHintsAreOn) {
    TForm form(nullptr, "LabelForm");
    TLabel label(&form, "Label");
    label.SetHint(QStringLiteral("подсказка"));
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.SetShowHint(true);
    EXPECT_EQ(label.toolTip(), QStringLiteral("подсказка"));
}

// The smallest rectangle around the pixels of `area` that differ from `background`.
QRect Ink(const QImage& image, const QRect& area, QRgb background) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// How wide and high `text` is drawn in `font` where nothing cuts it.
QSize UncutInk(const QString& text, const QFont& font) {
    QImage canvas(1000, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 1000, 100), Qt::AlignCenter, text);
    painter.end();
    return Ink(canvas, canvas.rect(), qRgb(255, 255, 255)).size();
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
        const QRect ink = Ink(shot, inside, background);
        const std::string name = each.caption.toStdString();
        // Cut text reaches the border; whole text stops short of it and is as wide and as
        // high as where nothing cuts it.
        EXPECT_GT(ink.left(), inside.left()) << name;
        EXPECT_LT(ink.right(), inside.right()) << name;
        EXPECT_GT(ink.top(), inside.top()) << name;
        EXPECT_LT(ink.bottom(), inside.bottom()) << name;
        const QSize uncut = UncutInk(each.caption, cell->font());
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
    EXPECT_EQ(edit.displayText(), QStringLiteral("******"));
    EXPECT_EQ(edit.Text(), QStringLiteral("секрет"));
}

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

TModalResult ShowAndAnswer(ButtonForm& form, const std::function<void(ButtonForm&)>& answer) {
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
    form.show();
    EXPECT_EQ(shows, 2);
}

// No button is the default one: Enter where no button has the focus presses none, and Esc
// presses none wherever the focus is.
TEST(Form, NeitherEnterNorEscapeClosesIt) {
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        ButtonForm form;
        bool openAfterKey = false;
        const TModalResult result = ShowAndAnswer(form, [&](ButtonForm& f) {
            f.edit->setFocus();
            QTest::keyClick(&f, key);
            QTest::keyClick(f.edit, key);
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
    form.ok->ModalResult = mrNone;
    form.ok->OnClick = [&clicks](TObject*) { ++clicks; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ok->setFocus();
    QTest::keyClick(form.ok, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(form.ok, &repeat);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(form.ok, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(form.ok, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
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
    gear->SetShortCut(QKeySequence(Qt::Key_F2));
    EXPECT_EQ(gear->toolTip(), QStringLiteral("Настройки (F2)"));
    EXPECT_EQ(gear->Hint(), QStringLiteral("Настройки"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    form.edit->setFocus();
    QTest::keyClick(form.edit, Qt::Key_F2);
    QTRY_COMPARE(clicks, 1);
    EXPECT_TRUE(form.edit->hasFocus());
    EXPECT_EQ(gear->focusPolicy(), Qt::NoFocus);
    // Without hints shown the key is not named either.
    gear->SetShowHint(false);
    EXPECT_TRUE(gear->toolTip().isEmpty());
}

TEST(Bitmap, MagentaIsTransparentAndTheRestOpaque) {
    const char* const xpm[] = {"2 1 2 1", "m c #FF00FF", "r c #FF0000", "mr"};
    const QImage image = TransparentBitmap(xpm).toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 0, 0));
    const QImage grey = GreyedBitmap(TransparentBitmap(xpm)).toImage();
    EXPECT_EQ(qAlpha(grey.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(grey.pixel(1, 0)), qGreen(grey.pixel(1, 0)));
}

} // namespace

#include "ControlsTest.moc"
