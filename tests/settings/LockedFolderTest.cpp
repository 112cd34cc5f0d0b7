// A shared install: the program and data.ini lie in a folder the user may not add files to,
// and data.ini is made writable for its users. Permissions bind an ordinary user only, so when
// it runs as root the test gives up root before anything else and runs as the overflow user.
#include "platform/inifile/EIniFileException.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/settings/UnprivilegedUser.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray workingFile = "; laid out by the administrator\n"
                               "[]\nLeft=5\nTop=6\n[Base]\nFile=kept.ib\nLogin=u\nPass=p\n";
const LoadedSettings saved{
    11, 22, "srv:/saved.ib", "оператор", "тайный-пароль", QDate(2013, 1, 1), QDate(2013, 1, 31)};

struct stat StatusOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &status), 0) << path;
    return status;
}

void ChangeMode(const QString& path, mode_t mode) {
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0) << path;
}

class LockedFolderTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        if (geteuid() == 0) {
            GTEST_SKIP() << "root may write into any folder, and no other user could be taken";
        }
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("xdg")));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("program")));
    }

    void TearDown() override {
        chmod(QFile::encodeName(Folder()).constData(), 0755);
        SettingsFixture::TearDown();
    }

    QString Folder() const { return dir.filePath(QStringLiteral("program")); }
    QString Ini() const { return Folder() + QStringLiteral("/data.ini"); }

    // data.ini with `fileMode` in the folder, which then takes no new file.
    void LayOut(mode_t fileMode) {
        testfiles::Write(Ini(), workingFile);
        ASSERT_NO_FATAL_FAILURE(ChangeMode(Ini(), fileMode));
        ASSERT_NO_FATAL_FAILURE(ChangeMode(Folder(), 0555));
    }

    void ExpectSaveFails() {
        try {
            Save(Ini(), saved);
            ADD_FAILURE() << "the save did not fail";
        } catch (const EIniFileException& error) {
            EXPECT_EQ(error.Message, "Не удалось записать файл настроек " + Ini());
        }
    }
};

TEST_F(LockedFolderTest, AWritableFileIsRewrittenInPlace) {
    ASSERT_NO_FATAL_FAILURE(LayOut(0666));
    const struct stat before = StatusOf(Ini());

    Save(Ini(), Load(Ini()));
    Save(Ini(), saved);

    EXPECT_EQ(Load(Ini()), saved);
    EXPECT_TRUE(
        testfiles::Read(Ini()).startsWith("; laid out by the administrator\n[]\nLeft=11\n"));
    const struct stat after = StatusOf(Ini());
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(Entries(Folder()), QStringList{"data.ini"});
}

TEST_F(LockedFolderTest, AFileThatMayNotBeWrittenStillFailsAndStaysWhole) {
    ASSERT_NO_FATAL_FAILURE(LayOut(0444));
    ExpectSaveFails();
    EXPECT_EQ(testfiles::Read(Ini()), workingFile);
    EXPECT_EQ(Entries(Folder()), QStringList{"data.ini"});
}

TEST_F(LockedFolderTest, AMissingFileCannotBeMade) {
    ASSERT_NO_FATAL_FAILURE(ChangeMode(Folder(), 0555));
    ExpectSaveFails();
    EXPECT_EQ(Entries(Folder()), QStringList());
}

TEST_F(LockedFolderTest, InAWritableFolderTheFileIsStillReplacedWhole) {
    testfiles::Write(Ini(), workingFile);
    ASSERT_NO_FATAL_FAILURE(ChangeMode(Ini(), 0666));
    // A second name of the file as it stands: a replace leaves it behind, a rewrite changes it.
    // (An inode number cannot tell: the file system may give the old one out again.)
    const QString witness = dir.filePath(QStringLiteral("witness"));
    ASSERT_EQ(link(QFile::encodeName(Ini()).constData(), QFile::encodeName(witness).constData()),
              0);
    Save(Ini(), saved);
    EXPECT_EQ(Load(Ini()), saved);
    EXPECT_EQ(testfiles::Read(witness), workingFile);
}

} // namespace

int main(int argc, char** argv) {
    unprivileged::GiveUpRoot(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
