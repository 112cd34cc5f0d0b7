// The built program as a person meets it: its own process on a real X server, driven with
// the mouse and the keyboard from outside, its results read from the database and data.ini.
#include "platform/ibx/TIBDatabase.h"
#include "platform/inifile/TIniFile.h"
#include "purge/PurgeStatements.h"
#include "tests/faults/RunningStatementWatch.h"
#include "tests/faults/SilentListener.h"
#include "tests/platform/ibx/DeletionGate.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SlowWork.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestConfig.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServer.h"
#include "tests/support/XDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace firebird;

const QString MainTitle = QStringLiteral("Удаление ЖТЛ");
const QString SettingsTitle = QStringLiteral("Настройки");
const QString ConfirmTitle = QStringLiteral("Удалить записи?");

// Client coordinates of the controls a person uses (the group boxes' offsets included).
constexpr int DeleteX = 1 + 147 + 37, DeleteY = 45 + 51 + 12;
constexpr int Date1DayX = 1 + 15 + 8, Date1DayY = 45 + 16 + 10;
constexpr int Date2DayX = 1 + 129 + 8, Date2DayY = 45 + 16 + 10;
constexpr int Date2YearX = Date2DayX + 40;
constexpr int GearX = 1 + 342 + 11, GearY = 1 + 10 + 11;
// The status line, in client coordinates.
const QRect StatusLine{1 + 221, 45 + 16, 143, 21};

// Whether process `pid` holds a lock on the file at `path`, as the kernel lists its locks.
bool HoldsFileLock(qint64 pid, const QString& path) {
    struct stat file {};
    if (stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    const QString inode = QStringLiteral(":%1").arg(file.st_ino);
    const QStringList locks =
        QString::fromLatin1(testfiles::Read(QStringLiteral("/proc/locks"))).split(u'\n');
    for (const QString& line : locks) {
        // "1: FLOCK  ADVISORY  WRITE 3121 fe:00:10953308 0 EOF"; a waiter's line has "->".
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() >= 6 && !line.contains(QStringLiteral("->")) &&
            fields[4].toLongLong() == pid && fields[5].endsWith(inode))
            return true;
    }
    return false;
}

// Bytes the process has read so far, through read(2) and its kind (not what it maps), as the
// kernel counts them.
qint64 BytesRead(qint64 pid) {
    const QString io = QString::fromLatin1(testfiles::Read(QStringLiteral("/proc/%1/io").arg(pid)));
    const qsizetype at = io.indexOf(QStringLiteral("rchar:"));
    return at < 0 ? -1 : io.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toLongLong();
}

QString BuiltProgram() {
    return QString::fromUtf8(testconfig::BinaryDir) + QStringLiteral("/bin/rpo-purge");
}

QString Artefacts() {
    const QString manager = qEnvironmentVariable("RPO_E2E_WINDOW_MANAGER");
    const QString folder = QString::fromUtf8(testconfig::BinaryDir) +
                           QStringLiteral("/screenshots") +
                           (manager.isEmpty() ? QString() : QLatin1Char('/') + manager);
    QDir().mkpath(folder);
    return folder;
}

class EndToEnd : public testing::Test {
protected:
    // Bare, or under the window manager the run names (RPO_E2E_WINDOW_MANAGER).
    // A display that cannot be had fails each test: a failure of the suite's own set-up would
    // read as skipped tests.
    static void SetUpTestSuite() {
        try {
            display = std::make_unique<XDisplay>(qEnvironmentVariable("RPO_E2E_WINDOW_MANAGER"));
        } catch (const std::exception& error) {
            displayFailure = error.what();
        }
    }
    static void TearDownTestSuite() { display.reset(); }

    void SetUp() override {
        ASSERT_TRUE(display) << displayFailure;
        // data.ini lives beside the executable: each test runs its own copy.
        program = dir.filePath(QStringLiteral("rpo-purge"));
        ASSERT_TRUE(QFile::copy(BuiltProgram(), program)) << BuiltProgram();
        database = dir.filePath(QStringLiteral("tricky.fdb"));
        CreateDatabase(database, FixtureScript(QStringLiteral("tricky")));
        WriteIni(database);
    }

    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    QString Ini() const { return dir.filePath(QStringLiteral("data.ini")); }
    void WriteIni(const QString& file, const QString& login = QStringLiteral("SYSDBA"),
                  const QString& password = QString()) {
        target = file;
        testfiles::Write(Ini(), QStringLiteral("[]\nLeft=100\nTop=100\nData1=01.01.2013\n"
                                               "Data2=31.01.2013\n[Base]\nFile=%1\nLogin=%2\n"
                                               "Pass=%3\n")
                                    .arg(file, login, password)
                                    .toUtf8());
    }

