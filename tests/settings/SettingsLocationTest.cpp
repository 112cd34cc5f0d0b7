// Where data.ini is kept: beside the executable wherever the user may write there, else in the
// user's configuration folder, started from an administrator's data.ini beside the executable.
// The folders are closed by their permissions, which bind an ordinary user only: run as root,
// the test gives up root first, in a main of its own.
#include "settings/SettingsLocation.h"

#include "platform/inifile/EIniFileException.h"
#include "platform/protect/TDataProtection.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/settings/UnprivilegedUser.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// UnreadablePass and Notices are left empty, so a load equal to this also means that the password
// opened and nothing was told. Its place and database name occur in no other file the tests lay
// out, which shows where a value came from.
const LoadedSettings saved{
    11, 22, "srv:/saved.ib", "оператор", "тайный-пароль", QDate(2013, 1, 1), QDate(2013, 1, 31)};
const QByteArray usersEarlierFile = "[]\nLeft=1\nTop=2\n[Base]\nFile=earlier.ib\n";
// "оператор" in Windows-1251, as an administrator's file brought over from Windows holds it.
const QByteArray administratorsFile = "; set up by the administrator\n"
                                      "[]\nData1=01.03.2013\nData2=31.03.2013\n[Base]\n"
                                      "File=zhtl:/srv/zhtl/ZHTL.IB\nLogin=\xEE\xEF\xE5\xF0\xE0\xF2"
                                      "\xEE\xF0\nArchive=kept\n";
// The file above names no window place, so a load gives DefaultPlace; Data1=01.03.2013 is read day
// first, as 1 March.
const LoadedSettings administratorsSettings{
    DefaultPlace.Left, DefaultPlace.Top,  "zhtl:/srv/zhtl/ZHTL.IB", "оператор", "",
    QDate(2013, 3, 1), QDate(2013, 3, 31)};

// A failed ASSERT leaves only this function, so callers that must stop wrap the call in
// ASSERT_NO_FATAL_FAILURE or ask HasFatalFailure.
void ChangeMode(const QString& path, mode_t mode) {
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0) << path;
}

class SettingsLocationTest : public SettingsFixture {
protected:
    // The base SetUp runs before the skip because TearDown runs even after a skipped SetUp, and
    // would otherwise put back variables that were never saved.
    void SetUp() override {
        SettingsFixture::SetUp();
        if (geteuid() == 0) {
            GTEST_SKIP() << "root may write into any folder, and no other user could be taken";
        }
        // Only the two outer folders are made. The user's rpo-purge folder is left for a save to
        // make, so tests can tell from an empty config that nothing was written.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("program")));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("config")));
    }

    void TearDown() override {
        // A folder left at 0555 would keep QTemporaryDir from removing what is in it. The result
        // is not checked, since after a skip there is no such folder.
        chmod(QFile::encodeName(Folder()).constData(), 0755);
        SettingsFixture::TearDown();
    }

    QString Folder() const { return dir.filePath(QStringLiteral("program")); }
    QString BesideProgram() const { return Folder() + QStringLiteral("/data.ini"); }
    QString UsersFile() const { return dir.filePath(QStringLiteral("config/rpo-purge/data.ini")); }
    SettingsLocation Location() const { return {Folder(), dir.filePath(QStringLiteral("config"))}; }

    // A pass of the program: the location is chosen afresh each time, as the window does.
    LoadedSettings Run() const { return Load(Location().Reader()); }
    // Save gets nothing but a path, so what a new user's file takes over from the administrator's
    // has to be put there by FileToWrite first.
    void Close(const LoadedSettings& settings) const { Save(Location().FileToWrite(), settings); }

    // The folder takes no new file; data.ini in it, if any, may not be written.
    void Lock(const QByteArray& administrators = {}) {
        // Asks for null, not empty: without an argument no data.ini is written, while an empty but
        // non-null array would lay out an empty file.
        if (!administrators.isNull()) {
            testfiles::Write(BesideProgram(), administrators);
            ASSERT_NO_FATAL_FAILURE(ChangeMode(BesideProgram(), 0444));
        }
        // Closed last, as no data.ini could be made in it afterwards. Mode 0555 still lets the
        // files inside be reached and read.
        ASSERT_NO_FATAL_FAILURE(ChangeMode(Folder(), 0555));
    }
};

