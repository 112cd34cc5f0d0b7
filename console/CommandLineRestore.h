#pragma once

#include "console/ConsoleOutput.h"
#include "console/ExitStatus.h"
#include "console/PurgeArguments.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/DatabaseLogin.h"

#include <functional>

class ArchiveReader;
class ConsoleRun;
class TerminalQuestion;

// The restore of a deletion's archive from the command line, without a display: what the
// archive holds (--count), or its rows put back into the database of the window's settings (or
// of the file named), after a question unless --yes; the results on standard output, the rest
// on standard error, failures with their advice first. A termination request stops it, and
// nothing is put back.
class CommandLineRestore {
public:
    // `engineStarted` runs once the first connection has been opened: the engine may have
    // taken the termination signals for itself then.
    CommandLineRestore(PurgeOrder order, ConsoleOutput& output,
                       std::function<void()> engineStarted = {});
    ~CommandLineRestore();
    CommandLineRestore(const CommandLineRestore&) = delete;
    CommandLineRestore& operator=(const CommandLineRestore&) = delete;

    ExitStatus Run();
    // Main thread, from its event loop: a termination request.
    void Stop();

private:
    // Thrown where a stop ends the run.
    struct StoppedRun {};

    ExitStatus RunOrder();
    void TellArchive(const ArchiveReader& archive);
    bool Confirmed(const ArchiveReader& archive, const DatabaseLogin& login);
    ExitStatus Restore(ArchiveReader& archive, const DatabaseLogin& login);
    void ThrowIfStopped();
    void EngineStarted();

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
};
