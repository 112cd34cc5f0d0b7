// Two ordinary users of one local database file, opened with the embedded engine as the program
// opens it: one after the other, and both at once, with the machine's lock folder /tmp/firebird
// as a machine leaves it. Each user is a process of its own under a numeric identity of its own
// (setpriv); the file is theirs through a group they share. The test starts itself again in a
// mount namespace of its own with a /tmp of its own, so that the /tmp/firebird it makes is seen
// by nobody else, and the machine's folder is never touched.
#include "platform/ibx/EngineLockFolder.h"
#include "platform/ibx/EngineServerMode.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/OwnMountNamespace.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The helper's executable, read before /tmp is replaced: the build may lie in the real one.
QByteArray helperProgram;
const QString machineFolder = QString::fromLatin1(EngineLockFolder::OfTheMachine);

// Numbers that name no account: setpriv takes them as they are.
constexpr uid_t FirstUser = 2001;
constexpr uid_t SecondUser = 2002;
// The group that may read and write the database file.
constexpr gid_t FileGroup = 3000;

// The owner of /tmp/firebird as Debian's server leaves it: firebird:firebird, 0770. The engine
// gives the files it makes there to the group of that name, so that its members share them.
struct Account {
    uid_t user;
    gid_t group;
};

std::optional<Account> ServersAccount() {
    const passwd* user = getpwnam("firebird");
    const group* group = getgrnam("firebird");
    if (user == nullptr || group == nullptr)
        return std::nullopt;
    return Account{user->pw_uid, group->gr_gid};
}

struct User {
    uid_t uid;
    bool inServersGroup;
    // With $XDG_RUNTIME_DIR, as a desktop session has it; without, as su or cron run it.
    bool runtimeFolder;
};

const User first{FirstUser, true, true};
const User second{SecondUser, false, false};

struct UserRun {
    int exitCode = -1;
    QString output;

    QString LockFolder() const {
        const QString prefix = QStringLiteral("lock folder: ");
        const QString line = output.section(QLatin1Char('\n'), 0, 0);
        return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
    }
    // What the user is told, its first line first.
    QString Message() const { return output.section(QLatin1Char('\n'), 1).trimmed(); }
};

std::ostream& operator<<(std::ostream& out, const UserRun& run) {
    return out << "exit " << run.exitCode << ": " << run.output.toStdString();
}