struct WritablePlace {
    const char* name;
    // Lays out the folder and, where the case has one, data.ini in it.
    std::function<void(const QString& folder)> make;
    // Whether the save makes a new file, or rewrites the one there where it stands.
    bool replaced;
};

// The name becomes part of the test's name through PrintToStringParamName, so it may hold only
// letters, digits and underscores and must differ from the others in its table.
void PrintTo(const WritablePlace& place, std::ostream* out) {
    *out << place.name;
}

class WritablePlaceTest : public SettingsLocationTest,
                          public ::testing::WithParamInterface<WritablePlace> {};

// Even beside an earlier file of the user's own, which is neither read nor touched.
TEST_P(WritablePlaceTest, KeepsDataIniBesideTheExecutable) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(UsersFile()).absolutePath()));
    testfiles::Write(UsersFile(), usersEarlierFile);
    const QByteArray original = "[]\nLeft=5\nTop=6\n[Base]\nFile=kept.ib\n";
    testfiles::Write(BesideProgram(), original);
    // A second name of the file as it stands: a replace leaves it behind, a rewrite changes it.
    const QString witness = dir.filePath(QStringLiteral("witness"));
    // A hard link, so both names share one file until a save puts a new file under data.ini.
    ASSERT_EQ(link(QFile::encodeName(BesideProgram()).constData(),
                   QFile::encodeName(witness).constData()),
              0);
    GetParam().make(Folder());
    if (HasFatalFailure()) {
        return;
    }

    EXPECT_EQ(Location().FileToRead(), BesideProgram());
    EXPECT_EQ(Run().File, "kept.ib");
    Close(saved);

    EXPECT_EQ(Location().FileToWrite(), BesideProgram());
    EXPECT_EQ(Run(), saved);
    // With the folder writable, the save puts a new file in place and witness keeps the original
    // bytes: true on both sides. In the locked folder the file is rewritten where it stands,
    // witness shows the new bytes, and both sides are false.
    EXPECT_EQ(testfiles::Read(witness) == original, GetParam().replaced);
    EXPECT_EQ(testfiles::Read(UsersFile()), usersEarlierFile);
}

INSTANTIATE_TEST_SUITE_P(SettingsLocation, WritablePlaceTest,
                         ::testing::Values(WritablePlace{"WritableFolder", [](const QString&) {},
                                                         true},
                                           WritablePlace{"LockedFolderWritableFile",
                                                         [](const QString& folder) {
                                                             ChangeMode(folder + "/data.ini", 0666);
                                                             ChangeMode(folder, 0555);
                                                         },
                                                         false}),
                         ::testing::PrintToStringParamName());

TEST_F(SettingsLocationTest, AWritableFolderWithoutDataIniGetsItThere) {
    EXPECT_EQ(Run(), DefaultSettingsWithout(BesideProgram()));
    Close(saved);
    EXPECT_EQ(Entries(Folder()), QStringList{"data.ini"});
    EXPECT_EQ(Load(BesideProgram()), saved);
    EXPECT_EQ(Entries(dir.filePath(QStringLiteral("config"))), QStringList());
}

TEST_F(SettingsLocationTest, ALockedFolderWithoutDataIniKeepsTheSettingsInTheUsersFile) {
    ASSERT_NO_FATAL_FAILURE(Lock());

    EXPECT_EQ(Run(), DefaultSettingsWithout(BesideProgram()));
    EXPECT_FALSE(QFileInfo::exists(UsersFile())) << "a load made the user's file";
    Close(saved);

    EXPECT_EQ(Entries(Folder()), QStringList());
    EXPECT_EQ(Location().FileToRead(), UsersFile());
    EXPECT_EQ(Run(), saved);
    EXPECT_EQ(Load(UsersFile()), saved);
}

