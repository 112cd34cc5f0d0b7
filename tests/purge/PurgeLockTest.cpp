// One deletion at a time per database among the user's runs: the lock against another process,
// however the database is spelt, shared within one process, gone with a holder that dies; and
// the deletion itself refusing while another run holds it.
#include "purge/PurgeLock.h"

#include "platform/core/Exception.h"
#include "purge/RangePurge.h"
#include "tests/purge/ForeignLockHolder.h"
#include "tests/support/FirebirdFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace firebird;

// Points XDG_STATE_HOME at a folder inside the temporary directory, so the locks taken here never
// meet those of the user's real runs, and puts the variable back afterwards.
class PurgeLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedStateHome = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        // An empty file is enough, because the lock works from the path and does not open the
        // database. It has to exist for the symbolic link in the spelling test to lead somewhere.
        database = dir.filePath(QStringLiteral("zhtl.fdb"));
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", savedStateHome); }

    // Hidden files are listed too, so a lock file whose name begins with a dot would not escape
    // the count.
    QStringList LockFiles() const {
        return QDir(PurgeLock::DefaultFolder()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    QByteArray savedStateHome;
    QString database;
};

TEST_F(PurgeLockTest, AnotherProcessIsRefusedAndToldWhoRunsUntilTheFirstLetsGo) {
    // The first holder must be another process: a second PurgeLock in this one would share the
    // lock instead of being refused.
    ForeignLockHolder first(database);
    ASSERT_TRUE(first.Holds()) << first.Refusal().toStdString();
    try {
        const PurgeLock second(database);
        // Reached only if the constructor above did not throw.
        FAIL() << "two runs held the lock at once";
    } catch (const Exception& error) {
        // The whole text is compared, including the process number, which has to be the holder's
        // and not this test's.
        EXPECT_EQ(error.Message,
                  QStringLiteral("Удаление из этой базы данных уже идёт: его ведёт другой запуск "
                                 "программы (процесс %1), в окне или из командной строки.\n"
                                 "Дождитесь его окончания и повторите.")
                      .arg(first.Pid()));
    }
    first.Release();
    EXPECT_NO_THROW(const PurgeLock again(database));
}

// The same file named another way is the same database; another file or a server's path is
// not.
TEST_F(PurgeLockTest, ASecondSpellingOfTheFileMeetsTheLockAndAnotherDatabaseDoesNot) {
    ASSERT_TRUE(QFile::link(database, dir.filePath(QStringLiteral("link.fdb"))));
    // There is no folder `sub`, so asking the file system to walk this path would fail; the lock
    // still has to arrive at zhtl.fdb.
    ForeignLockHolder first(dir.path() + QStringLiteral("/./sub/../zhtl.fdb"));
    ASSERT_TRUE(first.Holds()) << first.Refusal().toStdString();
    EXPECT_THROW(const PurgeLock viaLink(dir.filePath(QStringLiteral("link.fdb"))), Exception);
    EXPECT_THROW(const PurgeLock plain(database), Exception);
    // No file of this name exists, so taking a lock does not depend on the database being there.
    EXPECT_NO_THROW(const PurgeLock other(dir.filePath(QStringLiteral("other.fdb"))));
    // The same path behind a server name means a file on that server, so the lock held on the
    // local file does not stand in its way.
    EXPECT_NO_THROW(const PurgeLock served(QStringLiteral("zhtlserver:") + database));
}

TEST_F(PurgeLockTest, WithinOneProcessItIsSharedAndLetGoWithTheLastHolder) {
    {
        const PurgeLock outer(database);
        {
            // Joins the lock that `outer` holds. Were it to try for a lock of its own, it would be
            // refused by its own process.
            const PurgeLock inner(database);
            ForeignLockHolder meanwhile(database);
            EXPECT_FALSE(meanwhile.Holds());
        }
        // The end of `inner` must not free the lock while `outer` lives, so another process is
        // still refused here.
        ForeignLockHolder afterInner(database);
        EXPECT_FALSE(afterInner.Holds()) << "the inner holder let the outer one's lock go";
    }
    ForeignLockHolder afterBoth(database);
    EXPECT_TRUE(afterBoth.Holds()) << afterBoth.Refusal().toStdString();
}

TEST_F(PurgeLockTest, AHolderThatDiesLeavesNoLockAndALetGoLeavesNoFile) {
    ForeignLockHolder killed(database);
    ASSERT_TRUE(killed.Holds());
    // A killed process cannot tidy up after itself, so the next run has to get the lock in spite
    // of whatever was left in the folder.
    killed.Kill();
    {
        const PurgeLock next(database);
        // Exactly one file: the new lock takes the place of the dead holder's and does not lie
        // beside it.
        EXPECT_EQ(LockFiles().size(), 1) << LockFiles().join(u' ').toStdString();
    }
    EXPECT_TRUE(LockFiles().isEmpty()) << LockFiles().join(u' ').toStdString();
    // Masks out all but the read bits of group and others and expects none of them: the folder is
    // not to be listed by other users.
    EXPECT_EQ(QFile(PurgeLock::DefaultFolder()).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST_F(PurgeLockTest, AFolderThatCannotBeMadeIsNamed) {
    // A plain file stands where the state folder would be, so no folder can be made beneath it.
    QFile blocker(dir.filePath(QStringLiteral("state")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    try {
        const PurgeLock lock(database);
        FAIL() << "locked without a folder";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, QStringLiteral("Не удалось создать папку блокировки %1.")
                                     .arg(PurgeLock::DefaultFolder()));
    }
}

// The window's deletion and the command line's go through it: one that finds another run at
// work is refused at once, before it connects, and deletes nothing.
TEST_F(PurgeLockTest, TheDeletionRefusesAtOnceWhileAnotherRunHoldsTheLock) {
    // Replaces the empty file of SetUp with a real database, because the rows are read back at the
    // end.
    database = dir.filePath(QStringLiteral("tricky.fdb"));
    CreateDatabase(database, FixtureScript(QStringLiteral("tricky")));
    ForeignLockHolder other(database);
    ASSERT_TRUE(other.Holds()) << other.Refusal().toStdString();

    TIBDatabase connection(nullptr);
    TIBTransaction transaction(nullptr);
    TIBQuery query(nullptr);
    RangePurge::Prepare(connection, transaction, query);
    RangePurge purge(connection, transaction, query, {database, QStringLiteral("SYSDBA"), {}});
    RunCancellation cancellation;
    // Keeps each step's name, so the test can tell that the deletion was refused before it began
    // any.
    struct : WorkProgress {
        void SetStep(const QString& step) override { steps << step; }
        void SetProgress(qint64, qint64, const QString&) override {}
        QStringList steps;
    } progress;
    try {
        purge.DeleteSelectedRecords(tricky::MainFirst, tricky::MainLast, {9, 3}, cancellation,
                                    progress);
        FAIL() << "deleted beside another run";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.Message.startsWith(QStringLiteral("Удаление из этой базы данных уже "
                                                            "идёт")))
            << error.what();
    }
    // Refused, not waited out: the other run holds the lock until after the refusal.
    EXPECT_TRUE(progress.steps.isEmpty()) << progress.steps.join(u' ').toStdString();
    EXPECT_FALSE(connection.Connected());
    other.Release();
    // Every item of the fixture is still there, which shows that the refusal came before any row
    // was touched.
    EXPECT_EQ(QueryIntegers(database, QStringLiteral("select ID from RPO order by ID")),
              tricky::AllRpo);
}

} // namespace
