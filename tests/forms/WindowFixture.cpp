/*
 * Puts each window test on a known footing and takes it down again. The settings file has one
 * fixed path beside the executable, shared by all the tests, so it is deleted both before and
 * after each one. A test writes its settings and database first and creates the windows after
 * that. The remaining helpers drive those windows with simulated keys and clicks.
 */
#include "tests/forms/WindowFixture.h"

#include "platform/forms/TApplication.h"
#include "purge/PurgeStatements.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

void WindowFixture::SetUp() {
    QFile::remove(IniPath());
    // Where data.ini beside the program cannot be written, the settings go to this test's own
    // configuration folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(UsersConfigHome()));
}

void WindowFixture::TearDown() {
    // The windows go in the reverse order of their creation. The globals own nothing and are
    // cleared so that none outlives its window.
    form2.reset();
    form1.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    // A test may leave a folder at this path, which QFile::remove does not delete, so its whole
    // tree goes first.
    QFileInfo ini(IniPath());
    if (ini.isDir())
        QDir(ini.filePath()).removeRecursively();
    QFile::remove(IniPath());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor was left on";
    EXPECT_FALSE(Application->HasPendingAnswers()) << "an expected dialog never opened";
}

QString WindowFixture::UsersConfigHome() const {
    return dir.filePath(QStringLiteral("config"));
}

QString WindowFixture::IniPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data.ini");
}

void WindowFixture::WriteIni(const QString& text) {
    testfiles::Write(IniPath(), text.toUtf8());
}

QString WindowFixture::ReadIni() {
    return QString::fromUtf8(testfiles::Read(IniPath()));
}

void WindowFixture::WriteIniFor(const QString& database, const QString& login,
                                const QString& password) {
    // One arg call fills all five places in a single pass, so a password such as "%1" is written
    // as it stands. The dates go under the section with the empty name.
    WriteIni(QStringLiteral("[]\nData1=%1\nData2=%2\n[Base]\nFile=%3\nLogin=%4\nPass=%5\n")
                 .arg(DateText(firebird::tricky::MainFirst), DateText(firebird::tricky::MainLast),
                      database, login, password));
}

QString WindowFixture::TrickyDatabase(const QString& name) {
    const QString path = dir.filePath(name);
    firebird::CreateDatabase(path, firebird::FixtureScript(QStringLiteral("tricky")));
    return path;
}

void WindowFixture::CreateWindows() {
    form1 = std::make_unique<TForm1>(nullptr);
    // Both globals are set before the first window is shown, so code that runs on showing finds
    // them.
    Form1 = form1.get();
    form2 = std::make_unique<TForm2>(nullptr);
    Form2 = form2.get();
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get(), 60'000));
}

void WindowFixture::StepDayDown(TDateTimePicker* picker) {
    picker->setFocus();
    // The arrow key steps the current section, which could otherwise be the month or year.
    picker->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(picker, Qt::Key_Down);
    // The picker reports the step from the event loop.
    QCoreApplication::processEvents();
}

void WindowFixture::StepDayUp(TDateTimePicker* picker) {
    picker->setFocus();
    picker->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(picker, Qt::Key_Up);
    QCoreApplication::processEvents();
}

void WindowFixture::InSettings(const std::function<void(TForm2&)>& work) {
    bool shown = false;
    // The answer is registered before the click, because the dialog opens within it.
    Application->AnswerNextModal([&](QWidget* dialog) {
        auto* settings = qobject_cast<TForm2*>(dialog);
        if (!settings) {
            ADD_FAILURE() << "expected the settings dialog";
            dialog->close();
            return;
        }
        // Set before the work runs, so it tells only that the right dialog came; a wrong one
        // leaves it false and also fails the assertion below.
        shown = true;
        work(*settings);
        if (settings->isVisible())
            settings->close();
    });
    QTest::mouseClick(form1->SpeedButton4, Qt::LeftButton);
    ASSERT_TRUE(shown);
}
