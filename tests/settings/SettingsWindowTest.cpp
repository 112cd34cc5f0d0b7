// The main window started on a hostile data.ini or a spoilt key, as the program starts it:
// it opens with what it can read, never crashes, and on closing either saves or says why it
// could not, leaving the file as it was.
#include "platform/forms/TApplication.h"
#include "platform/inifile/TIniFile.h"
#include "platform/protect/TDataProtection.h"
#include "settings/SettingsFile.h"
#include "tests/forms/WindowFixture.h"
#include "tests/settings/ImmutableFlag.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/Keyboard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <functional>
#include <sys/stat.h>

namespace {

using namespace firebird;

// Long, but short enough for a settings file.
const QByteArray halfAMegabyte(512 * 1024, 'x');
const char nulBytes[] = "[]\nLeft=\0\n\0\0\0\n[Base]\nFi\0le=hidden.ib\nFile=db.ib\n";

struct HostileIni {
    const char* name;
    // Leaves the hostile data.ini at the path; the database path the window should show.
    std::function<QString(const QString& path)> make;
    bool immutable;
    // What saving on close must leave in the file (the user's own, for an immutable one);
    // nothing when it cannot save.
    std::optional<QByteArray> kept;
};

// Table cases are named, and reported in failures, by their name.
void PrintTo(const HostileIni& c, std::ostream* out) {
    *out << c.name;
}

std::function<QString(const QString&)> Writes(const QByteArray& bytes, const QString& shown) {
    return [bytes, shown](const QString& path) {
        testfiles::Write(path, bytes);
        return shown;
    };
}

class HostileIniWindow : public WindowFixture, public ::testing::WithParamInterface<HostileIni> {
protected:
    void TearDown() override {
        flag.reset();
        WindowFixture::TearDown();
    }