QString InstalledFile(const QString& name) {
    for (const char* version : {"3.0", "4.0", "5.0"}) {
        const QString path =
            QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/%1/").arg(QLatin1String(version)) +
            name;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// A configuration of the engine's own for FIREBIRD: its messages and character sets from the
// installation (the module copied: the engine refuses one reached through a link), the
// plugins from where the installation keeps them.
void WriteEngineRoot(const QString& root, const QByteArray& configuration) {
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/intl")));
    const QString messages = InstalledFile(QStringLiteral("firebird.msg"));
    ASSERT_FALSE(messages.isEmpty()) << "no firebird.msg in the installation";
    ASSERT_TRUE(QFile::link(messages, root + QStringLiteral("/firebird.msg")));
    for (const char* name : {"intl/libfbintl.so", "intl/fbintl.conf"}) {
        const QString installed = InstalledFile(QLatin1String(name));
        if (!installed.isEmpty()) {
            ASSERT_TRUE(QFile::copy(installed, root + QLatin1Char('/') + QLatin1String(name)));
        }
    }
    testfiles::Write(root + QStringLiteral("/firebird.conf"), configuration);
    testfiles::Write(root + QStringLiteral("/databases.conf"), {});
}

void Own(const QString& path, uid_t user, gid_t group, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(chown(name.constData(), user, group), 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(chmod(name.constData(), mode), 0) << path << ": " << std::strerror(errno);
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

struct stat StatusOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0) << path;
    return status;
}

class EmbeddedUsersTest : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "takes other users and a mount namespace, which only root may";
        const std::optional<Account> account = ServersAccount();
        if (!account)
            GTEST_SKIP() << "no firebird user and group: the Firebird server is not installed";
        servers = *account;
        ASSERT_TRUE(scratch.isValid());
        ASSERT_NO_FATAL_FAILURE(Own(scratch.path(), 0, 0, 0755));
        // Staged where the users may run it: the build tree may lie in a folder closed to them.
        ASSERT_FALSE(helperProgram.isEmpty()) << EMBEDDED_USER;
        testfiles::Write(Helper(), helperProgram);
        ASSERT_NO_FATAL_FAILURE(Own(Helper(), 0, 0, 0755));
        // The test's own engine keeps out of the folder the case lays out.
        qputenv(EngineLockFolder::Variable, QFile::encodeName(scratch.filePath("root-lock")));
        ASSERT_TRUE(QDir().mkpath(scratch.filePath(QStringLiteral("db"))));
        firebird::CreateDatabase(Database(),
                                 QStringLiteral("create table shared (id integer not null "
                                                "primary key, v integer not null);\n"
                                                "insert into shared values (0, 0);\n"));
        ASSERT_NO_FATAL_FAILURE(Own(Database(), 0, FileGroup, 0660));
        for (const User& user : {first, second}) {
            ASSERT_TRUE(QDir().mkpath(Home(user)));
            ASSERT_NO_FATAL_FAILURE(Own(Home(user), user.uid, user.uid, 0700));
            ASSERT_TRUE(QDir().mkpath(RuntimeFolder(user)));
            ASSERT_NO_FATAL_FAILURE(Own(RuntimeFolder(user), user.uid, user.uid, 0700));
        }
    }

    void TearDown() override {
        for (QProcess* process : started) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
        QDir(machineFolder).removeRecursively();
        for (const uid_t user : {uid_t{0}, FirstUser, SecondUser}) {
            const QString own = QStringLiteral("/tmp/rpo-purge-%1").arg(user);
            if (!QFile::remove(own))
                QDir(own).removeRecursively();
        }
    }

    QString Helper() const { return scratch.filePath(QStringLiteral("EmbeddedUser")); }
    QString Database() const { return scratch.filePath(QStringLiteral("db/shared.fdb")); }
    QString Home(const User& user) const {
        return scratch.filePath(QStringLiteral("home-%1").arg(user.uid));
    }
    QString RuntimeFolder(const User& user) const {
        return scratch.filePath(QStringLiteral("run-%1").arg(user.uid));
    }
    // The user's own lock folder where he has no runtime folder.
    static QString InCache(const QString& cache) {
        return cache + QStringLiteral("/rpo-purge/firebird-") + QSysInfo::machineHostName();
    }
    QString InCache(const User& user) const {
        return InCache(Home(user) + QStringLiteral("/.cache"));
    }

    // /tmp/firebird as Debian's server leaves it.
    void MakeServersFolder() {
        ASSERT_TRUE(QDir().mkpath(machineFolder));
        ASSERT_NO_FATAL_FAILURE(Own(machineFolder, servers.user, servers.group, 0770));
    }

    // The engine's configuration with ServerMode = Classic, for every user from now on.
    void ShareFiles() {
        engineRoot = scratch.filePath(QStringLiteral("classic"));
        ASSERT_NO_FATAL_FAILURE(WriteEngineRoot(engineRoot, "ServerMode = Classic\n"));
        ASSERT_NO_FATAL_FAILURE(Own(engineRoot, 0, 0, 0755));
    }

    QProcess* Start(const User& user, const QString& command, int value, bool inFileGroup = true) {
        auto* process = new QProcess;
        started.push_back(process);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), Home(user));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        if (user.runtimeFolder)
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder(user));
        if (!engineRoot.isEmpty())
            environment.insert(QStringLiteral("FIREBIRD"), engineRoot);
        environment.insert(given);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        QStringList groups;
        if (inFileGroup)
            groups << QString::number(FileGroup);
        if (user.inServersGroup)
            groups << QString::number(servers.group);
        process->start(
            QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=%1").arg(user.uid), QStringLiteral("--regid=%1").arg(user.uid),
             groups.isEmpty() ? QStringLiteral("--clear-groups")
                              : QStringLiteral("--groups=") + groups.join(','),
             QStringLiteral("--"), Helper(), Database(), command, QString::number(value)});
        return process;
    }

    static UserRun Finish(QProcess* process) {
        UserRun run;
        if (!process->waitForFinished(60'000))
            return {-1, QStringLiteral("still running: ") + QString::fromUtf8(process->readAll())};
        run.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        run.output = QString::fromUtf8(process->readAll());
        return run;
    }

    UserRun Set(const User& user, int value) {
        return Finish(Start(user, QStringLiteral("set"), value));
    }

    // The first user's value, set and held uncommitted until Release.
    QProcess* Hold(const User& user, int value) {
        QProcess* holder = Start(user, QStringLiteral("hold"), value);
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains("holding\n") && holder->state() != QProcess::NotRunning &&
               waited.elapsed() < 30'000) {
            holder->waitForReadyRead(100);
            said += holder->readAll();
        }
        EXPECT_TRUE(said.contains("holding\n")) << said.toStdString();
        return holder;
    }

    static void Release(QProcess* holder) { holder->closeWriteChannel(); }

    qint64 Value() const {
        return firebird::QueryInteger(Database(), QStringLiteral("select v from shared"));
    }

    QTemporaryDir scratch;
    Account servers{};
    QString engineRoot;
    // Variables of every user's environment from now on, over the usual ones.
    QProcessEnvironment given;
    std::vector<QProcess*> started;
};

