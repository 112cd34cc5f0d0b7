#include "console/CommandLinePurge.h"

#include "console/ConsoleRun.h"
#include "console/ConsoleSettings.h"
#include "console/EUsage.h"
#include "console/TerminalQuestion.h"
#include "platform/core/Clock.h"
#include "purge/DeletionReport.h"
#include "purge/ECountsChanged.h"
#include "purge/EDeletionInDoubt.h"
#include "purge/ErrorAdvice.h"
#include "purge/OlderThanRange.h"
#include "purge/PurgeLock.h"
#include "purge/PurgeStatements.h"
#include "purge/PurgeTexts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QScopeGuard>
#include <algorithm>
#include <unistd.h>

namespace {

const QString CountStoppedText = QStringLiteral("Подсчёт остановлен.");
const QString NothingDeletedText = QStringLiteral("Ничего не удалено.");

QString RangeText(const QDate& first, const QDate& last) {
    return QStringLiteral("Период: с %1 по %2").arg(DateText(first), DateText(last));
}

QString DeletedText(const RangePurge::Counts& deleted) {
    return QStringLiteral("Удалено РПО: %1, переводов: %2")
        .arg(deleted.Items)
        .arg(deleted.Transfers);
}

QString CountsOf(const RangePurge::Counts& counts) {
    return CountsText(counts.Items, counts.Transfers);
}

// From a terminal the range is counted again as it was deleted.
QString InDoubtAdvice(const QDate& first, const QDate& last) {
    return QStringLiteral("Узнайте, что осталось (rpo-purge --count --from %1 --to %2), и "
                          "повторите удаление, если записи на месте.")
        .arg(DateText(first), DateText(last));
}

} // namespace

CommandLinePurge::CommandLinePurge(PurgeOrder order, ConsoleOutput& output,
                                   std::function<void()> engineStarted)
    : order(std::move(order)), output(output), engineStarted(std::move(engineStarted)) {
    RangePurge::Prepare(database, transaction, query);
}

CommandLinePurge::~CommandLinePurge() = default;

// EUsage derives from Exception, so its handler must stay above the broader one. StoppedRun does
// not derive from Exception, which lets it pass through the handlers in Delete and end here.
ExitStatus CommandLinePurge::Run() {
    try {
        return RunOrder();
    } catch (const StoppedRun&) {
        return Stopped();
    } catch (const EUsage& error) {
        output.Message(PurgeArguments::Refusal(error));
        return ExitStatus::WrongUsage;
    } catch (const Exception& error) {
        output.Message(AdvisedMessage(error));
        return ExitStatusOf(error);
    }
}

// The flag covers a request that arrives between steps, when both pointers are null: the next
// ThrowIfStopped finds it. The pointers refer to locals of RunStep and Confirmed and are set only
// while those run.
void CommandLinePurge::Stop() {
    stopRequested = true;
    if (running)
        running->Stop();
    if (asking)
        asking->Stop();
}

// A deletion holds the lock from before its counts, so that a second run is refused before
// it has counted or asked anything. Each order works on one connection, as the window does.
ExitStatus CommandLinePurge::RunOrder() {
    if (order.Action == PurgeAction::Delete && !order.Yes && isatty(STDIN_FILENO) != 1)
        throw EUsage(QStringLiteral("Без терминала подтвердить удаление некому: добавьте --yes, "
                                    "чтобы удалять без вопроса."));
    const tsys settings = ReadConsoleSettings(order.SettingsFile, output);
    const DatabaseLogin login{settings.File, settings.Login, settings.Pass};
    purge.emplace(database, transaction, query, login);
    std::optional<PurgeLock> lock;
    if (order.Action == PurgeAction::Delete)
        lock.emplace(login.File);
    const std::optional<Range> range = ResolveRange();
    if (!range)
        return NothingOlder(LastDayMonthsBefore(Clock::Today(), *order.OlderThanMonths));
    // The archive the order names, else one in the folder the settings name.
    if (!order.ArchiveFile.isEmpty())
        purge->ArchiveInto(order.ArchiveFile);
    else if (!settings.Archive.isEmpty())
        purge->ArchiveInto(DeletionArchive::PathInFolder(
            settings.Archive, QDateTime::currentDateTime(), range->First, range->Last));
    if (order.Action == PurgeAction::Count) {
        output.Result(CountsOf(Count(*range)));
        return ExitStatus::Done;
    }
    return Delete(*range);
}

// The range the order names; an age's is found on the connection the order then works on.
std::optional<CommandLinePurge::Range> CommandLinePurge::ResolveRange() {
    if (!order.OlderThanMonths)
        return Range{order.First, order.Last};
    const QDate last = LastDayMonthsBefore(Clock::Today(), *order.OlderThanMonths);
    std::optional<QDate> earliest;
    RangePurge::PartialCounts opening;
    RunStep(QString(), [&](RunCancellation& cancellation, WorkProgress& progress) {
        earliest = purge->EarliestRecordDate(cancellation, progress, opening);
    });
    ThrowIfNotOpened(opening);
    if (!earliest || *earliest > last)
        return std::nullopt;
    output.Result(RangeText(*earliest, last));
    return Range{*earliest, last};
}

// A connection that did not open fails with the engine's codes, which the exit code tells.
void CommandLinePurge::ThrowIfNotOpened(const RangePurge::PartialCounts& counted) {
    if (counted.OpenFailure)
        std::rethrow_exception(counted.OpenFailure);
}

RangePurge::Counts CommandLinePurge::Count(const Range& range) {
    RangePurge::PartialCounts counted;
    RunStep(QString(), [&](RunCancellation& cancellation, WorkProgress& progress) {
        purge->CountSelectedRecords(range.First, range.Last, cancellation, progress, counted);
    });
    ThrowIfNotOpened(counted);
    return {counted.Items.value_or(0), counted.Transfers.value_or(0)};
}

