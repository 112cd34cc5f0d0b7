/*
 * Runs database work beside the main thread's event loop, where one timer redraws the progress and
 * another repeats an accepted stop. Stop reaches the work through two pointers that Execute sets
 * for its duration and clears afterwards; outside it, Stop does nothing.
 */
#include "console/ConsoleRun.h"

#include "console/TerminalProgress.h"
#include "platform/core/Exception.h"
#include "platform/core/WorkBesideEventLoop.h"
#include "purge/ConnectDatabase.h"

#include <QScopeGuard>

ConsoleRun::ConsoleRun(ConsoleOutput& output, TIBDatabase& database, QString refusal)
    : output(output), database(database), refusal(std::move(refusal)) {
    stopRepeat.setInterval(StopRepeatMs);
    connect(&stopRepeat, &QTimer::timeout, this, [this] {
        if (cancellation)
            cancellation->Request();
    });
}

bool ConsoleRun::Execute(const TWork& work) {
    RunCancellation running;
    TerminalProgress progress(output);
    QTimer showing;
    showing.setInterval(ShowEveryMs);
    connect(&showing, &QTimer::timeout, this, [&progress] { progress.Show(); });
    showing.start();
    cancellation = &running;
    shown = &progress;
    const std::exception_ptr failure = RunBesideEventLoop([&] {
        running.Attach(database);
        const auto leave = qScopeGuard([&running] { running.Detach(); });
        NamingTheDatabase(database, [&] { work(running, progress); });
    });
    cancellation = nullptr;
    shown = nullptr;
    stopRepeat.stop();
    progress.End();
    // A request that the commit outran does not count: the work is done and Execute returns true.
    // After a real stop the failure is dropped, as the caller learns of the stop from the result.
    const bool stopped = running.Requested() && !running.Committed();
    if (failure && !stopped)
        std::rethrow_exception(failure);
    return !stopped;
}

void ConsoleRun::Stop() {
    if (!cancellation || stopAsked)
        return;
    stopAsked = true;
    const bool accepted = cancellation->Request();
    output.Message(accepted ? QStringLiteral("Отменяется…") : refusal);
    // A refused stop starts no repetition.
    if (accepted) {
        shown->StopAccepted();
        stopRepeat.start();
    }
}