QString LockFolderRefused(const QString& database) {
    return QStringLiteral("Нет доступа к папке блокировок Firebird /tmp/firebird.\nПопросите "
                          "администратора включить вас в группу firebird или откройте базу "
                          "через сервер: localhost:%1.\nБаза данных: %1\n\n")
        .arg(database);
}

enum class Machine { NoLockFolderYet, ServersLockFolder, LockFolderOpenToAll };

struct OneAfterTheOtherCase {
    const char* name;
    bool shareFiles;
    Machine machine;
    // How the engine refuses the second user where it does; otherwise the second works.
    const char* engineRefusal;
};

void PrintTo(const OneAfterTheOtherCase& c, std::ostream* out) {
    *out << c.name;
}

class OneAfterTheOtherTest : public EmbeddedUsersTest,
                             public testing::WithParamInterface<OneAfterTheOtherCase> {};

// Each user sets the value in turn. Where each process holds the file alone, each user's engine
// keeps its locks in a folder of his own, and /tmp/firebird stays as it was; where processes
// share it, they share the machine's folder, which the first user makes his own when there is
// none, and a user who may not use it, or the files the first one made there, is told so.
TEST_P(OneAfterTheOtherTest, EachUserWorksOrIsToldWhatToDo) {
    const OneAfterTheOtherCase& c = GetParam();
    if (c.shareFiles) {
        ASSERT_NO_FATAL_FAILURE(ShareFiles());
    }
    if (c.machine == Machine::ServersLockFolder) {
        ASSERT_NO_FATAL_FAILURE(MakeServersFolder());
    }
    if (c.machine == Machine::LockFolderOpenToAll) {
        ASSERT_TRUE(QDir().mkpath(machineFolder));
        ASSERT_NO_FATAL_FAILURE(Own(machineFolder, 0, 0, 01777));
    }
    const QStringList machineFolderBefore = Entries(machineFolder);

    const UserRun firstRun = Set(first, 1);
    EXPECT_EQ(firstRun.exitCode, 0) << firstRun;
    const UserRun secondRun = Set(second, 2);

    if (c.shareFiles) {
        EXPECT_EQ(firstRun.LockFolder(), machineFolder);
        ASSERT_TRUE(QFileInfo::exists(machineFolder));
        if (c.machine == Machine::NoLockFolderYet) {
            EXPECT_EQ(StatusOf(machineFolder).st_uid, FirstUser);
        }
    } else {
        EXPECT_EQ(firstRun.LockFolder(),
                  RuntimeFolder(first) + QStringLiteral("/rpo-purge/firebird"));
        EXPECT_EQ(secondRun.LockFolder(), InCache(second));
        EXPECT_EQ(QFileInfo::exists(machineFolder), c.machine != Machine::NoLockFolderYet);
        EXPECT_EQ(Entries(machineFolder), machineFolderBefore);
    }
    if (c.engineRefusal == nullptr) {
        EXPECT_EQ(secondRun.exitCode, 0) << secondRun;
        EXPECT_EQ(Value(), 2);
    } else {
        EXPECT_EQ(secondRun.exitCode, 3) << secondRun;
        EXPECT_TRUE(secondRun.Message().startsWith(LockFolderRefused(Database()) +
                                                   QString::fromUtf8(c.engineRefusal)))
            << secondRun;
        EXPECT_EQ(Value(), 1);
    }
}

const char* const folderRefused = "operating system directive access failed";
const char* const lockFileRefused =
    "I/O error during \"open\" operation for file \"/tmp/firebird/fb_init\"";

