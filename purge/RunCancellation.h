#pragma once

#include "platform/ibx/TIBDatabase.h"

#include <mutex>

// The user's stop of a run on one connection: asked for on the user-interface thread while
// the run goes on in a worker thread. A stop asked for while a statement runs makes that
// statement fail at once with the engine's "operation was cancelled"; one asked for between
// two statements, or while the connection opens, stops the run before its next step. Once
// the run's commit has begun nothing stops it: the request is refused.
class RunCancellation {
public:
    RunCancellation() = default;
    RunCancellation(const RunCancellation&) = delete;
    RunCancellation& operator=(const RunCancellation&) = delete;

    // Any thread. Whether the run is to stop: false once its commit has begun. Asking again
    // reaches a statement that had not yet begun in the engine when first asked.
    bool Request();
    // Whether a stop was asked for and accepted.
    bool Requested() const;

    // Worker: the run's connection is open; from now on a request reaches its statements.
    void Attach(TIBDatabase& database);
    // Worker: the run leaves its connection, to roll back and close it or after closing it.
    // No request reaches the engine any more, and one that came as a statement ended is
    // dropped there, so that it cannot fail the rollback.
    void Detach() noexcept;
    // Worker, before each step: throws once a stop has been accepted.
    void Check() const;
    // Worker: the commit begins. Throws when a stop came before; refuses every later one.
    void BeginCommit();

private:
    void CheckLocked() const;

    mutable std::mutex mutex;
    TIBDatabase* database = nullptr;
    bool requested = false;
    bool committing = false;
};
