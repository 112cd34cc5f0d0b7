#pragma once

#include "console/ConsoleOutput.h"
#include "console/ExitStatus.h"
#include "console/PurgeArguments.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/DatabaseLogin.h"
#include "purge/RangePurge.h"
#include "settings/tsys.h"

#include <functional>
#include <optional>

class ConsoleRun;
class TerminalQuestion;

// A count or a deletion from the command line, without a display: the window's settings (or the
// file named), its counts and its deletion, through the same purge; the results on standard
// output, the rest on standard error, failures with their advice first. Nothing is saved. A
// termination request stops it as closing the window stops the window's work.
class CommandLinePurge {
public:
    // `engineStarted` runs once the first connection has been opened: the engine may have
    // taken the termination signals for itself then.
    CommandLinePurge(PurgeOrder order, ConsoleOutput& output,
                     std::function<void()> engineStarted = {});
    ~CommandLinePurge();
    CommandLinePurge(const CommandLinePurge&) = delete;
    CommandLinePurge& operator=(const CommandLinePurge&) = delete;

    ExitStatus Run();
    // Main thread, from its event loop: a termination request.
    void Stop();

private:
    struct Range {
        QDate First;
        QDate Last;
    };
    // Thrown where a stop ends the run.
    struct StoppedRun {};

    ExitStatus RunOrder();
    // The range the order names; none when an age goes back before every record.
    std::optional<Range> ResolveRange();
    static void ThrowIfNotOpened(const RangePurge::PartialCounts& counted);
    RangePurge::Counts Count(const Range& range);
    RangePurge::Counts CountForDeletion(const Range& range);
    ExitStatus Delete(const Range& range);
    ExitStatus Deleted(const RangePurge::Deletion& deletion, RangePurge::Counts before);
    // Whether the person at the terminal agrees; throws StoppedRun.
    bool Confirmed(const Range& range, RangePurge::Counts before);
    ExitStatus NothingOlder(const QDate& last);
    // Runs a piece of the database work; throws StoppedRun when it was stopped, or when a stop
    // came before it began.
    void RunStep(const QString& refusal,
                 const std::function<void(RunCancellation&, WorkProgress&)>& work);
    void ThrowIfStopped();
    ExitStatus Stopped();

    const PurgeOrder order;
    ConsoleOutput& output;
    std::function<void()> engineStarted;
    bool engineClaimed = false;
    bool stopRequested = false;
    ConsoleRun* running = nullptr;
    TerminalQuestion* asking = nullptr;
    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
    // The order's work on those components, once the settings are read.
    std::optional<RangePurge> purge;
};
