// The restore of an archive from the command line, by the built program in a process of its own
// without a display, embedded and through the test servers: what it says and puts back, what
// --count tells, its exit codes (a row taken meanwhile, a file that is no archive, no terminal
// to ask at), its question on a terminal, and a stop by signal, which puts nothing back.
#include "tests/console/ProgramCopy.h"
#include "tests/console/TerminalSession.h"
#include "tests/faults/RunningStatementWatch.h"
#include "tests/purge/ArchiveHost.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/HeldRow.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace tricky = firebird::tricky;

// Goes into LANG and LC_ALL of each run through ProgramCopy::Environment; the messages expected
// below are the Russian ones.
const QString Russian = QStringLiteral("ru_RU.UTF-8");
// Compared with the end of standard output, so the closing newline counts too. The same 10, 9 and
// 4 come back in the count's preview, in the terminal's question and in the refusal that lists the
// taken IDs.
const QString Restored =
    QStringLiteral("Восстановлено РПО: 10, сумм платежей РПО: 9, переводов: 4\n");

// The tricky host with columns of its own, named in data.ini beside the program, and the
// archive of its main range's deletion.
class CommandLineRestore : public testing::Test {
protected:
    // Builds the whole starting state for one reach, in an order that matters: the server is
    // chosen, the host created, its login written to data.ini, the rows recorded, the range
    // deleted into the archive, and the rows recorded again. It takes the reach as an argument and
    // is no SetUp, so that each fixture or test chooses its own.
    void Create(Reach reach) {
        program.emplace(dir.path());
        ASSERT_TRUE(UseServerOf(reach));
        const QString script =
            firebird::FixtureScript(QStringLiteral("tricky")) + archivehost::ExtraColumns();
        const QString path = dir.filePath(QStringLiteral("zhtl.fdb"));
        login = archivehost::CreateHost(reach, path, script);
        program->WriteIni(login.File, login.Login, login.Password);
        // Taken before the purge: a full restore must bring the database back to exactly this
        // text.
        before = archivehost::EveryRow(login.File, true);
        RunCancellation cancellation;
        // The purge is called directly in the test's process, not through the copied program, so
        // that a failing run of the program concerns the restore alone.
        archivehost::ArchivedPurge().Run(login, tricky::MainFirst, tricky::MainLast, archive,
                                         cancellation);
        // The state that a count, a refusal, an answer of «нет» or a stopped restore must leave
        // untouched.
        deleted = archivehost::EveryRow(login.File, true);
    }

    // ProgramCopy gives the run the null device as standard input, so a command that has to ask
    // finds no terminal here. The question itself is tested through TerminalSession instead.
    ProgramCopy::Outcome Run(const QStringList& arguments) const {
        return program->Run(arguments, program->Environment(Russian));
    }

    // Must stay the first member: the initializer of `archive` calls it, and members are destroyed
    // in reverse order, so the folder outlives the program's copy.
    QTemporaryDir dir;
    std::optional<ProgramCopy> program;
    DatabaseLogin login;
    const QString archive = dir.filePath(QStringLiteral("archive.fdb"));
    QString before;
    QString deleted;
};

class CommandLineRestoreAtReach : public CommandLineRestore,
                                  public testing::WithParamInterface<Reach> {
protected:
    void SetUp() override { Create(GetParam()); }
};

// The three runs share one database and build on each other: the count must leave it as the purge
// did, the first restore fills it, and the second then finds every ID taken.
TEST_P(CommandLineRestoreAtReach, PutsTheArchiveBackAndNeverOverTheRowsItFinds) {
    // Without --yes, since a count asks nothing; PurgeArguments refuses the two together.
    const auto count = Run({QStringLiteral("--restore"), archive, QStringLiteral("--count")});
    EXPECT_EQ(count.exitCode, 0) << count.err;
    // The output is matched in three pieces: its start, the account and its end. What stands
    // between them is not compared.
    EXPECT_TRUE(count.out.startsWith(QStringLiteral("Архив: %1\nУдаление ").arg(archive)))
        << count.out;
    EXPECT_TRUE(
        count.out.contains(QStringLiteral(": база данных %1, пользователь %2 (учётная запись ")
                               .arg(login.File, login.Login)))
        << count.out;
    EXPECT_TRUE(count.out.endsWith(
        QStringLiteral("), период с 01.01.2013 по 31.01.2013\nБудет восстановлено РПО: 10, сумм "
                       "платежей РПО: 9, переводов: 4\n")))
        << count.out;
    EXPECT_EQ(archivehost::EveryRow(login.File, true), deleted);

    const auto restore = Run({QStringLiteral("--restore"), archive, QStringLiteral("--yes")});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_TRUE(restore.out.endsWith(Restored)) << restore.out;
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);

    // Nothing was deleted in between, so all the archive's IDs are taken. The message names at
    // most five of a kind here and counts the rest: all 4 transfers are listed, the items are 5
    // and 5 more, the sums 5 and 4 more.
    const auto again = Run({QStringLiteral("--restore"), archive, QStringLiteral("--yes")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err,
              QStringLiteral("Ничего не восстановлено: в базе данных уже есть записи с ID "
                             "восстанавливаемых, а поверх них архив не пишется.\nЗаняты ID "
                             "переводов — 4 (ID 1, 3, 4, 5); РПО — 10 (ID 112, 121, 140, 142, "
                             "143 и ещё 5); сумм платежей РПО — 9 (ID 1001, 1002, 1003, 1005, "
                             "1006 и ещё 4).\n"));
    EXPECT_EQ(archivehost::EveryRow(login.File, true), before);
}