    // Runs the program, with `wrapper` in front of it (to run it confined, say), and returns its
    // main window. Before it, a slow start-up check shows its progress window, which carries
    // the same title.
    unsigned long Start(const QStringList& extraEnvironment = {}, const QStringList& wrapper = {}) {
        Run(extraEnvironment, wrapper);
        const unsigned long window = display->WaitForMainWindow(MainTitle);
        EXPECT_NE(window, 0u) << "the main window never appeared";
        return window;
    }

    // Runs the program and returns the first window that carries the main window's title: the
    // main window, or a notice or a progress window that comes before it.
    unsigned long StartToTheFirstWindow() {
        Run({}, {});
        const unsigned long window = display->WaitForWindow(MainTitle);
        EXPECT_NE(window, 0u) << "nothing was shown";
        return window;
    }

    void Run(const QStringList& extraEnvironment, const QStringList& wrapper) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display->Name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
        environment.insert(QStringLiteral("LOCPATH"), QString::fromUtf8(testconfig::LocaleDir));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        for (const QString& each : extraEnvironment)
            environment.insert(each.section(QLatin1Char('='), 0, 0),
                               each.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(channels);
        if (wrapper.isEmpty())
            process.start(program, {});
        else
            process.start(wrapper.constFirst(), wrapper.mid(1) + QStringList{program});
        EXPECT_TRUE(process.waitForStarted());
    }

