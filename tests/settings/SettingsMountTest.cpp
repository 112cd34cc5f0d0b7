// Faults that take a file system of the test's own: a full disk and a read-only mount. The
// test starts itself again under unshare, in a mount namespace of its own, so nobody else
// sees its mounts and they go when it ends.
#include "platform/core/Exception.h"
#include "platform/inifile/EIniFileException.h"
#include "settings/SettingsLocation.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/OwnMountNamespace.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMounts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

// Puts either the folder of data.ini or the folder of the password key on a mount that takes no
// write, then saves. The save must fail with a message naming the file and leave the old contents
// whole, or go to the user's own file instead. Tests take each folder to be mounted from Folder,
// which records it for TearDown to unmount, and main lets them run only once the process is in its
// own mount namespace.
const QByteArray workingFile = "[]\nLeft=5\nTop=6\n[Base]\nFile=kept.ib\nLogin=u\nPass=p\n";
const LoadedSettings saved{
    11, 22, "srv:/saved.ib", "оператор", "тайный-пароль", QDate(2013, 1, 1), QDate(2013, 1, 31)};

class SettingsMountTest : public SettingsFixture {
protected:
    // The mounts go before the base fixture is torn down, while its folder still holds them. The
    // result of umount2 is ignored, so a folder recorded but never mounted does no harm.
    void TearDown() override {
        for (const QString& folder : mounted) {
            // MNT_DETACH takes the mount away even while something in it is still open, where a
            // plain unmount would fail as busy.
            umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        }
        SettingsFixture::TearDown();
    }

    // Records the path before anything is mounted on it, so a test that stops halfway through its
    // setup is still cleaned up. It does not create the folder.
    QString Folder(const QString& name) {
        mounted.push_back(dir.filePath(name));
        return mounted.back();
    }

    std::vector<QString> mounted;
};

struct MountCase {
    const char* name;
    // Mounts the folder and leaves the working file in it, which no save can then replace.
    std::function<void(const QString& folder)> make;
};

// PrintToStringParamName builds the test's name from this text, so a case name must be unique and
// hold only letters, digits and underscores.
void PrintTo(const MountCase& c, std::ostream* out) {
    *out << c.name;
}

class UnwritableDiskTest : public SettingsMountTest,
                           public ::testing::WithParamInterface<MountCase> {};

TEST_P(UnwritableDiskTest, LoadsTheFileAndSaveFailsLeavingItWhole) {
    const QString folder = Folder("disk");
    GetParam().make(folder);
    // A failed ASSERT inside make returns from the lambda alone, so the test has to stop here
    // itself.
    if (HasFatalFailure()) {
        return;
    }
    const QString ini = folder + "/data.ini";
    // Listed after make, so the filler of the full disk is counted too; an equal list after the
    // save shows that no temporary file stayed behind.
    const QStringList entries = Entries(folder);

    // The working file has no Data1 or Data2, so both dates come out as the test clock's today.
    EXPECT_EQ(Load(ini), (LoadedSettings{5, 6, "kept.ib", "u", "p", FixedClock::TestToday(),
                                         FixedClock::TestToday()}));
    try {
        Save(ini, saved);
        ADD_FAILURE() << "the save did not fail";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(error.Message, "Не удалось записать файл настроек " + ini);
    }
    EXPECT_EQ(testfiles::Read(ini), workingFile);
    EXPECT_EQ(Entries(folder), entries);
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, UnwritableDiskTest,
                         ::testing::Values(MountCase{"FullDisk",
                                                     [](const QString& folder) {
                                                         // The working file has to be written between the
                                                         // mount and the filling, while there is still room
                                                         // for it.
                                                         testmounts::MountSmallDisk(folder, "64k");
                                                         testfiles::Write(folder + "/data.ini",
                                                                          workingFile);
                                                         testmounts::FillDisk(folder);
                                                     }},
                                           MountCase{"ReadOnlyMount",
                                                     [](const QString& folder) {
                                                         ASSERT_TRUE(QDir().mkpath(folder));
                                                         testfiles::Write(folder + "/data.ini",
                                                                          workingFile);
                                                         testmounts::MountReadOnly(folder);
                                                     }}),
                         ::testing::PrintToStringParamName());

// A program on a read-only file system, with a data.ini that its permissions leave writable:
// the file system takes no write, so the settings go to the user's own file.
TEST_F(SettingsMountTest, OnAReadOnlyMountTheSettingsGoToTheUsersFile) {
    const QString folder = Folder("disk");
    ASSERT_TRUE(QDir().mkpath(folder));
    testfiles::Write(folder + "/data.ini", workingFile);
    testmounts::MountReadOnly(folder);
    ASSERT_FALSE(HasFatalFailure());
    const SettingsLocation location(folder, dir.filePath("config"));
    const QString usersFile = dir.filePath("config/rpo-purge/data.ini");

    EXPECT_EQ(Load(location.FileToRead()).File, "kept.ib");
    Save(location.FileToWrite(), saved);

    // The same location object now answers differently: before the save it gave the file on the
    // mount, and the save has since made the user's file.
    EXPECT_EQ(location.FileToRead(), usersFile);
    EXPECT_EQ(Load(location.FileToRead()), saved);
    EXPECT_EQ(testfiles::Read(folder + "/data.ini"), workingFile);
}

// Hidden and system entries are included so that a leftover with a dotted name is not missed.
// Empty folders are not reported.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator each(folder, QDir::Files | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (each.hasNext()) {
        files << QDir(folder).relativeFilePath(each.next());
    }
    return files;
}

TEST_F(SettingsMountTest, KeyThatCannotBeWrittenOnAFullDiskKeepsThePasswordOut) {
    const QString dataHome = Folder("xdg");
    testmounts::MountSmallDisk(dataHome, "64k");
    testmounts::FillDisk(dataHome);
    ASSERT_FALSE(HasFatalFailure());
    // data.ini lies outside the full disk and can still be written, so the save fails on the key
    // alone.
    testfiles::Write(IniPath(), workingFile);

    try {
        Save(saved);
        ADD_FAILURE() << "the save did not fail";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, "Не удалось создать ключ защиты пароля " + KeyPath());
    }
    EXPECT_EQ(FilesUnder(dataHome), QStringList{"filler"});
    const QByteArray ini = testfiles::Read(IniPath());
    // Without a key the new password cannot be sealed, and it must not land in data.ini as plain
    // text; the earlier "p" stays.
    EXPECT_FALSE(ini.contains(saved.Pass.toUtf8())) << ini.toStdString();
    EXPECT_EQ(Load().Pass, "p");
}

} // namespace

int main(int argc, char** argv) {
    // As a root that may mount there.
    if (!ownmountnamespace::Entered()) {
        return ownmountnamespace::StartAgain(argc, argv, {"--map-root-user"});
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
