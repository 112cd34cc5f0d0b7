#include "purge/RunCancellation.h"

#include "platform/core/Exception.h"

#include <utility>

RunCancellation::~RunCancellation() {
    {
        const std::scoped_lock lock(mutex);
        committing = false;
        database = nullptr;
    }
    commitEnded.notify_all();
    if (commitWatch.joinable())
        commitWatch.join();
}

bool RunCancellation::Request() {
    const std::scoped_lock lock(mutex);
    if (committing) {
        if (!std::exchange(stopDuringCommit, true))
            commitWatch = std::thread([this] { WatchTheCommit(); });
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!firstRequest)
        firstRequest = now;
    // Under the lock: the worker cannot leave the connection, let alone close it, meanwhile.
    if (database)
        StopEngine(now);
    return true;
}

void RunCancellation::StopEngine(std::chrono::steady_clock::time_point now) {
    try {
        if (committed || now - *firstRequest >= AbortAfter)
            database->AbortConnection();
        else
            database->CancelOperation();
    } catch (const Exception&) {
        // The stop still holds: the run checks for it before its next step.
    }
}

bool RunCancellation::Requested() const {
    const std::scoped_lock lock(mutex);
    return firstRequest.has_value();
}

void RunCancellation::Attach(TIBDatabase& attached) {
    const std::scoped_lock lock(mutex);
    database = &attached;
}

// A commit that has not answered within the bound is taken for one the server or the network
// will never answer: the connection is closed on this side, which fails the call that waits.
void RunCancellation::WatchTheCommit() {
    std::unique_lock lock(mutex);
    if (commitEnded.wait_for(lock, commitBound, [this] { return !committing; }))
        return;
    gaveUp = true;
    if (!database)
        return;
    try {
        database->AbortConnection();
    } catch (const Exception&) {
        // The connection is lost either way.
    }
}

void RunCancellation::Detach() noexcept {
    const std::unique_lock lock(mutex);
    committing = false;
    commitEnded.notify_all();
    TIBDatabase* const leaving = std::exchange(database, nullptr);
    if (!leaving || !firstRequest)
        return;
    try {
        leaving->DisableCancel();
    } catch (const Exception&) {
        // A connection that cannot take it is lost, and its transaction with it.
    }
}

void RunCancellation::Check() const {
    const std::scoped_lock lock(mutex);
    CheckLocked();
}

void RunCancellation::BeginCommit() {
    const std::scoped_lock lock(mutex);
    CheckLocked();
    committing = true;
}

void RunCancellation::EndCommit() {
    const std::scoped_lock lock(mutex);
    committing = false;
    committed = true;
    commitEnded.notify_all();
    // The stop that came during the commit stops what follows it.
    if (stopDuringCommit && !firstRequest)
        firstRequest = std::chrono::steady_clock::now();
}

bool RunCancellation::GaveUpTheCommit() const {
    const std::scoped_lock lock(mutex);
    return gaveUp;
}

bool RunCancellation::Committed() const {
    const std::scoped_lock lock(mutex);
    return committed;
}

void RunCancellation::CheckLocked() const {
    if (firstRequest)
        throw Exception(QStringLiteral("Операция отменена"));
}
