// The main window started on a hostile data.ini or a spoilt key, as the program starts it:
// it opens with what it can read, never crashes, and on closing either saves or says why it
// could not, leaving the file as it was.
#include "platform/inifile/TIniFile.h"
#include "platform/protect/TDataProtection.h"
#include "settings/SettingsFile.h"
#include "tests/forms/WindowFixture.h"
#include "tests/settings/ImmutableFlag.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>

namespace {

using namespace firebird;

const QByteArray tenMegabytes(10 * 1024 * 1024, 'x');
const char nulBytes[] = "[]\nLeft=\0\n\0\0\0\n[Base]\nFi\0le=hidden.ib\nFile=db.ib\n";

struct HostileIni {
    const char* name;
    // Leaves the hostile data.ini at the path; the database path the window should show.
    std::function<QString(const QString& path)> make;
    bool immutable;
    // What saving on close must leave in the file; nothing when it cannot save.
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
        EXPECT_TRUE(testfiles::Read(IniPath()).contains(*c.kept));
        // Read back in the file's own encoding.
        EXPECT_EQ(TIniFile(IniPath()).ReadString("Base", "File", QString()), shown);
        return;
    }
    ASSERT_TRUE(error->Shown);
    EXPECT_EQ(error->Text, "Не удалось записать файл настроек " + IniPath() + ".");
    EXPECT_EQ(Snapshot(IniPath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, HostileIniWindow,
    ::testing::Values(
        HostileIni{"Garbage", Writes(Garbage(), SettingsFile::DefaultDatabaseFile()), false,
                   Garbage()},
        HostileIni{"NulBytes",
                   Writes(QByteArray(nulBytes, sizeof nulBytes - 1), QStringLiteral("db.ib")),
                   false, QByteArray("\n\0\0\0\n[Base]\nFi\0le=hidden.ib\n", 26)},
        HostileIni{"TenMegabyteValue",
                   Writes("[Base]\nFile=" + tenMegabytes + "\n", QString::fromLatin1(tenMegabytes)),
                   false, QByteArray("[Base]\n")},
        HostileIni{"InvalidUtf8",
                   Writes("[X]\nA=\xC0\xAF\n[Base]\nFile=\xFF/db.ib\n", u"я/db.ib"_qs), false,
                   QByteArray("[X]\nA=\xC0\xAF\n")},
        HostileIni{"Folder",
                   [](const QString& path) {
                       EXPECT_TRUE(QDir().mkpath(path + "/inside"));
                       return SettingsFile::DefaultDatabaseFile();
                   },
                   false, std::nullopt},
        HostileIni{"ImmutableFile", Writes("[Base]\nFile=kept.ib\n", QStringLiteral("kept.ib")),
                   true, std::nullopt}),
    ::testing::PrintToStringParamName());

struct KeyFault {
    const char* name;
    std::function<void(const QString& key)> spoil;
    // Whether the stored password still opens.
    bool opens;
    // Part of what the user is told at start.
    const char* told;
};

void PrintTo(const KeyFault& c, std::ostream* out) {
    *out << c.name;
}

class KeyFaultWindow : public WindowFixture, public ::testing::WithParamInterface<KeyFault> {
protected:
    QString Counts() const {
        return QStringLiteral("РПО/Переводы=%1/%2")
            .arg(tricky::MainRpoCount)
            .arg(tricky::MainRemittanceCount);
    }
};

TEST_P(KeyFaultWindow, NeverTakesTheSealedTextForThePasswordAndTellsTheUserOnce) {
    const QString database =
        CreateServerDatabase(dir.filePath("server.fdb"), FixtureScript(QStringLiteral("tricky")));
    const QString key = TDataProtection::DefaultKeyFile();
    QFile::remove(key);
    const QString sealed = TDataProtection().Protect(testserver::Password());
    const QString user = testserver::User();

    // With the key the sealed password opens the database.
    WriteIniFor(database, user, sealed);
    CreateWindows();
    EXPECT_EQ(form1->Settings->Pass, testserver::Password());
    EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
    EXPECT_EQ(form1->Label4->Caption(), Counts());
    form2.reset();
    form1.reset();

    const KeyFault& c = GetParam();
    c.spoil(key);
    WriteIniFor(database, user, sealed);
    const auto told = AnswerMessageBox(QMessageBox::Ok);
    const UnexpectedModalWatch watch;
    CreateWindows();
    ASSERT_TRUE(told->Shown);
    EXPECT_TRUE(told->Text.contains(key)) << told->Text.toStdString();
    EXPECT_TRUE(told->Text.contains(QString::fromUtf8(c.told))) << told->Text.toStdString();
    EXPECT_EQ(told->Title, form1->Caption());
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
        form2->FormShow(form2.get());
        EXPECT_TRUE(form2->Edit3->Text().isEmpty());
    }
    const std::optional<QByteArray> keyBefore =
        QFileInfo::exists(key) ? std::optional(testfiles::Read(key)) : std::nullopt;

    form1->close();
    const QString stored = TIniFile(IniPath()).ReadString("Base", "Pass", QString());
    if (c.opens) {
        EXPECT_TRUE(TDataProtection().Unprotect(stored) == testserver::Password());
    } else {
        EXPECT_EQ(stored, sealed);
    }
    EXPECT_EQ(QFileInfo::exists(key) ? std::optional(testfiles::Read(key)) : std::nullopt,
              keyBefore);
    EXPECT_TRUE(watch.Seen().isEmpty()) << watch.Seen().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, KeyFaultWindow,
    ::testing::Values(
        KeyFault{"Missing", [](const QString& key) { ASSERT_TRUE(QFile::remove(key)); }, false,
                 "Сохранённый пароль прочитать нельзя. Нет файла ключа"},
        KeyFault{"ThreeBytes",
                 [](const QString& key) { testfiles::Write(key, testfiles::Read(key).left(3)); },
                 false, "Сохранённый пароль прочитать нельзя. Файл ключа"},
        KeyFault{"OfAnotherInstall",
                 [](const QString& key) {
                     const QTemporaryDir other;
                     TDataProtection(other.filePath("key")).Protect("x");
                     testfiles::Write(key, testfiles::Read(other.filePath("key")));
                 },
                 false, "Сохранённый пароль прочитать нельзя. Пароль не открывается ключом"},
        KeyFault{"WorldReadable",
                 [](const QString& key) {
                     ASSERT_EQ(chmod(QFile::encodeName(key).constData(), 0644), 0);
                 },
                 true, "могли читать другие пользователи. Права исправлены"}),
    ::testing::PrintToStringParamName());

} // namespace
