// On a desktop whose locale is not Russian (CTest runs this in the C locale and in US English),
// what Qt itself shows beside the program's Russian texts is Russian too: message-box buttons,
// the file dialog, the calendar and the context menus. CTest runs it once more on a machine
// without Qt's translations (an empty folder mounted over theirs, RPO_WITHOUT_QT_TRANSLATIONS
// set), where the boxes and the file dialog must still read in Russian; what only Qt's
// translations name (QtsTranslatedTexts) is left out of that run.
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
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

bool QtsTranslationsHidden() {
    return !qEnvironmentVariableIsEmpty("RPO_WITHOUT_QT_TRANSLATIONS");
}

class RussianInterface : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        UseProgramLanguage();
        Application->Initialize();
    }

    void SetUp() override {
        ASSERT_NE(QLocale::system().language(), QLocale::Russian) << "run with LANG=C";
        QTranslator qts;
        const bool found = qts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        ASSERT_EQ(found, !QtsTranslationsHidden())
            << "Qt's translations in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    }
};

using QtsTranslatedTexts = RussianInterface;

struct MessageBoxCase {
    const char* name;
    int flags;
    QMessageBox::StandardButton click;
    QStringList texts;
    int answer;
};

void PrintTo(const MessageBoxCase& c, std::ostream* out) {
    *out << c.name;
}

class RussianMessageBox : public RussianInterface,
                          public ::testing::WithParamInterface<MessageBoxCase> {};

// Clicked, each button gives the answer it reads.
TEST_P(RussianMessageBox, ReadsAndAnswersInRussian) {
    const auto seen = AnswerMessageBox(GetParam().click);
    const int answer = Application->MessageBox(QStringLiteral("Удалить?"),
                                               QStringLiteral("Удалить записи?"), GetParam().flags);
    EXPECT_EQ(seen->ButtonTexts, GetParam().texts);
    EXPECT_EQ(answer, GetParam().answer);
}

const QStringList YesNo{QStringLiteral("&Да"), QStringLiteral("&Нет")};
const QStringList Ok{QStringLiteral("OK")};

INSTANTIATE_TEST_SUITE_P(
    RussianInterface, RussianMessageBox,
    ::testing::Values(
        MessageBoxCase{"Yes", TApplication::MB_YESNO, QMessageBox::Yes, YesNo, TApplication::IDYES},
        MessageBoxCase{"No", TApplication::MB_YESNO, QMessageBox::No, YesNo, TApplication::IDNO},
        MessageBoxCase{"Error", TApplication::MB_OK | TApplication::MB_ICONERROR, QMessageBox::Ok,
                       Ok, TApplication::IDOK},
        MessageBoxCase{"Information", TApplication::MB_OK | TApplication::MB_ICONINFORMATION,
                       QMessageBox::Ok, Ok, TApplication::IDOK}),
    ::testing::PrintToStringParamName());

// What the file dialog shows of itself, read once it is up.
struct FileDialogSeen {
    QString Title;
    QString LookIn;
    QString FileName;
    QString FileType;
    QStringList Buttons;
    // The open button once a folder is typed as the name, where Qt names it anew.
    QString OpenOnAFolder;
    QString FirstColumn;
};

QStringList ButtonTexts(const QFileDialog& files) {
    QStringList texts;
    if (const auto* box = files.findChild<QDialogButtonBox*>())
        for (const QAbstractButton* button : box->buttons())
            texts << button->text();
    texts.sort();
    return texts;
}

QString LabelText(const QFileDialog& files, const char* name) {
    const auto* label = files.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

FileDialogSeen ShowFileDialog() {
    TOpenDialog open(nullptr, "OpenDialog1");
    open.Filter = QStringLiteral("InterBase database (*.ib)|*.ib|Все файлы (*.*)|*.*");
    open.FileName = QDir::tempPath() + QLatin1Char('/');
    FileDialogSeen seen;
    Application->AnswerNextModal([&seen](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        seen.Title = files->windowTitle();
        seen.LookIn = LabelText(*files, "lookInLabel");
        seen.FileName = LabelText(*files, "fileNameLabel");
        seen.FileType = LabelText(*files, "fileTypeLabel");
        seen.Buttons = ButtonTexts(*files);
        if (auto* list = files->findChild<QTreeView*>(QStringLiteral("treeView")))
            seen.FirstColumn = list->model()->headerData(0, Qt::Horizontal).toString();
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const auto* box = files->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(name && box);
        QTest::keyClicks(name, QDir::rootPath());
        if (const QPushButton* accept = box->button(QDialogButtonBox::Open))
            seen.OpenOnAFolder = accept->text();
        QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_FALSE(open.Execute());
    return seen;
}

TEST_F(RussianInterface, TheFileDialogIsQtsOwnAndRussian) {
    const FileDialogSeen seen = ShowFileDialog();
    EXPECT_EQ(seen.Title, QStringLiteral("Открыть"));
    EXPECT_EQ(seen.LookIn, QStringLiteral("Перейти к:"));
    EXPECT_EQ(seen.FileName, QStringLiteral("&Имя файла:"));
    EXPECT_EQ(seen.FileType, QStringLiteral("Типы файлов:"));
    EXPECT_EQ(seen.Buttons, (QStringList{QStringLiteral("&Открыть"), QStringLiteral("Отмена")}));
    EXPECT_EQ(seen.OpenOnAFolder, QStringLiteral("&Открыть"));
}

TEST_F(QtsTranslatedTexts, TheFileDialogsColumnsAreRussian) {
    EXPECT_EQ(ShowFileDialog().FirstColumn, QStringLiteral("Имя"));
}

// The calendar names its months and days in Russian and starts its weeks on Monday (a US
// desktop's start on Sunday); the field shows its date as DD.MM.YYYY.
TEST_F(RussianInterface, TheCalendarNamesMonthsAndDaysInRussian) {
    TForm form(nullptr, "PickerForm");
    auto* picker = new TDateTimePicker(&form, "Date1");
    picker->SetDate(QDate(2013, 1, 15));
    EXPECT_EQ(picker->displayFormat(), QStringLiteral("dd.MM.yyyy"));
    QCalendarWidget* calendar = picker->calendarWidget();
    // Also turns the calendar to the page of that month, so the month button can be read without
    // opening the popup.
    calendar->setSelectedDate(QDate(2013, 1, 15));
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("январь"));
    auto* table = calendar->findChild<QAbstractItemView*>();
    ASSERT_NE(table, nullptr);
    QStringList days;
    // The table's first row holds the names of the days. A cell without text, such as the corner
    // above week numbers, is dropped after the loop; the order of the rest shows on which day the
    // week starts.
    for (int column = 0; column < table->model()->columnCount(); ++column)
        days << table->model()->index(0, column).data().toString();
    days.removeAll(QString());
    EXPECT_EQ(days, (QStringList{QStringLiteral("пн"), QStringLiteral("вт"), QStringLiteral("ср"),
                                 QStringLiteral("чт"), QStringLiteral("пт"), QStringLiteral("сб"),
                                 QStringLiteral("вс")}));
}

TEST_F(QtsTranslatedTexts, TheEditsContextMenuIsRussian) {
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