    // Ends the session as a desktop does, with SIGTERM: the program ends cleanly, whatever it
    // was doing, without waiting for anyone.
    void Terminate() {
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(120'000)) << "SIGTERM did not end the program";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    // Closes the main window through its close box and waits for the program to end.
    void Close(unsigned long window) {
        display->RequestClose(window);
        ASSERT_TRUE(process.waitForFinished(120'000)) << "the program did not end";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    // Presses "Удалить" once the counts have settled and answers the confirmation with `key`;
    // the confirmation, if any, is handed to `seen` before the answer. Answered with Return,
    // it waits for the new counts. A person waits so too: what is pressed while the window
    // works is dropped, and a window closed during a deletion stops it.
    // Once a deletion has shown its new counts, its box tells what went, under the main
    // window's title; the progress window, which bears it too, is gone by then.
    void Purge(unsigned long window, const QString& key,
               const std::function<void(unsigned long)>& seen = {},
               const std::function<void(unsigned long)>& told = {}) const {
        const QImage before = SettledStatusLine(window);
        ConfirmDeletion(window, key, seen);
        if (key != QLatin1String("Return"))
            return;
        ASSERT_TRUE(WaitForNewStatusLine(window, before)) << "the counts never changed";
        const unsigned long result = display->WaitForOtherWindow(MainTitle, window);
        ASSERT_NE(result, 0u) << "nothing told what went";
        if (told)
            told(result);
        display->Keys(result, {QStringLiteral("Return")});
        ASSERT_TRUE(display->WaitUntilGone(result));
    }

    void ConfirmDeletion(unsigned long window, const QString& key,
                         const std::function<void(unsigned long)>& seen = {}) const {
        display->Click(window, DeleteX, DeleteY);
        const unsigned long confirm = display->WaitForWindow(ConfirmTitle);
        ASSERT_NE(confirm, 0u) << "no confirmation";
        if (seen)
            seen(confirm);
        display->Keys(confirm, {key});
        ASSERT_TRUE(display->WaitUntilGone(confirm));
    }

    // The status line once the program has shown the same for a second and works on its
    // database no more, so that what is pressed next is not dropped, however long a busy
    // machine makes an action take; null after two minutes.
    QImage SettledStatusLine(unsigned long window) const {
        QImage shown = display->Grab(window).copy(StatusLine);
        QElapsedTimer total;
        total.start();
        QElapsedTimer unchanged;
        unchanged.start();
        while (total.elapsed() < 120'000) {
            QThread::msleep(100);
            const QImage now = display->Grab(window).copy(StatusLine);
            if (now != shown) {
                shown = now;
                unchanged.restart();
            } else if (unchanged.elapsed() >= 1000 && !Working()) {
                return shown;
            }
        }
        return {};
    }

    // Whether the program has its database open: the embedded engine holds the file locked
    // while it does, and a server tells the program's connections. Between two actions it has
    // none.
    bool Working() const {
        const bool served = target.contains(QLatin1Char(':'));
        const QString path = served ? target.section(QLatin1Char(':'), 1) : target;
        if (HoldsFileLock(process.processId(), path))
            return true;
        return served && QueryInteger(testserver::ConnectionString(path),
                                      QStringLiteral("select count(*) from MON$ATTACHMENTS "
                                                     "where MON$REMOTE_PID = %1")
                                          .arg(process.processId())) > 0;
    }

    bool WaitForNewStatusLine(unsigned long window, const QImage& before) const {
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < 120'000) {
            const QImage settled = SettledStatusLine(window);
            if (settled.isNull())
                return false;
            if (settled != before)
                return true;
        }
        return false;
    }

    void EndDuringADeletion(const std::function<void(unsigned long window)>& end);

    QList<qint64> Ids(const QString& table) const {
        return QueryIntegers(database, QStringLiteral("select ID from %1 order by ID").arg(table));
    }

    static std::unique_ptr<XDisplay> display;
    static std::string displayFailure;
    QTemporaryDir dir;
    QString program;
    QString database;
    // The database that data.ini names.
    QString target;
    QProcess process;
    // SeparateChannels, for a test that reads what the program writes to standard error.
    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel;
};

std::unique_ptr<XDisplay> EndToEnd::display;
std::string EndToEnd::displayFailure;

QList<qint64> Without(QList<qint64> ids, const QList<qint64>& gone) {
    for (const qint64 id : gone)
        ids.removeAll(id);
    return ids;
}

TEST_F(EndToEnd, PurgeAnsweredYes) {
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    const QImage shot = display->Grab(window);
    EXPECT_EQ(shot.size(), QSize(372, 133));
    shot.save(Artefacts() + QStringLiteral("/main-window.png"));

    // 31 January becomes 30 January: item 142 and transfer 5 of the 31st stay out.
    display->Click(window, Date2DayX, Date2DayY);
    display->Keys(window, {QStringLiteral("Down")});
    ASSERT_NO_FATAL_FAILURE(Purge(
        window, QStringLiteral("Return"),
        [](unsigned long confirm) {
            display->Grab(confirm).save(Artefacts() + QStringLiteral("/confirmation.png"));
        },
        [](unsigned long result) {
            display->Grab(result).save(Artefacts() + QStringLiteral("/result.png"));
        }));
    Close(window);

    EXPECT_EQ(Ids(QStringLiteral("RPO")),
              Without(tricky::AllRpo, {112, 121, 140, 150, 151, 153, 160, 171}));
    EXPECT_EQ(Ids(QStringLiteral("REMITTANCE")), Without(tricky::AllRemittance, {1, 3, 4}));
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Data2=30.01.2013"))) << ini;
}

TEST_F(EndToEnd, PurgeAnsweredNo) {
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    ASSERT_NO_FATAL_FAILURE(Purge(window, QStringLiteral("Escape")));
    Close(window);
    EXPECT_EQ(Ids(QStringLiteral("RPO")), tricky::AllRpo);
    EXPECT_EQ(Ids(QStringLiteral("RPOPAYSUM_VALUES")), tricky::AllPaySums);
}

// Keyboard alone, on a desktop whose language is not Russian: F2 opens the settings, Tab and
// Return press «Отменить» there, and Tab and Return reach «Удалить» and the confirmation's
// «Нет».
TEST_F(EndToEnd, TheKeyboardAloneReachesTheSettingsAndTheDeletion) {
    const unsigned long window = Start({QStringLiteral("LANG=C"), QStringLiteral("LC_ALL=C")});
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    // Into the second date, so that the window has the keyboard.
    display->Click(window, Date2DayX, Date2DayY);
    display->Keys(window, {QStringLiteral("F2")});
    const unsigned long settings = display->WaitForWindow(SettingsTitle);
    ASSERT_NE(settings, 0u) << "F2 did not open the settings";
    // From the path through login and password and «Сохранить» to «Отменить».
    display->Keys(settings, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                             QStringLiteral("Tab"), QStringLiteral("Return")});
    ASSERT_TRUE(display->WaitUntilGone(settings)) << "Return on «Отменить» did not close it";

    // From the second date to «Удалить».
    display->Keys(window, {QStringLiteral("Tab"), QStringLiteral("Return")});
    const unsigned long confirm = display->WaitForWindow(ConfirmTitle);
    ASSERT_NE(confirm, 0u) << "Return on «Удалить» asked nothing";
    display->Keys(confirm, {QStringLiteral("Tab"), QStringLiteral("Return")});
    ASSERT_TRUE(display->WaitUntilGone(confirm));
    Close(window);
    EXPECT_EQ(Ids(QStringLiteral("RPO")), tricky::AllRpo);
    EXPECT_EQ(Ids(QStringLiteral("REMITTANCE")), tricky::AllRemittance);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Login=SYSDBA"))) << ini;
}

TEST_F(EndToEnd, SettingsCancelledThenSaved) {
    const QString second = dir.filePath(QStringLiteral("second.fdb"));
    CreateDatabase(second, FixtureScript(QStringLiteral("tricky")));
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    const QByteArray before = testfiles::Read(Ini());

    display->Click(window, GearX, GearY);
    unsigned long settings = display->WaitForWindow(SettingsTitle);
    ASSERT_NE(settings, 0u) << "no settings dialog";
    const QImage shot = display->Grab(settings);
    EXPECT_EQ(shot.size(), QSize(296, 136));
    shot.save(Artefacts() + QStringLiteral("/settings-dialog.png"));
    display->Type(settings, QStringLiteral("typed-and-cancelled"));
    display->Keys(settings, {QStringLiteral("alt+Cyrillic_te")});
    ASSERT_TRUE(display->WaitUntilGone(settings)) << "Alt+Т did not cancel";
    EXPECT_EQ(testfiles::Read(Ini()), before);

    display->Click(window, GearX, GearY);
    settings = display->WaitForWindow(SettingsTitle);
    ASSERT_NE(settings, 0u);
    display->Keys(settings, {QStringLiteral("ctrl+a")});
    display->Type(settings, second);
    display->Keys(settings, {QStringLiteral("alt+Cyrillic_o")});
    ASSERT_TRUE(display->WaitUntilGone(settings)) << "Alt+О did not save";
    Close(window);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("File=") + second)) << ini;
}

// A desktop minimises a window through its taskbar or "show desktop", and restores it later.
TEST_F(EndToEnd, TheSettingsDialogKeepsWhatWasTypedWhenMinimisedAndRestored) {
    if (qEnvironmentVariableIsEmpty("RPO_E2E_WINDOW_MANAGER"))
        GTEST_SKIP() << "minimising and restoring a window is the window manager's work";
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    display->Click(window, GearX, GearY);
    const unsigned long settings = display->WaitForWindow(SettingsTitle);
    ASSERT_NE(settings, 0u) << "no settings dialog";
    // The stored login is SYSDBA; the same user in lower case still works.
    display->Keys(settings, {QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    display->Type(settings, QStringLiteral("sysdba"));

    display->Minimise(settings);
    ASSERT_TRUE(display->WaitUntilGone(settings)) << "the dialog was not minimised";
    display->Activate(settings);
    ASSERT_EQ(display->WaitForWindow(SettingsTitle), settings) << "it was not restored";
    display->Keys(settings, {QStringLiteral("alt+Cyrillic_o")});
    ASSERT_TRUE(display->WaitUntilGone(settings)) << "Alt+О did not save";
    Close(window);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Login=sysdba\n"))) << ini;
}

// The stored place is the frame's: under a window manager the frame sits there and the same
// place is stored again, so the window does not creep across the screen from run to run.
TEST_F(EndToEnd, ThePlaceItIsGivenIsThePlaceItStores) {
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(display->Framed(window), !qEnvironmentVariableIsEmpty("RPO_E2E_WINDOW_MANAGER"));
    EXPECT_EQ(display->OuterPosition(window), QPoint(100, 100));
    Close(window);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Left=100\n")) &&
                ini.contains(QStringLiteral("Top=100\n")))
        << ini;
}

TEST_F(EndToEnd, ATerminationSignalEndsItTheOrdinaryWay) {
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    // As the session does at logout: SIGTERM, after the database engine has started.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(120'000)) << "SIGTERM did not end the program";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Pass=sbx1:"))) << "settings not saved on the way out";
}

// The key cannot be made, so the password typed in the settings cannot be sealed: the user is
// told so, and the end of the session, which comes while that box is still open, notes the
// failure on standard error, saves everything else and ends the program without a box.
TEST_F(EndToEnd, ATerminationSignalEndsItWithinSecondsWhenTheSaveFails) {
    const QString notAFolder = dir.filePath(QStringLiteral("data-home"));
    testfiles::Write(notAFolder, "a file where the key's folder would go");
    channels = QProcess::SeparateChannels;
    const unsigned long window = Start({QStringLiteral("XDG_DATA_HOME=") + notAFolder});
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    display->Click(window, Date2DayX, Date2DayY);
    display->Keys(window, {QStringLiteral("Down")});
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    display->Click(window, GearX, GearY);
    const unsigned long settings = display->WaitForWindow(SettingsTitle);
    ASSERT_NE(settings, 0u) << "no settings dialog";
    display->Keys(settings, {QStringLiteral("Tab"), QStringLiteral("Tab")});
    display->Type(settings, QStringLiteral("secret"));
    display->Keys(settings, {QStringLiteral("alt+Cyrillic_o")});
    ASSERT_TRUE(display->WaitUntilGone(settings)) << "Alt+О did not save";
    // The refusal, which nobody answers.
    QThread::msleep(1000);

    // A box left waiting for an answer would keep the program from ending at all.
    ASSERT_NO_FATAL_FAILURE(Terminate());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("rpo-purge: ")) && errors.contains(notAFolder))
        << errors.toStdString();
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Data2=30.01.2013\n"))) << ini;
    EXPECT_TRUE(ini.contains(QStringLiteral("Login=SYSDBA\nPass=\n"))) << ini;
}

