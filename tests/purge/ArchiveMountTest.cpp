// An archive that the disk cannot take: a folder mounted read-only, a disk that fills up while
// the deletion runs. The deletion deletes nothing, leaves no archive behind and says why. The
// test starts itself again under unshare, in a mount namespace of its own, so nobody else sees
// its mounts and they go when it ends.
#include "tests/purge/ArchiveHost.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/OwnMountNamespace.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestMounts.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

namespace tricky = firebird::tricky;

class ArchiveMount : public ::testing::TestWithParam<Reach> {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseServerOf(GetParam()));
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("archives")));
        const QString script =
            firebird::FixtureScript(QStringLiteral("tricky")) + archivehost::ExtraColumns();
        const QString path = folder.filePath(QStringLiteral("host.fdb"));
        login = archivehost::CreateHost(GetParam(), path, script);
        before = archivehost::EveryRow(login.File, true);
    }
    void TearDown() override { umount2(QFile::encodeName(archives).constData(), MNT_DETACH); }

    // The deletion's failure, once it has rolled back.
    QString FailedDeletion() {
        try {
            purge.Run(login, tricky::MainFirst, tricky::MainLast, archive, cancellation);
        } catch (const Exception& error) {
            return error.Message;
        }
        ADD_FAILURE() << "the deletion went through";
        return QString();
    }

    void ExpectNothingDeletedAndNoArchive() const {
        EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
        QStringList left = QDir(archives).entryList(QDir::Files);
        left.removeAll(QStringLiteral("filler"));
        EXPECT_EQ(left, QStringList());
    }

    QTemporaryDir folder;
    const QString archives = folder.filePath(QStringLiteral("archives"));
    const QString archive = archives + QStringLiteral("/archive.fdb");
    DatabaseLogin login;
    QString before;
    RunCancellation cancellation;
    archivehost::ArchivedPurge purge;
};

TEST_P(ArchiveMount, AReadOnlyFolderDeletesNothingAndSaysSo) {
    testmounts::MountReadOnly(archives);
    EXPECT_TRUE(FailedDeletion().startsWith(
        QStringLiteral("Архив удаляемых записей не записан: нет прав на запись в папку %1.\n")
            .arg(archives)));
    ExpectNothingDeletedAndNoArchive();
}

// The disk fills up once the archive is made: its rows have nowhere to go.
TEST_P(ArchiveMount, ADiskThatFillsUpDeletesNothingAndLeavesNoArchive) {
    testmounts::MountSmallDisk(archives, "8m");
    purge.ArchiveMade = [this] { testmounts::FillDisk(archives); };
    const QString message = FailedDeletion();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Архив удаляемых записей не записан: на диске "
                                                  "не хватило места (папка %1).\n")
                                       .arg(archives)))
        << message;
    ExpectNothingDeletedAndNoArchive();
}

INSTANTIATE_TEST_SUITE_P(Reaches, ArchiveMount, ::testing::ValuesIn(EveryReach), ReachCaseName);

} // namespace

int main(int argc, char** argv) {
    // As a root that may mount there.
    if (!ownmountnamespace::Entered())
        return ownmountnamespace::StartAgain(argc, argv, {"--map-root-user"});
    // The machine's lock folder belongs to a user this namespace does not know: the embedded
    // engine, this program's and isql-fb's, gets one of the test's own.
    const QTemporaryDir lockFolder;
    if (!lockFolder.isValid())
        return 1;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockFolder.path()));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
