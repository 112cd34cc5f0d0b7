/*
 * Checks the application object's error dialog, title and message box against real Qt boxes. The
 * boxes are modal, so each test first registers an answer and then makes the call that opens the
 * box; the answer records what the box showed and closes it. The Application object is shared
 * between the tests, so a changed title has to be put back.
 */
#include "platform/forms/TApplication.h"
#include "tests/support/ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct EndingCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    QString message;
    QString shown;
};

class ErrorDialogEnding : public testing::TestWithParam<EndingCase> {};

// The last character is compared with the period by its code: `?` (0x3F) and `:` (0x3A) lie above
// `.` (0x2E) and get one, while `)` (0x29), `!` (0x21), space and line breaks lie below and do
// not. An empty message stays empty.
TEST_P(ErrorDialogEnding, AddsAPeriodOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(TApplication::ErrorDialogText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ErrorDialogEnding,
    testing::Values(
        EndingCase{"Letter", QStringLiteral("Файл не найден"), QStringLiteral("Файл не найден.")},
        EndingCase{"LatinLetter", QStringLiteral("lock conflict"),
                   QStringLiteral("lock conflict.")},
        EndingCase{"Digit", QStringLiteral("code 335544344"), QStringLiteral("code 335544344.")},
        EndingCase{"Question", QStringLiteral("why?"), QStringLiteral("why?.")},
        EndingCase{"Colon", QStringLiteral("file:"), QStringLiteral("file:.")},
        EndingCase{"Period", QStringLiteral("done."), QStringLiteral("done.")},
        EndingCase{"Parenthesis", QStringLiteral("(x)"), QStringLiteral("(x)")},
        EndingCase{"Exclamation", QStringLiteral("stop!"), QStringLiteral("stop!")},
        EndingCase{"Space", QStringLiteral("text "), QStringLiteral("text ")},
        EndingCase{"LineBreak", QStringLiteral("line\r\n"), QStringLiteral("line\r\n")},
        EndingCase{"Empty", QString(), QString()}),
    [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// The first character keeps its case, so `rpo-purge` is unchanged while `RPO-PURGE` becomes
// `Rpo-purge`; Cyrillic letters are lowered as well.
TEST(ApplicationTitle, IsTheFileNameUpToItsFirstPointWithTheRestInLowerCase) {
    const struct {
        QString path;
        QString title;
    } cases[] = {
        {QStringLiteral("/opt/bin/rpo-purge"), QStringLiteral("rpo-purge")},
        {QStringLiteral("/opt/bin/RPO-PURGE"), QStringLiteral("Rpo-purge")},
        {QStringLiteral("C:/Program/Project1.exe"), QStringLiteral("Project1")},
        {QStringLiteral("/x/Del.Zhtl.bin"), QStringLiteral("Del")},
        {QStringLiteral("/x/УДАЛЕНИЕ.exe"), QStringLiteral("Удаление")},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TApplication::TitleFromExecutable(each.path), each.title)
            << each.path.toStdString();
}

TEST(ErrorDialog, ShowsTheMessageWithAnErrorIconAndOkUnderTheTitle) {
    const auto seen = AnswerMessageBox(QMessageBox::Ok);
    Application->ShowException(Exception(QStringLiteral("Нет связи с сервером")));
    // Stops here if no box opened, since the other recorded fields would then mean nothing.
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text, QStringLiteral("Нет связи с сервером."));
    EXPECT_EQ(seen->Title, Application->Title());
    EXPECT_EQ(seen->Icon, QMessageBox::Critical);
    EXPECT_EQ(seen->Buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

TEST(ErrorDialog, CarriesTheTitleTheProgramGives) {
    const QString executables = Application->Title();
    Application->SetTitle(QStringLiteral("Удаление ЖТЛ"));
    const auto seen = AnswerMessageBox(QMessageBox::Ok);
    Application->ShowException(Exception(QStringLiteral("сбой")));
    // The title is restored before the first assertion, so a failure here cannot carry the changed
    // title into other tests.
    Application->SetTitle(executables);
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Title, QStringLiteral("Удаление ЖТЛ"));
}

TEST(ErrorDialog, HandlerFailuresAreShownAndTheProgramGoesOn) {
    const auto ours = AnswerMessageBox(QMessageBox::Ok);
    Application->HandleEvent([] { throw Exception(QStringLiteral("сбой")); });
    EXPECT_EQ(ours->Text, QStringLiteral("сбой."));

    const auto foreign = AnswerMessageBox(QMessageBox::Ok);
    // A thrown value that is not an Exception carries no message, yet it is still caught and a box
    // with empty text is shown.
    Application->HandleEvent([] { throw 42; });
    EXPECT_TRUE(foreign->Shown);
    EXPECT_EQ(foreign->Text, QString());
}

TEST(MessageBox, YesNoReturnsTheButtonThePersonClicked) {
    for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
        const auto seen = AnswerMessageBox(button);
        const int answer =
            Application->MessageBox(QStringLiteral("Удалить?\nвсё"),
                                    QStringLiteral("Удалить записи?"), TApplication::MB_YESNO);
        // The box's Qt button is translated into the IDYES or IDNO code that callers compare with.
        EXPECT_EQ(answer, button == QMessageBox::Yes ? TApplication::IDYES : TApplication::IDNO);
        EXPECT_EQ(seen->Title, QStringLiteral("Удалить записи?"));
        EXPECT_EQ(seen->Text, QStringLiteral("Удалить?\nвсё"));
        EXPECT_EQ(seen->Icon, QMessageBox::NoIcon);
        EXPECT_EQ(seen->Buttons.size(), 2);
    }
}

// Yes is the box's default, but Enter answers with the button that has the focus.
TEST(MessageBox, EnterAnswersWithTheFocusedButton) {
    for (const auto focused : {QMessageBox::Yes, QMessageBox::No}) {
        Application->AnswerNextModal([focused](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            // A widget gets the keyboard focus only in the active window, so the box is made
            // active first.
            QApplication::setActiveWindow(box);
            box->button(focused)->setFocus();
            QTest::keyClick(box->button(focused), Qt::Key_Return);
            // If Enter did not close the box, rejecting it ends the modal loop, so the test goes
            // on instead of hanging.
            if (box->isVisible())
                box->reject();
        });
        const int answer = Application->MessageBox(
            QStringLiteral("Удалить?"), QStringLiteral("Удалить записи?"), TApplication::MB_YESNO);
        EXPECT_EQ(answer, focused == QMessageBox::Yes ? TApplication::IDYES : TApplication::IDNO);
    }
}

} // namespace