// The most memory the process has held so far, in kilobytes, as the kernel counts it.
qint64 PeakMemoryKb(qint64 pid) {
    const QString status =
        QString::fromLatin1(testfiles::Read(QStringLiteral("/proc/%1/status").arg(pid)));
    const qsizetype at = status.indexOf(QStringLiteral("VmHWM:"));
    return at < 0 ? -1 : status.mid(at + 6).section(QLatin1Char('k'), 0, 0).trimmed().toLongLong();
}

// Far larger than any settings file: the program reads no more of it than tells it so, says so
// once, starts on its defaults, and leaves the file as it was, the end of the session included.
TEST_F(EndToEnd, ASettingsFileOfHundredsOfMegabytesIsNotReadAndNeverRewritten) {
    {
        QFile ini(Ini());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            QStringLiteral("[]\nLeft=100\nTop=100\n[Base]\nFile=%1\n").arg(database).toUtf8());
        const QByteArray comments = QByteArray(1024 * 1024 - 1, ';') + '\n';
        for (int megabyte = 0; megabyte < 200; ++megabyte)
            ASSERT_EQ(ini.write(comments), comments.size());
    }
    const QFileInfo before(Ini());
    channels = QProcess::SeparateChannels;
    // The notice, which carries the main window's title, comes before the window.
    const unsigned long told = StartToTheFirstWindow();
    ASSERT_NE(told, 0u);
    // Read whole, the file alone would take 200 MB of reading and of memory. A sanitized build's
    // program takes some 100 MB to start, its instrumented code mostly (some 30 MB in a release
    // build).
    EXPECT_LT(BytesRead(process.processId()), 50 * 1024 * 1024);
    EXPECT_LT(PeakMemoryKb(process.processId()), 150 * 1024);
    ASSERT_NO_FATAL_FAILURE(Terminate());
    const QFileInfo after(Ini());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.lastModified(), before.lastModified());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(errors.contains(Ini() + QStringLiteral(" больше 1 МБ"))) << errors.toStdString();
}

