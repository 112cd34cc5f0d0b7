#pragma once

#include "platform/ibx/TIBDatabase.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// The user's stop of a run on one connection: asked for on the user-interface thread while
// the run goes on in a worker thread. A stop asked for while a statement runs makes that
// statement fail at once with the engine's "operation was cancelled"; one asked for between
// two statements stops the run before its next step; one asked for while the connection opens
// gives the opening up. A stop that the engine has not obeyed after AbortAfter, because the
// server or the network no longer answers, closes the connection on this side: the call fails
// at once, and the server rolls the run's transaction back. Once the run's commit has begun it
// can no longer be undone: a stop then is refused, but the commit is given CommitBound to end;
// past it the connection is given up, and nobody can tell whether the commit went through.
// A stop refused so is taken once the commit has ended, for whatever the run does after it.
class RunCancellation {
public:
    static constexpr std::chrono::milliseconds AbortAfter{1500};
    static constexpr std::chrono::milliseconds CommitBound{10'000};

    explicit RunCancellation(std::chrono::milliseconds commitBound = CommitBound)
        : commitBound(commitBound) {}
    // Ends the watch of a commit, should one still run.
    ~RunCancellation();
    RunCancellation(const RunCancellation&) = delete;
    RunCancellation& operator=(const RunCancellation&) = delete;

    // Any thread. Whether the run is to stop: false while its commit runs. Asking again
    // reaches a statement that had not yet begun in the engine when first asked.
    bool Request();
    // Whether a stop was asked for and accepted.
    bool Requested() const;

    // Worker: the run's connection is about to open, or is open; from now on a request
    // reaches it.
    void Attach(TIBDatabase& database);
    // Worker: the run leaves its connection, to roll back and close it or after closing it.
    // No request reaches the engine any more, and one that came as a statement ended is
    // dropped there, so that it cannot fail the rollback.
    void Detach() noexcept;
    // Worker, before each step: throws once a stop has been accepted.
    void Check() const;
    // Worker: the commit begins. Throws when a stop came before; refuses every later one.
    void BeginCommit();
    // Worker: the commit has succeeded. The run's work is done whatever follows; a stop from
    // now on closes the connection at once, since nothing is left to roll back.
    void EndCommit();
    bool Committed() const;
    // Whether a stop during the commit gave the connection up, the commit unanswered.
    bool GaveUpTheCommit() const;

private:
    void CheckLocked() const;
    void StopEngine(std::chrono::steady_clock::time_point now);
    void WatchTheCommit();

    const std::chrono::milliseconds commitBound;
    mutable std::mutex mutex;
    std::condition_variable commitEnded;
    TIBDatabase* database = nullptr;
    std::optional<std::chrono::steady_clock::time_point> firstRequest;
    bool committing = false;
    bool committed = false;
    bool stopDuringCommit = false;
    bool gaveUp = false;
    std::thread commitWatch;
};