TEST_F(SettingsLocationTest, AnAdministratorsDataIniStartsTheUsersFile) {
    ASSERT_NO_FATAL_FAILURE(Lock(administratorsFile));

    EXPECT_EQ(Run(), administratorsSettings);
    EXPECT_FALSE(QFileInfo::exists(UsersFile())) << "a load made the user's file";
    LoadedSettings moved = administratorsSettings;
    moved.Left = 40;
    moved.Top = 50;
    Close(moved);

    EXPECT_EQ(testfiles::Read(BesideProgram()), administratorsFile);
    EXPECT_EQ(Run(), moved);
    // Copied as it stood: comments, keys the program does not write, and its encoding.
    const QByteArray users = testfiles::Read(UsersFile());
    EXPECT_TRUE(users.startsWith("; set up by the administrator\n[]\nData1=01.03.2013\n"))
        << users.toStdString();
    EXPECT_TRUE(users.contains("\nArchive=kept\n")) << users.toStdString();
    // Login is among the values a save writes, yet its eight letters must still be eight bytes in
    // Windows-1251; in UTF-8 they would be sixteen.
    EXPECT_TRUE(users.contains("\nLogin=\xEE\xEF\xE5\xF0\xE0\xF2\xEE\xF0\n"))
        << users.toStdString();
}

// Write-protected in a folder of the user's own, it is the administrator's file all the same.
TEST_F(SettingsLocationTest, ADataIniTheUserMayNotWriteInAWritableFolderStartsTheUsersFile) {
    testfiles::Write(BesideProgram(), administratorsFile);
    // The folder stays open, so the file could be replaced by a new one; its own permission must
    // decide instead.
    ASSERT_NO_FATAL_FAILURE(ChangeMode(BesideProgram(), 0444));

    EXPECT_EQ(Run(), administratorsSettings);
    Close(saved);

    EXPECT_EQ(Location().FileToRead(), UsersFile());
    EXPECT_EQ(Run(), saved);
    EXPECT_EQ(testfiles::Read(BesideProgram()), administratorsFile);
    EXPECT_EQ(Entries(Folder()), QStringList{"data.ini"});
}

TEST_F(SettingsLocationTest, OnceTheUsersFileExistsItIsTheOneRead) {
    ASSERT_NO_FATAL_FAILURE(Lock(administratorsFile));
    Close(saved);

    // The administrator changes the defaults afterwards.
    ASSERT_NO_FATAL_FAILURE(ChangeMode(BesideProgram(), 0644));
    // The folder is still at 0555, so this works only by writing into the existing file, which is
    // why that was made writable first.
    testfiles::Write(BesideProgram(), "[Base]\nFile=zhtl:/elsewhere.ib\nLogin=admin\n");
    ASSERT_NO_FATAL_FAILURE(ChangeMode(BesideProgram(), 0444));

    EXPECT_EQ(Location().FileToRead(), UsersFile());
    EXPECT_EQ(Run(), saved);
    Close(saved);
    // The second save finds the user's file there and must not start it again from the changed
    // defaults.
    EXPECT_FALSE(testfiles::Read(UsersFile()).contains("elsewhere"));
}

QString UnreadableNotice(const QString& path) {
    return "Файл настроек " + path +
           " прочитать нельзя: нет прав на чтение. Программа работает с настройками по умолчанию "
           "и этот файл не перезаписывает.";
}

// Told once: the user's own file, made at the first save, is the one read from then on.
TEST_F(SettingsLocationTest, AnAdministratorsFileTheUserCannotReadIsNamedAndGivesNoStartingValues) {
    testfiles::Write(BesideProgram(), administratorsFile);
    ASSERT_NO_FATAL_FAILURE(ChangeMode(BesideProgram(), 0));
    ASSERT_NO_FATAL_FAILURE(Lock());

    EXPECT_EQ(Run(), DefaultSettings({UnreadableNotice(BesideProgram())}, DefaultsNotice()));
    Close(saved);
    EXPECT_EQ(Run(), saved);
    EXPECT_FALSE(testfiles::Read(UsersFile()).contains("administrator"));
}

// A pipe as the user's own file holds nothing up: it is named, and the defaults hold until
// the user puts it out of the way.
TEST_F(SettingsLocationTest, APipeAsTheUsersFileIsNamedAndNeverReplaced) {
    ASSERT_NO_FATAL_FAILURE(Lock(administratorsFile));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(UsersFile()).path()));
    ASSERT_EQ(mkfifo(QFile::encodeName(UsersFile()).constData(), 0600), 0);
    const QString why = "Файл настроек " + UsersFile() +
                        " — канал (FIFO), а не обычный файл. Программа его не читает и не "
                        "перезаписывает и работает с настройками по умолчанию. Чтобы настройки "
                        "сохранялись, удалите или переименуйте этот файл.";

    EXPECT_EQ(Location().FileToRead(), UsersFile());
    EXPECT_EQ(Run(), DefaultSettings({why}, DefaultsNotice()));
    try {
        Close(saved);
        ADD_FAILURE() << "the save did not fail";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(error.Message, why);
    }
    EXPECT_EQ(Snapshot(UsersFile()), "pipe");
    EXPECT_EQ(Entries(QFileInfo(UsersFile()).path()), QStringList{"data.ini"});
}