// The counts the question names, in the transaction that then deletes.
RangePurge::Counts CommandLinePurge::CountForDeletion(const Range& range) {
    RangePurge::PartialCounts counted;
    RunStep(QString(), [&](RunCancellation& cancellation, WorkProgress& progress) {
        purge->CountForDeletion(range.First, range.Last, cancellation, progress, counted);
    });
    ThrowIfNotOpened(counted);
    return {counted.Items.value_or(0), counted.Transfers.value_or(0)};
}

// What the question names is what goes: a deletion whose snapshot holds more asks again with the
// new counts; with --yes, which agreed beforehand to whatever the range holds, it goes on.
// Whatever fails before the commit has ended rolls the deletion back whole, which is said.
ExitStatus CommandLinePurge::Delete(const Range& range) {
    RangePurge::Counts named = CountForDeletion(range);
    for (;;) {
        if (!order.Yes) {
            purge->LetOthersOpenTheFile();
            if (!Confirmed(range, named)) {
                output.Message(NothingDeletedText);
                return ExitStatus::Done;
            }
        }
        RangePurge::Deletion deletion;
        try {
            RunStep(CommitRefusalText(),
                    [&](RunCancellation& cancellation, WorkProgress& progress) {
                        deletion = purge->DeleteSelectedRecords(range.First, range.Last, named,
                                                                cancellation, progress);
                    });
        } catch (const ECountsChanged& changed) {
            output.Message(changed.Message);
            named = changed.Counts;
            continue;
        } catch (const EDeletionInDoubt& doubt) {
            // Whether the commit went through nobody can tell: the message says so, and how to
            // find out from here.
            output.Message(EDeletionInDoubt::Heading(doubt.GivenUp) + QLatin1Char('\n') +
                           InDoubtAdvice(range.First, range.Last) + QStringLiteral("\n\n") +
                           doubt.Failure);
            return ExitStatus::InDoubt;
        } catch (const Exception& error) {
            output.Message(AdvisedMessage(error) + QLatin1Char('\n') + NothingDeletedText);
            return ExitStatusOf(error);
        }
        return Deleted(deletion, named);
    }
}

// The deletion has committed: it is told as done first, whatever could not be read after it.
ExitStatus CommandLinePurge::Deleted(const RangePurge::Deletion& deletion,
                                     RangePurge::Counts before) {
    // A server before Firebird 2.5, whose deletes count nothing: what the counts lost,
    // transfers that only the deleted items referred to not included.
    const std::optional<RangePurge::Counts>& remaining = deletion.Remaining;
    if (deletion.Deleted)
        output.Result(DeletedText(*deletion.Deleted));
    else if (remaining)
        output.Result(DeletedText({std::max(0, before.Items - remaining->Items),
                                   std::max(0, before.Transfers - remaining->Transfers)}));
    else
        output.Result(QStringLiteral("Удаление выполнено"));
    for (const QString& note : DeletionReport(deletion, remaining).Notes())
        output.Message(note);
    if (remaining)
        output.Result(CountsOf(*remaining));
    return ExitStatus::Done;
}

// The question is registered in `asking` before pending events are processed, so a request waiting
// in the queue ends the run before anything is asked. The guard is declared after the question and
// therefore clears the pointer before the question is destroyed.
bool CommandLinePurge::Confirmed(const Range& range, RangePurge::Counts before) {
    TerminalQuestion question(output);
    asking = &question;
    const auto leave = qScopeGuard([this] { asking = nullptr; });
    ThrowIfStopped();
    const TerminalQuestion::Answer answer =
        question.Ask(ConfirmationText(before.Items, before.Transfers, range.First, range.Last));
    if (answer == TerminalQuestion::Answer::Stopped) {
        // Off the line the question stands on.
        output.Message(QString());
        throw StoppedRun();
    }
    return answer == TerminalQuestion::Answer::Yes;
}

// After the period come the same lines as for a real range, deleted counts first for a deletion,
// so a script finds the results in the usual order.
ExitStatus CommandLinePurge::NothingOlder(const QDate& last) {
    output.Result(QStringLiteral("Период: по %1 — записей нет").arg(DateText(last)));
    const RangePurge::Counts none;
    if (order.Action == PurgeAction::Delete)
        output.Result(DeletedText(none));
    output.Result(CountsOf(none));
    return ExitStatus::Done;
}

// Makes the run reachable for Stop while it executes; the guard clears the pointer before `run` is
// destroyed, on a throw too. Exceptions from the work pass through to the caller.
void CommandLinePurge::RunStep(const QString& refusal,
                               const std::function<void(RunCancellation&, WorkProgress&)>& work) {
    ThrowIfStopped();
    ConsoleRun run(output, database, refusal);
    running = &run;
    const auto leave = qScopeGuard([this] {
        running = nullptr;
        // Called after the first step only, even if that step failed. It runs in the guard's
        // destructor, so the callback must not throw.
        if (!std::exchange(engineClaimed, true) && engineStarted)
            engineStarted();
    });
    if (!run.Execute(work))
        throw StoppedRun();
}

// A request that came while nothing ran waits in the event queue.
void CommandLinePurge::ThrowIfStopped() {
    QCoreApplication::processEvents();
    if (stopRequested)
        throw StoppedRun();
}

ExitStatus CommandLinePurge::Stopped() {
    output.Message(order.Action == PurgeAction::Delete ? CancelledText() : CountStoppedText);
    return ExitStatus::Stopped;
}
