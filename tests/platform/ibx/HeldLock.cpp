/*
 * Takes the lock in a transaction left open, whose rollback falls to a thread woken by release or
 * the bound.
 */
#include "tests/platform/ibx/HeldLock.h"

#include <chrono>
#include <utility>

HeldLock::HeldLock(const QString& databaseName, const QString& lockingStatement,
                   const QString& user, const QString& password) {
    holder.Open(databaseName, user, password);
    holder.Execute(lockingStatement);
    releaser = std::thread([this, release = done.get_future()] {
        if (release.wait_for(std::chrono::seconds(BoundSeconds)) == std::future_status::timeout)
            letGo = true;
        holder.Transaction.Rollback();
    });
}

HeldLock::~HeldLock() {
    Release();
    releaser.join();
}

void HeldLock::Release() {
    // A second set_value would throw, and the destructor releases again after a test has.
    if (!std::exchange(released, true))
        done.set_value();
}