// The deletion stands still at item 160, through the loopback server, its progress window over
// the main window, while `end` asks the program to end; that stops the deletion at once.
void EndToEnd::EndDuringADeletion(const std::function<void(unsigned long window)>& end) {
    ASSERT_TRUE(testserver::Answers());
    const QString served = CreateServerDatabase(dir.filePath(QStringLiteral("served.fdb")),
                                                FixtureScript(QStringLiteral("tricky")));
    WriteIni(served, testserver::User(), testserver::Password());
    DeletionGate gate(served, QStringLiteral("RPO"), 160, testserver::User(),
                      testserver::Password());
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    display->Click(window, Date2DayX, Date2DayY);
    display->Keys(window, {QStringLiteral("Down")});

    ASSERT_FALSE(SettledStatusLine(window).isNull());
    const bool waiting =
        RunningStatementWatch::SeenAfter(served, QStringLiteral("execute block "), [&] {
            ConfirmDeletion(window, QStringLiteral("Return"));
        });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waiting) << "the deletion never reached item 160";
    // Past the half second after which the progress window shows.
    QThread::msleep(1000);
    end(window);
    // Not stopped, it would stand until the gate opens by itself, then delete the rest, which
    // all stay.
    ASSERT_TRUE(process.waitForFinished(120'000)) << "the request did not stop the deletion";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Data2=30.01.2013"))) << ini;
    EXPECT_TRUE(ini.contains(QStringLiteral("Pass=sbx1:"))) << ini;

    gate.Open();
    EXPECT_EQ(QueryIntegers(served, QStringLiteral("select ID from RPO order by ID")),
              tricky::AllRpo);
    EXPECT_EQ(QueryIntegers(served, QStringLiteral("select ID from RPOPAYSUM_VALUES order by ID")),
              tricky::AllPaySums);
}

TEST_F(EndToEnd, ATerminationSignalDuringADeletionRollsItBackAndEndsTheOrdinaryWay) {
    EndDuringADeletion([this](unsigned long) { process.terminate(); });
}

// The progress window blocks the main window as any modal window does; its close box still
// ends the program.
TEST_F(EndToEnd, TheCloseBoxDuringADeletionRollsItBackAndEndsTheOrdinaryWay) {
    EndDuringADeletion([](unsigned long window) { display->RequestClose(window); });
}

// Another client destroys the main window: the program ends as its close box would end it.
TEST_F(EndToEnd, AMainWindowDestroyedFromOutsideEndsItTheOrdinaryWay) {
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    display->Click(window, Date2DayX, Date2DayY);
    display->Keys(window, {QStringLiteral("Down")});
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    display->DestroyWindow(window);
    ASSERT_TRUE(process.waitForFinished(120'000)) << "the program lives on without its window";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Data2=30.01.2013"))) << ini;
}

TEST_F(EndToEnd, AMainWindowDestroyedDuringADeletionRollsItBackAndEndsTheOrdinaryWay) {
    EndDuringADeletion([](unsigned long window) { display->DestroyWindow(window); });
}

// The network stops answering as the deletion opens its second connection (the progress
// monitor's beside its own), while the deletion stands still at one of the selected items. Closed,
// the window stops the deletion; the process ends within two seconds of its window, though the
// client library still waits there for a server that never answers, and every row stays.
TEST_F(EndToEnd, ANetworkFallingSilentAsTheDeletionConnectsKeepsNoProcessAfterItsWindow) {
    ASSERT_TRUE(testserver::Answers());
    const QString path = dir.filePath(QStringLiteral("served.fdb"));
    const QString served = CreateServerDatabase(path, FixtureScript(QStringLiteral("tricky")));
    TcpRelay relay(testserver::Port());
    WriteIni(QStringLiteral("localhost/%1:%2").arg(relay.Port()).arg(path), testserver::User(),
             testserver::Password());
    DeletionGate gate(served, QStringLiteral("RPO"), 160, testserver::User(),
                      testserver::Password());
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    relay.FreezeAtASecondConnection();
    ASSERT_NO_FATAL_FAILURE(ConfirmDeletion(window, QStringLiteral("Return")));
    QElapsedTimer waited;
    waited.start();
    while (!relay.Frozen() && waited.elapsed() < 120'000)
        QThread::msleep(20);
    ASSERT_TRUE(relay.Frozen()) << "the deletion opened no second connection";
    // Past the half second after which the progress window shows.
    QThread::msleep(1000);
    display->RequestClose(window);
    ASSERT_TRUE(display->WaitUntilGone(window)) << "the close box did not stop the deletion";
    QElapsedTimer sinceTheWindow;
    sinceTheWindow.start();
    ASSERT_TRUE(process.waitForFinished(120'000)) << "the program did not end";
    // The network stays silent: a program that waited for the client library would end only
    // with the library's own time-outs, which begin at the opening's.
    EXPECT_LT(sinceTheWindow.elapsed(), TIBDatabase::ConnectTimeoutSeconds * 1000);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Pass=sbx1:"))) << "settings not saved on the way out";
    gate.Open();
    EXPECT_EQ(QueryIntegers(served, QStringLiteral("select ID from RPO order by ID")),
              tricky::AllRpo);
}

// A held arrow key steps the date by the X server's repeat while each count runs, as a person
// holding it does; the program runs one count at a time and lives on.
TEST_F(EndToEnd, HoldingAnArrowInADateFieldWhileCountsRunCountsOneAtATime) {
    const QString slow = dir.filePath(QStringLiteral("slow-counts.fdb"));
    CreateDatabase(slow, slowwork::CountsScript());
    WriteIni(slow);
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    display->Click(window, Date2DayX, Date2DayY);
    display->HoldKey(window, QStringLiteral("Down"), 3000);
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    EXPECT_EQ(process.state(), QProcess::Running) << "the program died";
    Close(window);
    EXPECT_EQ(slowwork::Overlaps(slow), 0) << "two counts ran at once";
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_FALSE(ini.contains(QStringLiteral("Data2=31.01.2013"))) << "the key did nothing";
}

// The clerk's way of giving dates: the day of each field, then the date typed with its
// separators, which move along the parts of the same date.
TEST_F(EndToEnd, DatesTypedWithTheirSeparatorsStayInTheirOwnFields) {
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    display->Click(window, Date1DayX, Date1DayY);
    display->Type(window, QStringLiteral("03.11.2012"));
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    // Into the second field with Tab, its day selected.
    display->Keys(window, {QStringLiteral("Tab")});
    display->Type(window, QStringLiteral("4/1/2013"));
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    Close(window);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Data1=03.11.2012\n"))) << ini;
    EXPECT_TRUE(ini.contains(QStringLiteral("Data2=04.01.2013\n"))) << ini;
}

// On a US English desktop, whose own dates are month first, the fields show and read the day
// first all the same; Shift+Tab back into the first field selects its day, as Tab does.
TEST_F(EndToEnd, DatesTypedOnAnEnglishDesktopAreReadDayFirst) {
    const unsigned long window = Start({QStringLiteral("LANG=en_US.UTF-8"),
                                        QStringLiteral("LC_ALL="), QStringLiteral("LC_TIME=")});
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    display->Click(window, Date2DayX, Date2DayY);
    display->Type(window, QStringLiteral("28.02.2024"));
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    display->Keys(window, {QStringLiteral("shift+Tab")});
    display->Type(window, QStringLiteral("01.02.2024"));
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    Close(window);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Data1=01.02.2024\n"))) << ini;
    EXPECT_TRUE(ini.contains(QStringLiteral("Data2=28.02.2024\n"))) << ini;
}

// A year held on for longer than a count, whose progress window takes the keyboard and the
// key's release with it: afterwards each press steps the year once, and nothing steps it by
// itself.
TEST_F(EndToEnd, AnArrowHeldLongerThanACountLeavesTheFieldSteppingOnceForEachPress) {
    // On the test server, so that the test can make the counts slower while the program runs.
    ASSERT_TRUE(testserver::Answers());
    const QString slow = CreateServerDatabase(dir.filePath(QStringLiteral("slow-counts.fdb")),
                                              slowwork::CountsScript());
    WriteIni(slow, testserver::User(), testserver::Password());
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    // The first click may only bring the window forward, with the day chosen.
    display->Click(window, Date2YearX, Date2DayY);
    QThread::msleep(500);
    display->Click(window, Date2YearX, Date2DayY);
    slowwork::SetCountTime(slow, 1500);
    display->HoldKey(window, QStringLiteral("Up"), 3000);
    slowwork::SetCountTime(slow, 100);
    // The count the hold left running, and the one after it for the year then shown.
    QThread::msleep(4000);
    display->Type(window, QStringLiteral("2030"));
    for (const char* key : {"Down", "Up", "Up"}) {
        QThread::msleep(1000);
        display->Keys(window, {QString::fromLatin1(key)});
    }
    QThread::msleep(1000);
    Close(window);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Data2=31.01.2031\n"))) << ini;
    EXPECT_EQ(slowwork::Overlaps(slow), 0) << "two counts ran at once";
}

// Enter presses «Удалить» once; held on, its repeats must not answer the question it asks.
TEST_F(EndToEnd, EnterHeldOnTheDeleteButtonLeavesItsQuestionOpen) {
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(SettledStatusLine(window).isNull());
    display->Click(window, Date2DayX, Date2DayY);
    display->Keys(window, {QStringLiteral("Tab")});
    display->HoldKey(window, QStringLiteral("Return"), 2000);
    const unsigned long confirm = display->WaitForWindow(ConfirmTitle);
    ASSERT_NE(confirm, 0u) << "the held key answered the question";
    display->Keys(confirm, {QStringLiteral("Escape")});
    ASSERT_TRUE(display->WaitUntilGone(confirm));
    Close(window);
    EXPECT_EQ(Ids(QStringLiteral("RPO")), tricky::AllRpo);
    EXPECT_EQ(Ids(QStringLiteral("REMITTANCE")), tricky::AllRemittance);
}

// A server that accepts and never answers holds the start-up test; the end of the session
// still ends the program at once, the ordinary way.
TEST_F(EndToEnd, ATerminationSignalDuringAnUnansweredStartUpEndsItWithinSeconds) {
    const SilentListener silent;
    WriteIni(QStringLiteral("127.0.0.1/%1:/silent/zhtl.fdb").arg(silent.Port()));
    QElapsedTimer sinceTheStart;
    sinceTheStart.start();
    // Its progress window carries the main window's title.
    const unsigned long progress = StartToTheFirstWindow();
    ASSERT_NE(progress, 0u);
    ASSERT_NO_FATAL_FAILURE(Terminate());
    // Left to itself the opening would have ended with its own time-out, counted from after
    // the program started; the end of the session came first.
    EXPECT_LT(sinceTheStart.elapsed(), TIBDatabase::ConnectTimeoutSeconds * 1000);
    const QString ini = QString::fromUtf8(testfiles::Read(Ini()));
    EXPECT_TRUE(ini.contains(QStringLiteral("Pass=sbx1:"))) << "settings not saved on the way out";
}

TEST_F(EndToEnd, ScalesAtOneAndAHalf) {
    const unsigned long window = Start({QStringLiteral("QT_SCALE_FACTOR=1.5")});
    ASSERT_NE(window, 0u);
    const QImage shot = display->Grab(window);
    EXPECT_NEAR(shot.width(), 372 * 1.5, 1);
    EXPECT_NEAR(shot.height(), 133 * 1.5, 1);
    shot.save(Artefacts() + QStringLiteral("/main-window-144dpi.png"));
    Close(window);
}

TEST_F(EndToEnd, InstalledInAReadOnlyFolderItKeepsItsSettingsInTheUsersFile) {
    const QString prefix = dir.filePath(QStringLiteral("prefix"));
    QProcess install;
    install.start(QStringLiteral("cmake"),
                  {QStringLiteral("--install"), QString::fromUtf8(testconfig::BinaryDir),
                   QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(120'000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    for (const char* file : {"bin/rpo-purge", "share/applications/rpo-purge.desktop",
                             "share/icons/hicolor/32x32/apps/rpo-purge.png",
                             "share/icons/hicolor/16x16/apps/rpo-purge.png"})
        EXPECT_TRUE(QFile::exists(prefix + QLatin1Char('/') + QLatin1String(file))) << file;
    const QString desktop = QString::fromUtf8(
        testfiles::Read(prefix + QStringLiteral("/share/applications/rpo-purge.desktop")));
    EXPECT_TRUE(desktop.contains(QStringLiteral("Comment=Удаление ненужных записей в бд ЖТЛ")));

    const QString bin = prefix + QStringLiteral("/bin");
    program = bin + QStringLiteral("/rpo-purge");
    // The administrator's defaults beside the program.
    testfiles::Write(bin + QStringLiteral("/data.ini"), testfiles::Read(Ini()));
    // The folder is read-only for everyone, root included, in a mount namespace of its own.
    // That takes root: in a user namespace the embedded engine may not use its lock folder.
    if (geteuid() != 0)
        GTEST_SKIP() << "a read-only bind mount needs root";
    const QString confine =
        QStringLiteral(
            "mount --bind '%1' '%1' && mount -o remount,bind,ro '%1' '%1' && exec \"$0\"")
            .arg(bin);
    const QStringList confined{QStringLiteral("unshare"), QStringLiteral("--mount"),
                               QStringLiteral("sh"), QStringLiteral("-c"), confine};
    const QString usersFile = dir.filePath(QStringLiteral("config/rpo-purge/data.ini"));

    unsigned long window = Start({}, confined);
    ASSERT_NE(window, 0u);
    ASSERT_NO_FATAL_FAILURE(Purge(window, QStringLiteral("Return")));
    Close(window);
    EXPECT_EQ(Ids(QStringLiteral("RPO")), tricky::MainSurvivingRpo);
    EXPECT_EQ(TIniFile(usersFile).ReadString("Base", "File", QString()), database);

    // Defaults changed afterwards do not reach a user who has settings of their own.
    const QByteArray changedDefaults = "[Base]\nFile=/elsewhere/ZHTL.IB\n";
    testfiles::Write(bin + QStringLiteral("/data.ini"), changedDefaults);
    window = Start({}, confined);
    ASSERT_NE(window, 0u);
    Close(window);
    EXPECT_EQ(TIniFile(usersFile).ReadString("Base", "File", QString()), database);
    EXPECT_EQ(TIniFile(usersFile).ReadString("", "Data1", QString()), "01.01.2013");
    EXPECT_EQ(testfiles::Read(bin + QStringLiteral("/data.ini")), changedDefaults);
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"data.ini", "rpo-purge"}));
}

} // namespace