INSTANTIATE_TEST_SUITE_P(
    EmbeddedUsers, OneAfterTheOtherTest,
    testing::Values(OneAfterTheOtherCase{"ExclusiveWithoutLockFolder", false,
                                         Machine::NoLockFolderYet, nullptr},
                    OneAfterTheOtherCase{"ExclusiveBesideTheServersLockFolder", false,
                                         Machine::ServersLockFolder, nullptr},
                    OneAfterTheOtherCase{"ExclusiveBesideALockFolderOpenToAll", false,
                                         Machine::LockFolderOpenToAll, nullptr},
                    OneAfterTheOtherCase{"SharedInTheFolderTheFirstUserMade", true,
                                         Machine::NoLockFolderYet, folderRefused},
                    OneAfterTheOtherCase{"SharedInTheServersLockFolder", true,
                                         Machine::ServersLockFolder, folderRefused},
                    OneAfterTheOtherCase{"SharedInAFolderOpenToAll", true,
                                         Machine::LockFolderOpenToAll, lockFileRefused}),
    testing::PrintToStringParamName());

struct FileRightsCase {
    const char* name;
    mode_t fileMode;
    bool inFileGroup;
};

void PrintTo(const FileRightsCase& c, std::ostream* out) {
    *out << c.name;
}

class FileRightsTest : public EmbeddedUsersTest,
                       public testing::WithParamInterface<FileRightsCase> {};

TEST_P(FileRightsTest, AUserWhoMayNotWriteTheFileIsToldSo) {
    ASSERT_NO_FATAL_FAILURE(Own(Database(), 0, FileGroup, GetParam().fileMode));
    const UserRun run =
        Finish(Start({FirstUser, false, true}, QStringLiteral("set"), 1, GetParam().inFileGroup));

    EXPECT_EQ(run.exitCode, 3) << run;
    EXPECT_TRUE(run.Message().startsWith(
        QStringLiteral("Нет прав на чтение и запись файла базы данных %1.\nПопросите "
                       "администратора дать вам эти права или откройте базу через сервер: "
                       "localhost:%1.\nБаза данных: %1\n\n")
            .arg(Database())))
        << run;
    EXPECT_EQ(Value(), 0);
}

INSTANTIATE_TEST_SUITE_P(EmbeddedUsers, FileRightsTest,
                         testing::Values(FileRightsCase{"NoRights", 0660, false},
                                         FileRightsCase{"ReadOnly", 0640, true}),
                         testing::PrintToStringParamName());

// The engine holds the file for the first user's process alone: the second is refused at once,
// told that another program has the file open, and writes nothing.
TEST_F(EmbeddedUsersTest, AtOnceTheSecondIsRefusedWhileTheFirstHoldsTheFile) {
    QProcess* holder = Hold(first, 1);
    const UserRun secondRun = Set(second, 2);
    Release(holder);
    const UserRun firstRun = Finish(holder);

    EXPECT_EQ(firstRun.exitCode, 0) << firstRun;
    EXPECT_EQ(secondRun.exitCode, 3) << secondRun;
    const QString message = secondRun.Message();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Файл базы данных %1 открыт другой программой.\nПовторите, когда она его "
                       "закроет, или откройте базу через сервер: localhost:%1.\nБаза данных: "
                       "%1\n\n")
            .arg(Database())))
        << secondRun;
    EXPECT_TRUE(message.contains(QStringLiteral("Database already opened"))) << secondRun;
    EXPECT_EQ(Value(), 1);
}

// Where processes share the file, their common lock table makes the second wait for the row
// the first holds; once the first commits, the second's change, made on what it saw before, is
// refused as a conflict.
TEST_F(EmbeddedUsersTest, AtOnceWithSharedFilesTheSecondWaitsForTheFirst) {
    ASSERT_NO_FATAL_FAILURE(ShareFiles());
    ASSERT_NO_FATAL_FAILURE(MakeServersFolder());
    const User secondInTheGroup{SecondUser, true, false};
    QProcess* holder = Hold(first, 1);
    QProcess* waiting = Start(secondInTheGroup, QStringLiteral("set"), 2);

    EXPECT_FALSE(waiting->waitForFinished(2000)) << waiting->readAll().toStdString();
    Release(holder);
    const UserRun firstRun = Finish(holder);
    const UserRun secondRun = Finish(waiting);

    EXPECT_EQ(firstRun.exitCode, 0) << firstRun;
    EXPECT_EQ(secondRun.exitCode, 3) << secondRun;
    EXPECT_TRUE(secondRun.Message().startsWith(
        QStringLiteral("Другой пользователь базы данных изменил удаляемые записи или занял их.")))
        << secondRun;
    EXPECT_EQ(Value(), 1);
}

