// Root run with another user's environment (sudo -E): that user's configuration, key and state
// folders are read, but no file or folder is left in them, which the user could neither change
// nor remove. The user is the overflow user here; root's own home is a scratch one, mounted over
// /root in a mount namespace of the test's own.
#include "platform/inifile/EIniFileException.h"
#include "purge/PurgeLock.h"
#include "settings/SettingsLocation.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/OwnMountNamespace.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t otherUser = 65534;
const LoadedSettings saved{
    11, 22, "srv:/saved.ib", "оператор", "тайный-пароль", QDate(2013, 1, 1), QDate(2013, 1, 31)};

class AnotherUsersHome : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "only root may take another user's folders";
        ASSERT_EQ(mount("rpo-purge-test", "/root", "tmpfs", 0, "mode=0700"), 0) << "/root";
        // The user's home, his configuration, data and state folders in it.
        for (const char* folder :
             {"home", "home/.config", "home/.local", "home/.local/share", "home/.local/state"})
            ASSERT_NO_FATAL_FAILURE(MakeUsersFolder(dir.filePath(QString::fromLatin1(folder))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home() + "/.config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home() + "/.local/share"));
    }

    void TearDown() override {
        umount("/root");
        SettingsFixture::TearDown();
    }

    QString Home() const { return dir.filePath(QStringLiteral("home")); }
    QString UsersFile() const { return Home() + QStringLiteral("/.config/rpo-purge/data.ini"); }

    static void MakeUsersFolder(const QString& path) {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), otherUser, otherUser), 0) << path;
    }
    static void GiveToUser(const QString& path) {
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), otherUser, otherUser), 0) << path;
    }

    // Every name under the home with its owner, so that a file root left there shows.
    QStringList Owners() const {
        QStringList owners;
        QDirIterator each(Home(),
                          QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
        while (each.hasNext()) {
            const QString path = each.next();
            struct stat status {};
            lstat(QFile::encodeName(path).constData(), &status);
            owners << QDir(Home()).relativeFilePath(path) + QLatin1Char(':') +
                          QString::number(status.st_uid);
        }
        owners.sort();
        return owners;
    }
};

// His settings are read; a save leaves them, and the folder, as they were.
TEST_F(AnotherUsersHome, TheUsersSettingsAreReadAndNeverWritten) {
    const SettingsLocation location =
        SettingsLocation::Installed(Home() + QStringLiteral("/.config"), {});
    ASSERT_NO_FATAL_FAILURE(MakeUsersFolder(QFileInfo(UsersFile()).path()));
    const QByteArray users = "[]\nLeft=5\nTop=6\n[Base]\nFile=users.ib\nLogin=u\n";
    testfiles::Write(UsersFile(), users);
    ASSERT_NO_FATAL_FAILURE(GiveToUser(UsersFile()));
    const QStringList before = Owners();

    EXPECT_EQ(Load(location.Reader()).File, "users.ib");
    try {
        Save(location.FileToWrite(), saved);
        ADD_FAILURE() << "the save did not fail";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(error.Message, "Настройки не сохранены в " + UsersFile() +
                                     ": эта папка пользователя nobody, а программа запущена от "
                                     "имени root. Файл, оставленный в ней, он не смог бы ни "
                                     "изменить, ни удалить.");
    }
    EXPECT_EQ(testfiles::Read(UsersFile()), users);
    EXPECT_EQ(Owners(), before);
}

// Before his first save nothing is made there either, not even the folder.
TEST_F(AnotherUsersHome, NoFolderOfTheSettingsIsMadeThere) {
    const SettingsLocation location =
        SettingsLocation::Installed(Home() + QStringLiteral("/.config"), {});
    const QStringList before = Owners();
    EXPECT_THROW(location.FileToWrite(), EIniFileException);
    EXPECT_EQ(Owners(), before);
}

// A password saved beside the program is not sealed with a key that root would make in the
// user's data folder: the user could not read it, and his own window could never seal one.
TEST_F(AnotherUsersHome, NoKeyIsMadeInTheUsersDataFolder) {
    testfiles::Write(IniPath(), "[Base]\nFile=kept.ib\nPass=p\n");
    const QStringList before = Owners();
    try {
        Save(saved);
        ADD_FAILURE() << "the save did not fail";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, "Ключ защиты пароля не создан: папка " + Home() +
                                     "/.local/share/rpo-purge принадлежит пользователю nobody, "
                                     "а программа запущена от имени root.");
    }
    EXPECT_EQ(Owners(), before);
    EXPECT_EQ(Load().File, saved.File);
    EXPECT_EQ(Load().Pass, "p");
}

// Root's deletions keep their locks in root's own home.
TEST_F(AnotherUsersHome, TheDeletionsLockIsTakenInOnesOwnHome) {
    const QByteArray stateHome = QFile::encodeName(Home() + "/.local/state");
    const ScopedVariable state("XDG_STATE_HOME", stateHome.constData());
    const QStringList before = Owners();
    {
        const PurgeLock lock(QStringLiteral("srv:/zhtl.ib"));
        EXPECT_EQ(PurgeLock::DefaultFolder(), QStringLiteral("/root/.local/state/rpo-purge"));
        EXPECT_EQ(Entries(PurgeLock::DefaultFolder()).size(), 1);
        EXPECT_EQ(Owners(), before);
    }
    EXPECT_EQ(Owners(), before);
}

} // namespace

int main(int argc, char** argv) {
    // Root's own home is mounted over, for nobody else to see.
    if (geteuid() == 0 && !ownmountnamespace::Entered())
        return ownmountnamespace::StartAgain(argc, argv, {});
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