INSTANTIATE_TEST_SUITE_P(Reaches, CommandLineRestoreAtReach, testing::ValuesIn(EveryReach),
                         ReachCaseName);

class CommandLineRestoreEmbedded : public CommandLineRestore {
protected:
    void SetUp() override { Create(Reach::Embedded); }
};

TEST_F(CommandLineRestoreEmbedded, AFileThatIsNoArchiveOrNoTerminalToAskAtChangesNothing) {
    const QString missing = dir.filePath(QStringLiteral("missing.fdb"));
    struct Refused {
        QStringList arguments;
        int exitCode;
        QString says;
    };
    // None of the three may write, so they share one database and one comparison after the loop.
    // The second names a real database that is no archive; the third leaves out --yes and ends
    // with 2, not 1.
    for (const Refused& refused :
         {Refused{{QStringLiteral("--restore"), missing, QStringLiteral("--yes")},
                  1,
                  QStringLiteral("Архива %1 нет.\nНичего не восстановлено.\n").arg(missing)},
          Refused{{QStringLiteral("--restore"), login.File, QStringLiteral("--count")},
                  1,
                  QStringLiteral("Файл %1 — не архив удалённых записей этой программы.\n\n")
                      .arg(login.File)},
          Refused{{QStringLiteral("--restore"), archive},
                  2,
                  QStringLiteral("rpo-purge: Без терминала подтвердить восстановление некому: "
                                 "добавьте --yes, чтобы восстанавливать без вопроса.\n")}}) {
        const auto outcome = Run(refused.arguments);
        EXPECT_EQ(outcome.exitCode, refused.exitCode) << refused.arguments.join(u' ');
        // Only the beginning is compared, as more text may follow it.
        EXPECT_TRUE(outcome.err.startsWith(refused.says)) << outcome.err;
    }
    EXPECT_EQ(archivehost::EveryRow(login.File, true), deleted);
}

// Without --yes, at a terminal: the question, and «да» or «нет».
TEST_F(CommandLineRestoreEmbedded, AsksAtATerminal) {
    // «нет» has to come first: it leaves the rows deleted for the second pass, while a restore
    // done first would leave its IDs taken for the next one.
    for (const bool yes : {false, true}) {
        TerminalSession session(program->Executable(), {QStringLiteral("--restore"), archive},
                                program->Environment(Russian), dir.path());
        ASSERT_TRUE(session.WaitFor(QStringLiteral("(да/нет): ").toUtf8()))
            << session.Output().toStdString();
        EXPECT_TRUE(session.Output().contains(
            QStringLiteral("Вернуть в базу данных %1 записи из архива (РПО: 10, сумм платежей "
                           "РПО: 9, переводов: 4)? (да/нет): ")
                .arg(login.File)
                .toUtf8()))
            << session.Output().toStdString();
        session.Type(yes ? "да\n" : "нет\n");
        // Declining is an ordinary end too: both answers give exit code 0.
        EXPECT_EQ(session.Wait(), 0) << session.Output().toStdString();
        EXPECT_EQ(archivehost::EveryRow(login.File, true), yes ? before : deleted);
    }
}

// Another client holds an item of the archive's, inserted and not committed: the restore waits
// for it, and the signal stops it there.
TEST_F(CommandLineRestore, ATerminationSignalStopsTheRestoreAndPutsNothingBack) {
    // The base fixture has no SetUp, so the test creates the host itself.
    Create(Reach::Firebird3Server);
    QProcess holder;
    ASSERT_NO_FATAL_FAILURE(HoldRow(holder, login.File,
                                    QStringLiteral("insert into RPO (ID, DOCDATE, BARCODE) values "
                                                   "(160, '01.06.2013', 'HELD')")));
    QProcess run;
    // The lambda starts the program while the statements are watched, so that the signal is sent
    // only after the restore's statement was seen running.
    const bool running =
        RunningStatementWatch::SeenAfter(login.File, QStringLiteral("execute block "), [&] {
            program->Start(run, {QStringLiteral("--restore"), archive, QStringLiteral("--yes")},
                           program->Environment(Russian));
        });
    ASSERT_TRUE(running) << "the restore never ran";
    run.terminate();
    // Left alone, the restore would end with its lock timeout, in another message and code.
    EXPECT_TRUE(run.waitForFinished(120'000)) << "not stopped";
    // A stop has a code of its own, apart from 1 for a refused restore and 2 for the missing
    // terminal.
    EXPECT_EQ(run.exitCode(), 3);
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardError())
                    .endsWith(QStringLiteral("Восстановление отменено, ничего не "
                                             "восстановлено.\n")));
    // Ended without a commit, the holder leaves no row 160 behind, so the comparison shows only
    // what the restore did.
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(archivehost::EveryRow(login.File, true), deleted);
}

} // namespace