// What a user's home is like.
enum class Home { Own, OpenToAll, FirstUsers, None };

// Where the user's own lock folder is then.
enum class Chosen { Cache, GivenCache, Tmp, Machine };

struct WithoutRuntimeFolderCase {
    const char* name;
    uid_t uid;
    Home home;
    // With $XDG_CACHE_HOME, a folder of the user's own.
    bool cacheGiven;
    // Lays out /tmp/rpo-purge-UID of the user as another user would; none for none.
    std::function<void(const QString& path, const QString& scratch)> tmp;
    Chosen chosen;
};

void PrintTo(const WithoutRuntimeFolderCase& c, std::ostream* out) {
    *out << c.name;
}

class WithoutRuntimeFolderTest : public EmbeddedUsersTest,
                                 public testing::WithParamInterface<WithoutRuntimeFolderCase> {
protected:
    QString HomeOf(const WithoutRuntimeFolderCase& c) const {
        switch (c.home) {
        case Home::Own:
        case Home::OpenToAll:
            return Home({c.uid, false, false});
        case Home::FirstUsers:
            return Home(first);
        case Home::None:
            break;
        }
        return QStringLiteral("/nonexistent");
    }

    QString Expected(const WithoutRuntimeFolderCase& c) const {
        switch (c.chosen) {
        case Chosen::Cache:
            return InCache(HomeOf(c) + QStringLiteral("/.cache"));
        case Chosen::GivenCache:
            return InCache(CacheGiven());
        case Chosen::Tmp:
            return QStringLiteral("/tmp/rpo-purge-%1/firebird").arg(c.uid);
        case Chosen::Machine:
            break;
        }
        return machineFolder;
    }

    QString CacheGiven() const { return scratch.filePath(QStringLiteral("cache-given")); }
};

// As cron or a system service runs the program, without a runtime folder, beside a
// /tmp/firebird that Debian's server has made and the user may not use. His own folder is then
// one in his own cache, which no other user can make first; /tmp/rpo-purge-UID only where the
// home is not his, and only where it is his alone. Nothing is made in a home that is not the
// user's own, as under sudo -E, or that others may write.
TEST_P(WithoutRuntimeFolderTest, TheUsersOwnFolderIsOneNobodyElseMadeFirst) {
    const WithoutRuntimeFolderCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeServersFolder());
    const QString home = HomeOf(c);
    if (c.home == Home::OpenToAll) {
        ASSERT_NO_FATAL_FAILURE(Own(home, c.uid, c.uid, 0777));
    }
    if (c.cacheGiven) {
        ASSERT_TRUE(QDir().mkpath(CacheGiven()));
        ASSERT_NO_FATAL_FAILURE(Own(CacheGiven(), c.uid, c.uid, 0700));
        given.insert(QStringLiteral("XDG_CACHE_HOME"), CacheGiven());
    }
    given.insert(QStringLiteral("HOME"), home);
    const QString tmp = QStringLiteral("/tmp/rpo-purge-%1").arg(c.uid);
    if (c.tmp) {
        c.tmp(tmp, scratch.path());
        ASSERT_FALSE(HasFatalFailure());
    }
    const QStringList homeBefore = Entries(home);

    const UserRun run = Set({c.uid, false, false}, 1);

    EXPECT_EQ(run.LockFolder(), Expected(c)) << run;
    if (c.chosen == Chosen::Machine) {
        EXPECT_EQ(run.exitCode, 3) << run;
        EXPECT_TRUE(run.Message().startsWith(LockFolderRefused(Database()))) << run;
        EXPECT_EQ(Value(), 0);
    } else {
        EXPECT_EQ(run.exitCode, 0) << run;
        EXPECT_EQ(Value(), 1);
    }
    if (c.chosen != Chosen::Cache) {
        EXPECT_EQ(Entries(home), homeBefore);
    }
    if (c.tmp) {
        EXPECT_EQ(Entries(tmp), QStringList());
    }
}

void AnotherUsersOpenToAll(const QString& path, const QString&) {
    ASSERT_TRUE(QDir().mkpath(path));
    Own(path, SecondUser, SecondUser, 0777);
}

