/*
 * Runs a purge or a restore under a Qt Core application object and turns its outcome into an exit
 * code. The options become an order, whose action picks the class that does the work, and a
 * termination request is passed to that work as a call to Stop.
 */
#include "app/CommandLineProgram.h"

#include "app/TerminationRequest.h"
#include "console/CommandLinePurge.h"
#include "console/CommandLineRestore.h"
#include "console/ConsoleOutput.h"
#include "console/EUsage.h"
#include "console/PurgeArguments.h"
#include "purge/ErrorAdvice.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// The count and the deletion, or the restore of an archive.
template <class Work> int RunWork(const PurgeOrder& order, ConsoleOutput& output) {
    // Declared first because the request handler and the work refer to each other; while it is
    // null, a request does nothing.
    Work* work = nullptr;
    TerminationRequest termination([&work] {
        if (work)
            work->Stop();
    });
    // No event loop runs yet, so this only loads the library and registers the shutdown callback;
    // the later call from the work also restores the signal handlers.
    termination.ClaimFromEngine();
    Work run(order, output, [&termination] { termination.ClaimFromEngine(); });
    work = &run;
    return static_cast<int>(run.Run());
}

int RunPurge(const PurgeOrder& order, ConsoleOutput& output) {
    if (order.Action == PurgeAction::Restore || order.Action == PurgeAction::RestoreCount)
        return RunWork<CommandLineRestore>(order, output);
    return RunWork<CommandLinePurge>(order, output);
}

} // namespace

int RunCommandLine(int argc, char** argv, const QStringList& purge) {
    const QCoreApplication core(argc, argv);
    ConsoleOutput output(stdout, stderr);
    try {
        return RunPurge(PurgeArguments::Parse(purge), output);
    } catch (const EUsage& error) {
        output.Message(PurgeArguments::Refusal(error));
        return static_cast<int>(ExitStatus::WrongUsage);
    } catch (const Exception& error) {
        // The client library could not be loaded.
        output.Message(AdvisedMessage(error));
        return static_cast<int>(ExitStatus::Failed);
    }
}