TEST_F(SettingsLocationTest, AUsersFolderThatCannotBeMadeFailsTheSaveNamingTheFile) {
    ASSERT_NO_FATAL_FAILURE(Lock(administratorsFile));
    ASSERT_NO_FATAL_FAILURE(ChangeMode(dir.filePath(QStringLiteral("config")), 0555));
    try {
        Close(saved);
        ADD_FAILURE() << "the save did not fail";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(error.Message, "Не удалось записать файл настроек " + UsersFile());
    }
    // TearDown reopens only the program's folder, so this one is opened here.
    ChangeMode(dir.filePath(QStringLiteral("config")), 0755);
    EXPECT_EQ(Entries(dir.filePath(QStringLiteral("config"))), QStringList());
    EXPECT_EQ(Run(), administratorsSettings);
}

// A password the administrator sealed with his own key, as his own data.ini holds it.
QString AdministratorsSealedPassword(const QString& folder) {
    // This key lies outside KeyPath, so what it seals cannot be opened with the key the user's
    // settings use.
    return TDataProtection(folder + QStringLiteral("/administrators-key"))
        .Protect(QStringLiteral("пароль администратора"));
}

TEST_F(SettingsLocationTest, ASealedPasswordInTheAdministratorsFileIsNotTheUsers) {
    const QString sealed = AdministratorsSealedPassword(dir.path());
    ASSERT_NO_FATAL_FAILURE(Lock(administratorsFile + "Pass=" + sealed.toLatin1() + "\n"));
    EXPECT_EQ(Run(), administratorsSettings);
    // Saving just what was loaded would bring the sealed text back if the load had kept it in
    // UnreadablePass.
    Close(Run());

    const QByteArray users = testfiles::Read(UsersFile());
    EXPECT_FALSE(users.contains(sealed.toLatin1())) << users.toStdString();
    EXPECT_TRUE(users.contains("\nArchive=kept\n")) << users.toStdString();
    EXPECT_EQ(Run(), administratorsSettings);
}

// The copy a package installed: the user's file in his configuration folder, started from the
// first file of defaults that may be read; nothing beside the program.
class InstalledLocationTest : public SettingsFixture {
protected:
    QString Defaults(const QString& name) const {
        return dir.filePath(name + QStringLiteral("/rpo-purge/data.ini"));
    }
    QString UsersFile() const { return dir.filePath(QStringLiteral("config/rpo-purge/data.ini")); }
    SettingsLocation Location() const {
        // The list is in order of preference, and unlike the first argument it holds whole file
        // paths, not folders.
        return SettingsLocation::Installed(dir.filePath(QStringLiteral("config")),
                                           {Defaults(QStringLiteral("xdg-first")),
                                            Defaults(QStringLiteral("xdg-second")),
                                            Defaults(QStringLiteral("etc"))});
    }
    void WriteDefaults(const QString& name, const QByteArray& bytes) const {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Defaults(name)).path()));
        testfiles::Write(Defaults(name), bytes);
    }
    LoadedSettings Run() const { return Load(Location().Reader()); }
    void Close(const LoadedSettings& settings) const { Save(Location().FileToWrite(), settings); }
};

TEST_F(InstalledLocationTest, WithoutDefaultsTheUsersFileIsTheOnlyOne) {
    EXPECT_EQ(Location().FileToRead(), UsersFile());
    EXPECT_EQ(Run(), DefaultSettingsWithout(UsersFile()));
    Close(saved);

    EXPECT_EQ(Location().FileToWrite(), UsersFile());
    EXPECT_EQ(Run(), saved);
    EXPECT_EQ(Entries(dir.path()), (QStringList{"config", "xdg"}));
}

