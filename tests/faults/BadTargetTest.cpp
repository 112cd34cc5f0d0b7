// Settings that point at something the program cannot work on: the main window paints the
// path red and says nothing, the settings dialog's test shows what to do and the engine's own
// text, nothing is written anywhere, and the window works again once it is pointed at a good
// database.
#include "platform/forms/TApplication.h"
#include "tests/forms/WindowFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServer.h"

#include <QDirIterator>
#include <QMap>
#include <QRandomGenerator>
#include <QTest>

namespace {

using namespace firebird;

struct BadTarget {
    std::string name;
    // Makes the target in the folder and returns the connection string.
    QString (*make)(const QString& folder);
    // Read when the case runs: the test server's login exists only once it has started.
    QString (*login)();
    QString (*password)();
    // The engine's text, its lines joined by CR LF; %1 is the connection string.
    const char* message;
    // What the settings dialog's test says to do first, above the database and the engine's
    // text; none of its own for a failure the engine's codes do not tell apart from one in the
    // middle of a run, which is said to be a failure of the database.
    const char* advice = "";
    // Served targets are on a test server.
    Reach reach = Reach::Embedded;
};

void PrintTo(const BadTarget& target, std::ostream* out) {
    *out << target.name;
}

QString Missing(const QString& folder) {
    return folder + QStringLiteral("/missing.fdb");
}

QString Folder(const QString& folder) {
    return folder;
}

QString UnderAFile(const QString& folder) {
    testfiles::Write(folder + QStringLiteral("/plain.txt"), "not a folder\n");
    return folder + QStringLiteral("/plain.txt/zhtl.fdb");
}

QString RandomBytes(const QString& folder) {
    QByteArray bytes(64 * 1024, '\0');
    QRandomGenerator generator(20130131);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    testfiles::Write(folder + QStringLiteral("/random.fdb"), bytes);
    return folder + QStringLiteral("/random.fdb");
}

QString Empty(const QString& folder) {
    testfiles::Write(folder + QStringLiteral("/empty.fdb"), {});
    return folder + QStringLiteral("/empty.fdb");
}

QString ClosedPort(const QString& folder) {
    const QString path = folder + QStringLiteral("/tricky.fdb");
    CreateDatabase(path, FixtureScript(QStringLiteral("tricky")));
    return QStringLiteral("127.0.0.1/%1:%2").arg(testserver::ClosedPort()).arg(path);
}

QString Served(const QString& folder) {
    return CreateServerDatabase(folder + QStringLiteral("/served.fdb"),
                                FixtureScript(QStringLiteral("tricky")));
}

// Every file under `folder`, by path, with its bytes.
QMap<QString, QByteArray> Contents(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator each(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (each.hasNext()) {
        const QString path = each.next();
        files.insert(path, testfiles::Read(path));
    }
    return files;
}

QString Counts(int items, int transfers) {
    return QStringLiteral("РПО/Переводы=%1/%2").arg(items).arg(transfers);
}

struct DialogSeen {
    QString caption, hint;
    QColor colour;
};

class BadTargets : public WindowFixture, public testing::WithParamInterface<BadTarget> {};

TEST_P(BadTargets, FailQuietlyInTheWindowWithTheEnginesTextInTheTestAndWriteNothing) {
    const BadTarget& target = GetParam();
    ASSERT_TRUE(UseServerOf(target.reach));
    const QString folder = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString database = target.make(folder);
    WriteIniFor(database, target.login(), target.password());
    const QByteArray ini = testfiles::Read(IniPath());
    const QMap<QString, QByteArray> files = Contents(folder);

    {
        const UnexpectedModalWatch watch;
        CreateWindows();
        EXPECT_TRUE(watch.Seen().isEmpty()) << watch.Seen().join('\n');
    }
    EXPECT_EQ(form1->Label1->Caption(), database);
    EXPECT_EQ(form1->Label1->Font()->Color(), clRed);
    EXPECT_TRUE(form1->Label4->Caption().isEmpty());

    DialogSeen seen;
    InSettings([&](TForm2& settings) {
        QTest::mouseClick(settings.SpeedButton2, Qt::LeftButton);
        seen = {settings.Label4->text(), settings.Label4->Hint(),
                settings.Label4->palette().color(QPalette::WindowText)};
        QTest::mouseClick(settings.BitBtn3, Qt::LeftButton);
    });
    const QString message =
        QString::fromUtf8(target.message).replace(QStringLiteral("%1"), database);
    const QString advice = *target.advice != '\0'
                               ? QString::fromUtf8(target.advice)
                               : QStringLiteral("Ошибка базы данных.\nПричина указана ниже; "
                                                "покажите это сообщение администратору базы "
                                                "данных.");
    EXPECT_EQ(seen.hint, advice + QStringLiteral("\nБаза данных: ") + database +
                             QStringLiteral("\n\n") + message);
    QString firstLine = seen.hint.section(QLatin1Char('\n'), 0, 0);
    if (firstLine.endsWith(QLatin1Char('\r')))
        firstLine.chop(1);
    EXPECT_EQ(seen.caption, firstLine);
    EXPECT_EQ(seen.colour, QColor(255, 0, 0));
    EXPECT_FALSE(seen.hint.contains(target.password())) << seen.hint;
    EXPECT_FALSE(form1->IBDatabase1->Connected());
    EXPECT_EQ(testfiles::Read(IniPath()), ini);
    EXPECT_EQ(Contents(folder), files);

    const QString good = TrickyDatabase();
    InSettings([&](TForm2& settings) {
        settings.Edit1->SetText(good);
        settings.Edit2->SetText(QStringLiteral("SYSDBA"));
        settings.Edit3->SetText(QString());
        QTest::mouseClick(settings.BitBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
    EXPECT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
}

QString TestUser() {
    return testserver::User();
}
QString TestPassword() {
    return testserver::Password();
}
QString SqlLikeUser() {
    return QStringLiteral("x' OR 1=1 --");
}
QString SqlLikePassword() {
    return QStringLiteral("' OR '1'='1' --");
}
const char* const RefusedLogin = "Your user name and password are not defined. Ask your "
                                 "database administrator to set up a Firebird login.";
const char* const NoDatabaseAdvice = "База данных не найдена.\nПроверьте путь к базе данных в "
                                     "настройках: файла нет, он недоступен или это не база данных.";
const char* const UnreachableAdvice = "Сервер базы данных недоступен.\nПроверьте, что сервер "
                                      "запущен и сеть до него работает, и повторите.";
const char* const LoginAdvice = "Неверный логин или пароль.\nПроверьте их в настройках.";

// A local path that the embedded engine cannot open is tried once more through a server on
// this machine (the client library's Loopback provider). With the test login the server
// refuses the file, not the login: it makes every fourth refused login wait 8 s. The wrong
// login and password look like SQL: the server must refuse them as a login, not run them.
INSTANTIATE_TEST_SUITE_P(
    Targets, BadTargets,
    testing::ValuesIn(OnEveryServer<BadTarget>(
        {BadTarget{"MissingFile", Missing, TestUser, TestPassword,
                   "I/O error during \"open\" operation for file \"%1\"\r\n"
                   "Error while trying to open file\r\nNo such file or directory",
                   NoDatabaseAdvice},
         BadTarget{"AFolder", Folder, TestUser, TestPassword,
                   "I/O error during \"read\" operation for file \"%1\"\r\n"
                   "Error while trying to read from file\r\nIs a directory"},
         BadTarget{"UnderAFile", UnderAFile, TestUser, TestPassword,
                   "I/O error during \"open\" operation for file \"%1\"\r\n"
                   "Error while trying to open file\r\nNot a directory",
                   NoDatabaseAdvice},
         BadTarget{"RandomBytes", RandomBytes, TestUser, TestPassword,
                   "file %1 is not a valid database", NoDatabaseAdvice},
         BadTarget{"EmptyFile", Empty, TestUser, TestPassword,
                   "I/O error during \"read\" operation for file \"%1\"\r\n"
                   "File size is less than expected"},
         BadTarget{"ClosedPort", ClosedPort, TestUser, TestPassword,
                   "Unable to complete network request to host \"127.0.0.1\".\r\n"
                   "Failed to establish a connection.",
                   UnreachableAdvice},
         BadTarget{"WrongUser", Served, SqlLikeUser, TestPassword, RefusedLogin, LoginAdvice,
                   Reach::Firebird3Server},
         BadTarget{"WrongPassword", Served, TestUser, SqlLikePassword, RefusedLogin, LoginAdvice,
                   Reach::Firebird3Server}})),
    [](const testing::TestParamInfo<BadTarget>& info) { return info.param.name; });

} // namespace
