// A deletion with its archive from the command line, by the built program in a process of its
// own, embedded and through the test servers, on a host with columns of its own: the archive
// takes every row that goes, the restore puts each back as it was, the archive's own step is
// told, a setting names a folder for every deletion's archive, and an archive that cannot be
// written deletes nothing.
#include "tests/console/ProgramCopy.h"
#include "tests/purge/ArchiveHost.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString Russian = QStringLiteral("ru_RU.UTF-8");
const QStringList DeleteJanuary{QStringLiteral("--delete"),   QStringLiteral("--from"),
                                QStringLiteral("01.01.2013"), QStringLiteral("--to"),
                                QStringLiteral("31.01.2013"), QStringLiteral("--yes")};

class CommandLineArchive : public testing::TestWithParam<Reach> {
protected:
    void SetUp() override {
        program.emplace(dir.path());
        ASSERT_TRUE(UseServerOf(GetParam()));
        const QString script =
            firebird::FixtureScript(QStringLiteral("tricky")) + archivehost::ExtraColumns();
        const QString path = dir.filePath(QStringLiteral("zhtl.fdb"));
        login = archivehost::CreateHost(GetParam(), path, script);
        program->WriteIni(login.File, login.Login, login.Password);
        before = archivehost::EveryRow(login.File, true);
    }

    ProgramCopy::Outcome Run(const QStringList& arguments) const {
        return program->Run(arguments, program->Environment(Russian));
    }

    QTemporaryDir dir;
    std::optional<ProgramCopy> program;
    DatabaseLogin login;
    QString before;
};

TEST_P(CommandLineArchive, ADeletionAndItsRestoreLeaveEveryRowAsItWas) {
    const QString archive = dir.filePath(QStringLiteral("january.fdb"));
    const auto deleted = Run(DeleteJanuary + QStringList{QStringLiteral("--archive"), archive});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_TRUE(deleted.out.startsWith(QStringLiteral("Удалено РПО: 10, переводов: 4\n")))
        << deleted.out;
    EXPECT_TRUE(deleted.err.contains(
        QStringLiteral("Удалённые записи сохранены в архиве %1.\n").arg(archive)))
        << deleted.err;
    EXPECT_NE(archivehost::EveryRow(login.File, true), before);
    EXPECT_FALSE(archivehost::EveryArchivedRow(archive, true).isEmpty());

    const auto restored = Run({QStringLiteral("--restore"), archive, QStringLiteral("--yes")});
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
}

// An administrator's folder for every user's deletions: one archive in it for each, named by
// its time and range.
TEST_P(CommandLineArchive, TheSettingsFolderTakesEachDeletionsArchive) {
    const QString folder = dir.filePath(QStringLiteral("archives"));
    ASSERT_TRUE(QDir().mkpath(folder));
    testfiles::Write(program->IniBeside(), testfiles::Read(program->IniBeside()) +
                                               QStringLiteral("Archive=%1\n").arg(folder).toUtf8());
    const auto deleted = Run(DeleteJanuary);
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    const QStringList archives = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(archives.size(), 1) << archives.join(' ');
    EXPECT_TRUE(archives.front().startsWith(QStringLiteral("rpo-purge-")));
    EXPECT_TRUE(archives.front().endsWith(QStringLiteral("_2013-01-01_2013-01-31.fdb")))
        << archives.front();
    const QString archive = QDir(folder).filePath(archives.front());
    EXPECT_TRUE(deleted.err.contains(archive)) << deleted.err;
    const auto restored = Run({QStringLiteral("--restore"), archive, QStringLiteral("--yes")});
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
}

// A file that is there already is never written over: nothing is deleted, and the message
// says why before anything else.
TEST_P(CommandLineArchive, AnArchiveThatCannotBeWrittenDeletesNothing) {
    const QString archive = dir.filePath(QStringLiteral("taken.fdb"));
    testfiles::Write(archive, QByteArray("someone else's"));
    const auto refused = Run(DeleteJanuary + QStringList{QStringLiteral("--archive"), archive});
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_TRUE(refused.err.startsWith(
        QStringLiteral("Архив удаляемых записей не записан: файл %1 уже есть").arg(archive)))
        << refused.err;
    EXPECT_TRUE(refused.err.endsWith(QStringLiteral("Ничего не удалено.\n"))) << refused.err;
    EXPECT_EQ(testfiles::Read(archive), QByteArray("someone else's"));
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
}

INSTANTIATE_TEST_SUITE_P(Reaches, CommandLineArchive, testing::ValuesIn(EveryReach), ReachCaseName);

} // namespace