TEST_F(InstalledLocationTest, TheSystemsDefaultsStartTheUsersFileWithoutTheSealedPassword) {
    const QString sealed = AdministratorsSealedPassword(dir.path());
    ASSERT_NO_FATAL_FAILURE(
        WriteDefaults(QStringLiteral("etc"), administratorsFile + "Pass=" + sealed.toLatin1()));

    EXPECT_EQ(Location().FileToRead(), Defaults(QStringLiteral("etc")));
    // Nothing to tell about it: the password cannot be the user's.
    EXPECT_EQ(Run(), administratorsSettings);
    LoadedSettings moved = Run();
    moved.Left = 40;
    Close(moved);

    const QByteArray users = testfiles::Read(UsersFile());
    EXPECT_FALSE(users.contains(sealed.toLatin1())) << users.toStdString();
    EXPECT_TRUE(users.startsWith("; set up by the administrator\n")) << users.toStdString();
    EXPECT_TRUE(users.contains("\nLogin=\xEE\xEF\xE5\xF0\xE0\xF2\xEE\xF0\n"))
        << users.toStdString();
    LoadedSettings expected = administratorsSettings;
    expected.Left = 40;
    EXPECT_EQ(Run(), expected);

    // Once the user has a file of his own, later defaults no longer reach it.
    ASSERT_NO_FATAL_FAILURE(
        WriteDefaults(QStringLiteral("xdg-first"), "[Base]\nFile=zhtl:/elsewhere.ib\n"));
    EXPECT_EQ(Location().FileToRead(), UsersFile());
    EXPECT_EQ(Run(), expected);
}

TEST_F(InstalledLocationTest, TheFirstDefaultsThatMayBeReadAreTheOnesTaken) {
    ASSERT_NO_FATAL_FAILURE(WriteDefaults(QStringLiteral("xdg-first"), "[Base]\nFile=first.ib\n"));
    // It exists but cannot be opened, so the search must go on to xdg-second instead of falling
    // back to the built-in defaults.
    ASSERT_NO_FATAL_FAILURE(ChangeMode(Defaults(QStringLiteral("xdg-first")), 0));
    ASSERT_NO_FATAL_FAILURE(
        WriteDefaults(QStringLiteral("xdg-second"), "[Base]\nFile=second.ib\n"));
    ASSERT_NO_FATAL_FAILURE(WriteDefaults(QStringLiteral("etc"), "[Base]\nFile=system.ib\n"));

    EXPECT_EQ(Run().File, "second.ib");
    ASSERT_TRUE(QFile::remove(Defaults(QStringLiteral("xdg-second"))));
    EXPECT_EQ(Run().File, "system.ib");
    Close(Run());
    EXPECT_EQ(Load(UsersFile()).File, "system.ib");
}

// As the package ships it, every line commented out: the user hears where the defaults were
// looked for, and that they name no database.
TEST_F(InstalledLocationTest, DefaultsThatNameNoDatabaseAreToldWithTheDatabaseTaken) {
    const QByteArray shipped = "; The administrator's defaults.\n;[Base]\n;File=host:/path\n";
    ASSERT_NO_FATAL_FAILURE(WriteDefaults(QStringLiteral("etc"), shipped));
    EXPECT_EQ(Run(), DefaultSettings({}, DefaultsNotice(NoDatabaseIn(Defaults("etc")))));
}

// Closed to the user, as its own comment invites for a password (root's, 0600; the test's
// user's own here, so closed to him too): it is named once, the user's file is made without it,
// and from then on that one is read.
TEST_F(InstalledLocationTest, DefaultsTheUserMayNotReadAreNamedOnce) {
    ASSERT_NO_FATAL_FAILURE(WriteDefaults(QStringLiteral("etc"), administratorsFile));
    ASSERT_NO_FATAL_FAILURE(ChangeMode(Defaults(QStringLiteral("etc")), 0));
    if (access(QFile::encodeName(Defaults(QStringLiteral("etc"))).constData(), R_OK) == 0)
        GTEST_SKIP() << "the test runs as a user whom permissions do not bind";

    EXPECT_EQ(Location().FileToRead(), Defaults(QStringLiteral("etc")));
    EXPECT_EQ(Run(), DefaultSettings({UnreadableNotice(Defaults(QStringLiteral("etc")))},
                                     DefaultsNotice()));
    Close(saved);
    EXPECT_EQ(Location().FileToRead(), UsersFile());
    EXPECT_EQ(Run(), saved);
}

