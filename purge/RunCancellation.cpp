#include "purge/RunCancellation.h"

#include "platform/core/Exception.h"

#include <utility>

bool RunCancellation::Request() {
    const std::scoped_lock lock(mutex);
    if (committing)
        return false;
    requested = true;
    // Under the lock: the worker cannot leave the connection, let alone close it, meanwhile.
    if (database) {
        try {
            database->CancelOperation();
        } catch (const Exception&) {
            // The stop still holds: the run checks for it before its next step.
        }
    }
    return true;
}

bool RunCancellation::Requested() const {
    const std::scoped_lock lock(mutex);
    return requested;
}

void RunCancellation::Attach(TIBDatabase& attached) {
    const std::scoped_lock lock(mutex);
    database = &attached;
}

void RunCancellation::Detach() noexcept {
    const std::scoped_lock lock(mutex);
    TIBDatabase* const leaving = std::exchange(database, nullptr);
    if (!leaving || !requested)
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

void RunCancellation::CheckLocked() const {
    if (requested)
        throw Exception(QStringLiteral("Операция отменена"));
}
