/*
 * Carries out a restore order: opens the archive, tells what it holds and, unless only a count was
 * asked for, reads the settings, takes the lock of the database, asks for consent and puts the
 * rows back through a ConsoleRun. The steps throw where they cannot go on, and Run turns what was
 * thrown into a message and an exit status. A stop arrives on the main thread, sets stopRequested
 * and is handed to the question or the run that stands at that moment; between the steps
 * ThrowIfStopped looks at the flag.
 */
#include "console/CommandLineRestore.h"

#include "console/ConsoleRun.h"
#include "console/ConsoleSettings.h"
#include "console/EUsage.h"
#include "console/TerminalQuestion.h"
#include "platform/ibx/EIBError.h"
#include "purge/ArchiveReader.h"
#include "purge/ArchiveRestore.h"
#include "purge/ERestoreCollision.h"
#include "purge/ErrorAdvice.h"
#include "purge/PurgeLock.h"
#include "purge/PurgeStatements.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <algorithm>
#include <ibase.h>
#include <unistd.h>

namespace {

const QString NothingRestoredText = QStringLiteral("Ничего не восстановлено.");
const QString StoppedText = QStringLiteral("Восстановление отменено, ничего не восстановлено.");
const QString CommitRefusalText =
    QStringLiteral("Восстановление завершается, отменить его уже нельзя.");

QString RowsText(const ArchiveRestore::Rows& rows) {
    return QStringLiteral("РПО: %1, сумм платежей РПО: %2, переводов: %3")
        .arg(rows.Items)
        .arg(rows.PaySums)
        .arg(rows.Transfers);
}

// An archived row that names a row the host no longer has: what the deletion's advice says of
// such a key would mislead here.
QString FailureText(const Exception& error) {
    // A collision's own message goes out as it is, with neither advice nor the closing line added.
    if (dynamic_cast<const ERestoreCollision*>(&error))
        return error.Message;
    const auto* failure = dynamic_cast<const EIBError*>(&error);
    // The foreign key code may stand anywhere among the error's codes, so the whole list is
    // searched.
    if (failure && std::find(failure->ErrorCodes.begin(), failure->ErrorCodes.end(),
                             isc_foreign_key) != failure->ErrorCodes.end())
        return QStringLiteral("Записи архива ссылаются на записи, которых в базе данных больше "
                              "нет.\nТак их не восстановить; обратитесь к администратору базы "
                              "данных.\n\n") +
               error.Message + QLatin1Char('\n') + NothingRestoredText;
    return AdvisedMessage(error) + QLatin1Char('\n') + NothingRestoredText;
}

} // namespace

CommandLineRestore::CommandLineRestore(PurgeOrder order, ConsoleOutput& output,
                                       std::function<void()> engineStarted)
    : order(std::move(order)), output(output), engineStarted(std::move(engineStarted)) {}

CommandLineRestore::~CommandLineRestore() = default;

// StoppedRun is not an Exception and needs a handler of its own. EUsage is one, so it has to be
// caught before Exception, or a wrong call would get the text of a failed restore.
ExitStatus CommandLineRestore::Run() {
    try {
        return RunOrder();
    } catch (const StoppedRun&) {
        output.Message(StoppedText);
        return ExitStatus::Stopped;
    } catch (const EUsage& error) {
        output.Message(PurgeArguments::Refusal(error));
        return ExitStatus::WrongUsage;
    } catch (const Exception& error) {
        output.Message(FailureText(error));
        return ExitStatusOf(error);
    }
}

void CommandLineRestore::Stop() {
    // The flag outlasts the question and the run: a stop that finds neither is noticed at the next
    // ThrowIfStopped.
    stopRequested = true;
    if (running)
        running->Stop();
    if (asking)
        asking->Stop();
}

