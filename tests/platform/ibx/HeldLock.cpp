#include "tests/platform/ibx/HeldLock.h"

#include <chrono>

HeldLock::HeldLock(const QString& databaseName, const QString& lockingStatement,
                   const QString& user, const QString& password) {
    holder.Open(databaseName, user, password);
    holder.Execute(lockingStatement);
    releaser = std::thread([this, released = done.get_future()] {
        if (released.wait_for(std::chrono::seconds(BoundSeconds)) == std::future_status::timeout)
            holder.Transaction.Rollback();
    });
}

HeldLock::~HeldLock() {
    done.set_value();
    releaser.join();
}