    std::unique_ptr<ImmutableFlag> flag;
};

TEST_P(HostileIniWindow, OpensWithWhatItCanReadAndClosesWithoutDamage) {
    const HostileIni& c = GetParam();
    const QString shown = c.make(IniPath());
    if (c.immutable) {
        flag = std::make_unique<ImmutableFlag>(IniPath());
        if (!flag->Supported()) {
            GTEST_SKIP() << "the file system of " << IniPath() << " takes no immutable flag";
        }
    }
    const QByteArray before = Snapshot(IniPath());

    CreateWindows();
    EXPECT_EQ(form1->Settings->File, shown);
    EXPECT_EQ(form1->Label1->Caption(), shown);
    EXPECT_EQ(form1->Label1->Font()->Color(), clRed);

    std::shared_ptr<MessageBoxSeen> error;
    if (!c.kept) {
        error = AnswerMessageBox(QMessageBox::Ok);
    }
    form1->close();
    EXPECT_FALSE(form1->isVisible());
    if (c.kept) {
        // One the user may not write is an administrator's: the settings go to the user's own.
        const QString saved =
            c.immutable ? UsersConfigHome() + QStringLiteral("/rpo-purge/data.ini") : IniPath();
        EXPECT_TRUE(testfiles::Read(saved).contains(*c.kept));
        // Read back in the file's own encoding.
        EXPECT_EQ(TIniFile(saved).ReadString("Base", "File", QString()), shown);
        EXPECT_EQ(Snapshot(IniPath()) == before, c.immutable);
        return;
    }
    ASSERT_TRUE(error->Shown);
    EXPECT_EQ(error->Text, "Не удалось записать файл настроек " + IniPath() + ".");
    EXPECT_EQ(Snapshot(IniPath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, HostileIniWindow,
    ::testing::Values(
        HostileIni{"NulBytes",
                   Writes(QByteArray(nulBytes, sizeof nulBytes - 1), QStringLiteral("db.ib")),
                   false, QByteArray("\n\0\0\0\n[Base]\nFi\0le=hidden.ib\n", 26)},
        HostileIni{
            "HalfAMegabyteValue",
            Writes("[Base]\nFile=" + halfAMegabyte + "\n", QString::fromLatin1(halfAMegabyte)),
            false, QByteArray("[Base]\n")},
        HostileIni{"InvalidUtf8",
                   Writes("[X]\nA=\xC0\xAF\n[Base]\nFile=\xFF/db.ib\n", u"я/db.ib"_qs), false,
                   QByteArray("[X]\nA=\xC0\xAF\n")},
        HostileIni{"ImmutableFile", Writes("[Base]\nFile=kept.ib\n", QStringLiteral("kept.ib")),
                   true, QByteArray("[Base]\nFile=kept.ib\n")}),
    ::testing::PrintToStringParamName());

struct NotSettings {
    const char* name;
    std::function<void(const QString& path)> make;
    // What the user is told it is, after its name.
    const char* what;
};

void PrintTo(const NotSettings& c, std::ostream* out) {
    *out << c.name;
}

class NotSettingsWindow : public WindowFixture,
                          public ::testing::WithParamInterface<NotSettings> {};

// The user hears once, at the start, what the file is and that nothing of it counts; the
// close then saves nothing and says nothing.
TEST_P(NotSettingsWindow, OpensOnTheDefaultsNamesTheFileOnceAndLeavesItAlone) {
    GetParam().make(IniPath());
    const QByteArray before = Snapshot(IniPath());
    const auto told = AnswerMessageBox(QMessageBox::Ok);
    CreateWindows();
    ASSERT_TRUE(told->Shown);
    EXPECT_TRUE(told->Text.startsWith("Файл настроек " + IniPath() + GetParam().what))
        << told->Text.toStdString();
    EXPECT_EQ(form1->Settings->File, SettingsFile::DefaultDatabaseFile());
    EXPECT_EQ(form1->Label1->Caption(), SettingsFile::DefaultDatabaseFile());
    const UnexpectedModalWatch watch;
    form1->close();
    EXPECT_FALSE(form1->isVisible());
    EXPECT_TRUE(watch.Seen().isEmpty()) << watch.Seen().join('\n').toStdString();
    EXPECT_EQ(Snapshot(IniPath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, NotSettingsWindow,
    ::testing::Values(
        NotSettings{"LargerThanAny",
                    [](const QString& path) {
                        testfiles::Write(path, "[]\nLeft=5\nTop=6\n[Base]\nFile=big.ib\n" +
                                                   QByteArray(2 * 1024 * 1024, ';'));
                    },
                    " больше 1 МБ"},
        NotSettings{"Garbage", [](const QString& path) { testfiles::Write(path, Garbage()); },
                    " — не текст"},
        NotSettings{"Folder",
                    [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + "/inside")); },
                    " — папка"},
        NotSettings{"Pipe",
                    [](const QString& path) {
                        ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
                    },
                    " — канал (FIFO)"},
        NotSettings{
            "LinkToItself",
            [](const QString& path) { ASSERT_TRUE(QFile::link(QFileInfo(path).fileName(), path)); },
            " — символическая ссылка, которая ведёт по кругу"}),
    ::testing::PrintToStringParamName());

// A year the date fields cannot show (the first) is shown as today, and the close leaves the
// stored text as it was; a date the user picks is saved as usual.
TEST_F(WindowFixture, ADateTheFieldsCannotShowStaysInTheFileUntilAnotherIsPicked) {
    WriteIni(QStringLiteral("[]\nData1=01.01.0001\nData2=31.12.0001\n[Base]\nFile=db.ib\n"));
    CreateWindows();
    EXPECT_EQ(form1->Date1->Date(), FixedClock::TestToday());
    EXPECT_EQ(form1->Date2->Date(), FixedClock::TestToday());
    form1->close();
    EXPECT_TRUE(ReadIni().contains(QStringLiteral("\nData1=01.01.0001\nData2=31.12.0001\n")))
        << ReadIni().toStdString();

    CreateWindows();
    StepDayDown(form1->Date2);
    form1->close();
    EXPECT_TRUE(ReadIni().contains(QStringLiteral("\nData1=01.01.0001\n")))
        << ReadIni().toStdString();
    EXPECT_TRUE(ReadIni().contains(QStringLiteral("\nData2=") +
                                   DateText(FixedClock::TestToday().addDays(-1))))
        << ReadIni().toStdString();
}

struct KeyFault {
    const char* name;
    std::function<void(const QString& key)> spoil;
    // Whether the stored password still opens.
    bool opens;
    // Part of what the user is told at start.
    const char* told;
    // Whether a new password can be sealed with what is there.
    bool sealsANewOne;
};

void PrintTo(const KeyFault& c, std::ostream* out) {
    *out << c.name;
}

// Opens the dialog with the gear button and hands it to `work`, which closes it.
void WorkSettingsDialog(TForm1& form1, const std::function<void(TForm2&)>& work) {
    bool shown = false;
    Application->AnswerNextModal([&shown, work](QWidget* dialog) {
        auto* form = qobject_cast<TForm2*>(dialog);
        shown = form != nullptr;
        if (!form) {
            dialog->close();
            return;
        }
        work(*form);
    });
    QTest::mouseClick(form1.SpeedButton4, Qt::LeftButton);
    EXPECT_TRUE(shown) << "the settings dialog did not open";
}

// The program's windows started on a data.ini whose password, sealed with the user's key,
// opens the test server's database, after the key was spoilt as the case says.
class KeyFaultWindow : public WindowFixture, public ::testing::WithParamInterface<KeyFault> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        database = CreateServerDatabase(dir.filePath("server.fdb"),
                                        FixtureScript(QStringLiteral("tricky")));
        QFile::remove(key);
        sealed = TDataProtection().Protect(testserver::Password());

        // With the key the sealed password opens the database.
        WriteIniFor(database, testserver::User(), sealed);
        CreateWindows();
        EXPECT_EQ(form1->Settings->Pass, testserver::Password());
        EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
        EXPECT_EQ(form1->Label4->Caption(), Counts());
        form2.reset();
        form1.reset();

        GetParam().spoil(key);
        WriteIniFor(database, testserver::User(), sealed);
    }

    // Starts the windows; what the user was told meanwhile.
    std::shared_ptr<MessageBoxSeen> Start() {
        const auto told = AnswerMessageBox(QMessageBox::Ok);
        CreateWindows();
        EXPECT_TRUE(told->Shown);
        EXPECT_TRUE(told->Text.contains(key)) << told->Text.toStdString();
        EXPECT_TRUE(told->Text.contains(QString::fromUtf8(GetParam().told)))
            << told->Text.toStdString();
        EXPECT_EQ(told->Title, form1->Caption());
        return told;
    }

    static QString Counts() {
        return QStringLiteral("РПО/Переводы=%1/%2")
            .arg(tricky::MainRpoCount)
            .arg(tricky::MainRemittanceCount);
    }
    QString StoredPass() const { return TIniFile(IniPath()).ReadString("Base", "Pass", QString()); }
    std::optional<QByteArray> KeyBytes() const {
        return QFileInfo::exists(key) ? std::optional(testfiles::Read(key)) : std::nullopt;
    }

    const QString key = TDataProtection::DefaultKeyFile();
    QString database;
    QString sealed;
};

TEST_P(KeyFaultWindow, NeverTakesTheSealedTextForThePasswordAndTellsTheUserOnce) {
    const KeyFault& c = GetParam();
    Start();
    const UnexpectedModalWatch watch;
    if (c.opens) {
        EXPECT_EQ(form1->Settings->Pass, testserver::Password());
        EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
        EXPECT_EQ(form1->Label4->Caption(), Counts());
        struct stat status {};
        ASSERT_EQ(stat(QFile::encodeName(key).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    } else {
        EXPECT_TRUE(form1->Settings->Pass.isEmpty());
        EXPECT_EQ(form1->Label1->Font()->Color(), clRed);
        EXPECT_TRUE(form1->Label4->Caption().isEmpty());
        // The dialog shows no password rather than the sealed text.
        WorkSettingsDialog(*form1, [](TForm2& dialog) {
            EXPECT_TRUE(dialog.Edit3->Text().isEmpty());
            QTest::mouseClick(dialog.BitBtn3, Qt::LeftButton);
        });
    }
    const std::optional<QByteArray> keyBefore = KeyBytes();

    form1->close();
    if (c.opens) {
        EXPECT_TRUE(TDataProtection().Unprotect(StoredPass()) == testserver::Password());
    } else {
        EXPECT_EQ(StoredPass(), sealed);
    }
    EXPECT_EQ(KeyBytes(), keyBefore);
    EXPECT_TRUE(watch.Seen().isEmpty()) << watch.Seen().join('\n').toStdString();
}

// Keys with which the stored password does not open.
using UnreadablePasswordWindow = KeyFaultWindow;

TEST_P(UnreadablePasswordWindow, PasswordTypedAgainInTheDialogIsSealedOrTheUserToldWhyNot) {
    const KeyFault& c = GetParam();
    ASSERT_FALSE(c.opens);
    Start();
    const std::optional<QByteArray> keyBefore = KeyBytes();
    std::shared_ptr<MessageBoxSeen> error;
    WorkSettingsDialog(*form1, [&](TForm2& dialog) {
        dialog.Edit3->setFocus();
        TypeText(dialog.Edit3, testserver::Password());
        if (!c.sealsANewOne) {
            error = AnswerMessageBox(QMessageBox::Ok);
        }
        QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    });
    const UnexpectedModalWatch watch;
    if (c.sealsANewOne) {
        EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
        EXPECT_EQ(form1->Label4->Caption(), Counts());
        EXPECT_NE(StoredPass(), sealed);
        EXPECT_TRUE(TDataProtection().Unprotect(StoredPass()) == testserver::Password());
        if (keyBefore) {
            EXPECT_EQ(KeyBytes(), keyBefore);
        }
    } else {
        ASSERT_TRUE(error && error->Shown);
        EXPECT_TRUE(error->Text.startsWith("Файл ключа защиты пароля " + key + " не годится"))
            << error->Text.toStdString();
        EXPECT_EQ(StoredPass(), sealed);
        EXPECT_EQ(KeyBytes(), keyBefore);
    }
    // The close saves the date changed meanwhile and tells nothing again.
    StepDayDown(form1->Date2);
    form1->close();
    EXPECT_FALSE(form1->isVisible());
    EXPECT_TRUE(ReadIni().contains(QStringLiteral("Data2=30.01.2013"))) << ReadIni();
    if (!c.sealsANewOne) {
        EXPECT_EQ(StoredPass(), sealed);
        EXPECT_EQ(KeyBytes(), keyBefore);
    }
    EXPECT_TRUE(watch.Seen().isEmpty()) << watch.Seen().join('\n').toStdString();
}

const KeyFault missingKey{"Missing", [](const QString& key) { ASSERT_TRUE(QFile::remove(key)); },
                          false, "Сохранённый пароль прочитать нельзя. Нет файла ключа", true};
const KeyFault threeByteKey{
    "ThreeBytes", [](const QString& key) { testfiles::Write(key, testfiles::Read(key).left(3)); },
    false, "Сохранённый пароль прочитать нельзя. Файл ключа", false};
const KeyFault keyOfAnotherInstall{
    "OfAnotherInstall",
    [](const QString& key) {
        const QTemporaryDir other;
        TDataProtection(other.filePath("key")).Protect("x");
        testfiles::Write(key, testfiles::Read(other.filePath("key")));
    },
    false, "Сохранённый пароль прочитать нельзя. Пароль не открывается ключом", true};
const KeyFault worldReadableKey{
    "WorldReadable",
    [](const QString& key) { ASSERT_EQ(chmod(QFile::encodeName(key).constData(), 0644), 0); }, true,
    "могли читать другие пользователи. Права исправлены", true};

INSTANTIATE_TEST_SUITE_P(MainWindow, KeyFaultWindow,
                         ::testing::Values(missingKey, threeByteKey, keyOfAnotherInstall,
                                           worldReadableKey),
                         ::testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(MainWindow, UnreadablePasswordWindow,
                         ::testing::Values(missingKey, threeByteKey, keyOfAnotherInstall),
                         ::testing::PrintToStringParamName());

} // namespace