void AnotherUsers(const QString& path, const QString&) {
    ASSERT_TRUE(QDir().mkpath(path));
    Own(path, SecondUser, SecondUser, 0700);
}

void OwnButOpenToOthers(const QString& path, const QString&) {
    ASSERT_TRUE(QDir().mkpath(path));
    Own(path, FirstUser, FirstUser, 0777);
}

void LinkToAFolderOfTheUsers(const QString& path, const QString& scratch) {
    const QString target = scratch + "/planted";
    ASSERT_TRUE(QDir().mkpath(target));
    Own(target, FirstUser, FirstUser, 0700);
    ASSERT_TRUE(QFile::link(target, path));
}

INSTANTIATE_TEST_SUITE_P(
    EmbeddedUsers, WithoutRuntimeFolderTest,
    testing::Values(
        WithoutRuntimeFolderCase{"InTheCacheThoughAnotherUserMadeTheTmpFolder", FirstUser,
                                 Home::Own, false, AnotherUsersOpenToAll, Chosen::Cache},
        WithoutRuntimeFolderCase{"InTheCacheTheUserNames", FirstUser, Home::Own, true,
                                 AnotherUsersOpenToAll, Chosen::GivenCache},
        WithoutRuntimeFolderCase{"RootWithAnotherUsersHome", 0, Home::FirstUsers, false, nullptr,
                                 Chosen::Tmp},
        WithoutRuntimeFolderCase{"AHomeOpenToAll", FirstUser, Home::OpenToAll, false, nullptr,
                                 Chosen::Tmp},
        WithoutRuntimeFolderCase{"NoHomeAndAnotherUsersTmpFolderOpenToAll", FirstUser, Home::None,
                                 false, AnotherUsersOpenToAll, Chosen::Machine},
        WithoutRuntimeFolderCase{"NoHomeAndAnotherUsersTmpFolder", FirstUser, Home::None, false,
                                 AnotherUsers, Chosen::Machine},
        WithoutRuntimeFolderCase{"NoHomeAndATmpFolderOpenToOthers", FirstUser, Home::None, false,
                                 OwnButOpenToOthers, Chosen::Machine},
        WithoutRuntimeFolderCase{"NoHomeAndALinkInTmp", FirstUser, Home::None, false,
                                 LinkToAFolderOfTheUsers, Chosen::Machine}),
    testing::PrintToStringParamName());

struct ServerModeCase {
    const char* name;
    QByteArray configuration;
    std::optional<EngineSharing> sharing;
};

void PrintTo(const ServerModeCase& c, std::ostream* out) {
    *out << c.name;
}

class ServerModeTest : public testing::TestWithParam<ServerModeCase> {};

// Read as the client library reads it, the names in any case; a name the engine does not have
// tells nothing.
TEST_P(ServerModeTest, IsReadFromTheEnginesConfiguration) {
    const QTemporaryDir root;
    ASSERT_NO_FATAL_FAILURE(WriteEngineRoot(root.path(), GetParam().configuration));
    const ScopedVariable configuration("FIREBIRD", QFile::encodeName(root.path()).constData());
    EXPECT_EQ(EngineServerMode::Read(), GetParam().sharing);
}

INSTANTIATE_TEST_SUITE_P(
    EngineServerMode, ServerModeTest,
    testing::Values(
        ServerModeCase{"Default", "# nothing set\n", EngineSharing::Exclusive},
        ServerModeCase{"Super", "ServerMode = Super\n", EngineSharing::Exclusive},
        ServerModeCase{"ThreadedDedicated", "ServerMode=ThreadedDedicated\n",
                       EngineSharing::Exclusive},
        ServerModeCase{"SuperClassic", "ServerMode = SuperClassic\n", EngineSharing::Shared},
        ServerModeCase{"ClassicInSmallLetters", "ServerMode = classic\n", EngineSharing::Shared},
        ServerModeCase{"MultiProcess", "ServerMode = MultiProcess\n", EngineSharing::Shared},
        ServerModeCase{"Unknown", "ServerMode = Cluster\n", std::nullopt}),
    testing::PrintToStringParamName());

} // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0) {
        if (!ownmountnamespace::Entered())
            return ownmountnamespace::StartAgain(argc, argv, {"--propagation", "private"});
        QFile helper(QStringLiteral(EMBEDDED_USER));
        if (helper.open(QIODevice::ReadOnly))
            helperProgram = helper.readAll();
        if (mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
            std::perror("a /tmp of the test's own");
            return 1;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
