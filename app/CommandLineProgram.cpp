/*
 * Runs the purge under a Qt Core application object and turns its result, or an exception, into an
 * exit code. RunCommandLine parses the options and passes the order to RunPurge, which ties
 * termination requests to the running purge.
 */
#include "app/CommandLineProgram.h"

#include "app/TerminationRequest.h"
#include "console/CommandLinePurge.h"
#include "console/ConsoleOutput.h"
#include "console/EUsage.h"
#include "console/PurgeArguments.h"
#include "purge/ErrorAdvice.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

int RunPurge(const PurgeOrder& order, ConsoleOutput& output) {
    // The request and the run refer to each other, so the request is built first and reaches the
    // run through this pointer; until it is set, a request does nothing.
    CommandLinePurge* purge = nullptr;
    TerminationRequest termination([&purge] {
        if (purge)
            purge->Stop();
    });
    termination.ClaimFromEngine();
    CommandLinePurge run(order, output, [&termination] { termination.ClaimFromEngine(); });
    purge = &run;
    return static_cast<int>(run.Run());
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