// The lock of the database is held from before anything is asked, as a deletion holds it.
ExitStatus CommandLineRestore::RunOrder() {
    // Refused before the archive is opened. RestoreCount passes without a terminal, since it asks
    // nothing.
    if (order.Action == PurgeAction::Restore && !order.Yes && isatty(STDIN_FILENO) != 1)
        throw EUsage(QStringLiteral("Без терминала подтвердить восстановление некому: добавьте "
                                    "--yes, чтобы восстанавливать без вопроса."));
    ThrowIfStopped();
    ArchiveReader archive(order.ArchiveFile);
    // The archive is itself a Firebird database, so opening it has already started the engine.
    EngineStarted();
    TellArchive(archive);
    // A count ends here, before the settings are read or the lock is taken, so it depends on
    // neither.
    if (order.Action == PurgeAction::RestoreCount) {
        output.Result(QStringLiteral("Будет восстановлено ") +
                      RowsText(ArchiveRestore::Held(archive)));
        return ExitStatus::Done;
    }
    const tsys settings = ReadConsoleSettings(order.SettingsFile, output);
    const DatabaseLogin login{settings.File, settings.Login, settings.Pass};
    // A local, so it is released on every way out, after the question and the restore.
    const PurgeLock lock(login.File);
    // Another database is told of, not refused. The names are compared as text, so one database
    // written in two ways brings the message too.
    if (archive.Record().Database != login.File)
        output.Message(QStringLiteral("Архив сделан при удалении из базы данных %1, а записи "
                                      "возвращаются в базу данных %2.")
                           .arg(archive.Record().Database, login.File));
    // A "no" is a run carried out as asked, so it ends with Done and not with Stopped.
    if (!order.Yes && !Confirmed(archive, login)) {
        output.Message(NothingRestoredText);
        return ExitStatus::Done;
    }
    return Restore(archive, login);
}

void CommandLineRestore::TellArchive(const ArchiveReader& archive) {
    const DeletionRecord& record = archive.Record();
    output.Result(QStringLiteral("Архив: %1").arg(archive.Path()));
    output.Result(QStringLiteral("Удаление %1: база данных %2, пользователь %3 (учётная запись "
                                 "%4), период с %5 по %6")
                      .arg(record.When.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                           record.Database, record.Login, archive.Account(), DateText(record.First),
                           DateText(record.Last)));
}

bool CommandLineRestore::Confirmed(const ArchiveReader& archive, const DatabaseLogin& login) {
    TerminalQuestion question(output);
    // Set before ThrowIfStopped handles the waiting events, so that no stop falls between the two.
    // The guard is declared after the question and therefore clears the pointer before the
    // question is destroyed.
    asking = &question;
    const auto leave = qScopeGuard([this] { asking = nullptr; });
    ThrowIfStopped();
    const TerminalQuestion::Answer answer =
        question.Ask(QStringLiteral("Вернуть в базу данных %1 записи из архива (%2)?")
                         .arg(login.File, RowsText(ArchiveRestore::Held(archive))));
    if (answer == TerminalQuestion::Answer::Stopped) {
        // Off the line the question stands on.
        output.Message(QString());
        throw StoppedRun();
    }
    return answer == TerminalQuestion::Answer::Yes;
}

ExitStatus CommandLineRestore::Restore(ArchiveReader& archive, const DatabaseLogin& login) {
    ThrowIfStopped();
    ArchiveRestore::Rows restored;
    {
        // The guard below is destroyed before the run, also when an exception leaves the block, so
        // Stop never meets a pointer to a run that is gone.
        ConsoleRun run(output, database, CommitRefusalText);
        running = &run;
        const auto leave = qScopeGuard([this] {
            running = nullptr;
            EngineStarted();
        });
        // The lambda runs on the work's thread; `restored` is read here only after Execute has
        // returned.
        const bool done = run.Execute([&](RunCancellation& cancellation, WorkProgress& progress) {
            restored = ArchiveRestore(database, transaction, query, login)
                           .Restore(archive, cancellation, progress);
        });
        if (!done)
            throw StoppedRun();
    }
    output.Result(QStringLiteral("Восстановлено ") + RowsText(restored));
    return ExitStatus::Done;
}

// A request that came while nothing ran waits in the event queue.
void CommandLineRestore::ThrowIfStopped() {
    // Handling the queue lets a waiting request call Stop, which sets the flag tested next.
    QCoreApplication::processEvents();
    if (stopRequested)
        throw StoppedRun();
}

void CommandLineRestore::EngineStarted() {
    // The claim is marked before the callback runs, so later calls do nothing; an empty callback
    // is allowed.
    if (!std::exchange(engineClaimed, true) && engineStarted)
        engineStarted();
}
