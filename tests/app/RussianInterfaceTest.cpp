// On a desktop whose locale is not Russian (CTest runs this in the C locale and in US English),
// what Qt itself shows beside the program's Russian texts is Russian too: message-box buttons,
// the file dialog, the calendar and the context menus.
#include "app/ProgramLanguage.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TDateTimePicker.h"
#include "platform/forms/TEdit.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TOpenDialog.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

class RussianInterface : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        UseProgramLanguage();
        Application->Initialize();
    }

    void SetUp() override {
        ASSERT_NE(QLocale::system().language(), QLocale::Russian) << "run with LANG=C";
    }
};

QStringList MessageBoxCaptions(int flags, QMessageBox::StandardButton answer) {
    const auto seen = AnswerMessageBox(answer);
    Application->MessageBox(QStringLiteral("Удалить?"), QStringLiteral("Удалить записи?"), flags);
    QStringList captions = seen->ButtonTexts;
    captions.sort();
    return captions;
}

TEST_F(RussianInterface, MessageBoxesAnswerDaNetAndOk) {
    EXPECT_EQ(MessageBoxCaptions(TApplication::MB_YESNO, QMessageBox::No),
              (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
    EXPECT_EQ(MessageBoxCaptions(TApplication::MB_OK | TApplication::MB_ICONERROR, QMessageBox::Ok),
              QStringList{QStringLiteral("OK")});
}

TEST_F(RussianInterface, TheFileDialogIsQtsOwnAndRussian) {
    TOpenDialog open(nullptr, "OpenDialog1");
    open.Filter = QStringLiteral("InterBase database (*.ib)|*.ib|Все файлы (*.*)|*.*");
    QString title, lookIn, firstColumn;
    QStringList buttons;
    Application->AnswerNextModal([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        title = files->windowTitle();
        if (auto* label = files->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            lookIn = label->text();
        if (auto* box = files->findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
        if (auto* list = files->findChild<QTreeView*>(QStringLiteral("treeView")))
            firstColumn = list->model()->headerData(0, Qt::Horizontal).toString();
        files->reject();
    });
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(title, QStringLiteral("Открыть"));
    EXPECT_EQ(lookIn, QStringLiteral("Перейти к:"));
    EXPECT_EQ(firstColumn, QStringLiteral("Имя"));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Открыть"), QStringLiteral("Отмена")}));
}

// The calendar names its months and days in Russian and starts its weeks on Monday (a US
// desktop's start on Sunday); the field shows its date as DD.MM.YYYY.
TEST_F(RussianInterface, TheCalendarNamesMonthsAndDaysInRussian) {
    TForm form(nullptr, "PickerForm");
    auto* picker = new TDateTimePicker(&form, "Date1");
    picker->SetDate(QDate(2013, 1, 15));
    EXPECT_EQ(picker->displayFormat(), QStringLiteral("dd.MM.yyyy"));
    QCalendarWidget* calendar = picker->calendarWidget();
    calendar->setSelectedDate(QDate(2013, 1, 15));
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("январь"));
    auto* table = calendar->findChild<QAbstractItemView*>();
    ASSERT_NE(table, nullptr);
    QStringList days;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        days << table->model()->index(0, column).data().toString();
    days.removeAll(QString());
    EXPECT_EQ(days, (QStringList{QStringLiteral("пн"), QStringLiteral("вт"), QStringLiteral("ср"),
                                 QStringLiteral("чт"), QStringLiteral("пт"), QStringLiteral("сб"),
                                 QStringLiteral("вс")}));
}

TEST_F(RussianInterface, TheEditsContextMenuIsRussian) {
    TForm form(nullptr, "EditForm");
    auto* edit = new TEdit(&form, "Edit1");
    edit->SetText(QStringLiteral("C:\\ZHTL\\DB\\ZHTL.IB"));
    const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("&Отменить действие"),
                           QStringLiteral("&Повторить действие"), QStringLiteral("&Вырезать"),
                           QStringLiteral("&Копировать"), QStringLiteral("В&ставить"),
                           QStringLiteral("Удалить"), QStringLiteral("Выделить всё")}));
}

} // namespace