struct DefaultsFilesCase {
    const char* name;
    const char* configDirs; // nullptr: unset
    QStringList expected;
};

void PrintTo(const DefaultsFilesCase& c, std::ostream* out) {
    *out << c.name;
}

// Needs no folder of its own: the paths are worked out from the variable and the argument, and the
// files named need not exist.
class DefaultsFilesTest : public ::testing::TestWithParam<DefaultsFilesCase> {};

TEST_P(DefaultsFilesTest, FollowXdgConfigDirsThenTheSystemsFolder) {
    const ScopedVariable configDirs("XDG_CONFIG_DIRS", GetParam().configDirs);
    EXPECT_EQ(SettingsLocation::DefaultsFiles(QStringLiteral("/etc")), GetParam().expected);
}

// XDG_CONFIG_DIRS is split at colons, each folder gets /rpo-purge/data.ini, and the system's
// folder comes last. "profile::/srv/profile" has three parts, of which the relative and the empty
// one drop out. An empty variable counts as unset and gives /etc/xdg, and a slash at the end is
// not doubled.
INSTANTIATE_TEST_SUITE_P(
    SettingsLocation, DefaultsFilesTest,
    ::testing::Values(
        DefaultsFilesCase{
            "Unset", nullptr, {"/etc/xdg/rpo-purge/data.ini", "/etc/rpo-purge/data.ini"}},
        DefaultsFilesCase{"Empty", "", {"/etc/xdg/rpo-purge/data.ini", "/etc/rpo-purge/data.ini"}},
        DefaultsFilesCase{"TwoFolders",
                          "/etc/xdg/xdg-mate:/srv/profile/",
                          {"/etc/xdg/xdg-mate/rpo-purge/data.ini",
                           "/srv/profile/rpo-purge/data.ini", "/etc/rpo-purge/data.ini"}},
        DefaultsFilesCase{"RelativeFolderLeftOut",
                          "profile::/srv/profile",
                          {"/srv/profile/rpo-purge/data.ini", "/etc/rpo-purge/data.ini"}}),
    ::testing::PrintToStringParamName());

struct ConfigHomeCase {
    const char* name;
    const char* variable; // nullptr: unset
    const char* expected; // under the test's home where relative
};

void PrintTo(const ConfigHomeCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfigHomeTest : public ::testing::TestWithParam<ConfigHomeCase> {};

TEST_P(ConfigHomeTest, FollowsXdgConfigHomeElseTheHomeFolder) {
    const ScopedVariable home("HOME", "/home/clerk");
    const ScopedVariable configHome("XDG_CONFIG_HOME", GetParam().variable);
    EXPECT_EQ(SettingsLocation::DefaultConfigHome(), GetParam().expected);
}

// Only an absolute value counts: the relative config gives /home/clerk/.config, just as an unset
// or empty variable does. The slash at the end of /srv/profiles/clerk/ is dropped.
INSTANTIATE_TEST_SUITE_P(
    SettingsLocation, ConfigHomeTest,
    ::testing::Values(ConfigHomeCase{"Unset", nullptr, "/home/clerk/.config"},
                      ConfigHomeCase{"Empty", "", "/home/clerk/.config"},
                      ConfigHomeCase{"Relative", "config", "/home/clerk/.config"},
                      ConfigHomeCase{"Absolute", "/srv/profiles/clerk/", "/srv/profiles/clerk"}),
    ::testing::PrintToStringParamName());

TEST(SettingsLocationOfThisProgramTest, IsBesideTheExecutableAndInTheConfigurationFolder) {
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are declared before it and outlive it.
    int argc = 1;
    char name[] = "SettingsLocationTest";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    // Resolves the link to the running file, so the expected folder does not hang on argv[0],
    // which is a bare name here.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const SettingsLocation location = SettingsLocation::OfThisProgram();
    EXPECT_EQ(location.BesideProgram(), QFileInfo(executable).absolutePath() + "/data.ini");
    EXPECT_EQ(location.OfThisUser(),
              SettingsLocation::DefaultConfigHome() + QStringLiteral("/rpo-purge/data.ini"));
}

} // namespace

int main(int argc, char** argv) {
    // GiveUpRoot comes before any fixture exists, so the temporary folders belong to the user the
    // tests run as, and it sees the arguments before InitGoogleTest takes its own flags out.
    unprivileged::GiveUpRoot(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
