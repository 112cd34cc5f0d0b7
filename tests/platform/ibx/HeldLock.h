#pragma once

#include "tests/platform/ibx/IbxConnection.h"

#include <QString>
#include <future>
#include <thread>

// A second connection that holds a row lock, and lets go after a bound, so that a wait that
// is not ended as it should be fails the test instead of hanging it.
class HeldLock {
public:
    HeldLock(const QString& databaseName, const QString& lockingStatement,
             const QString& user = QStringLiteral("SYSDBA"), const QString& password = QString());
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();

    static constexpr int BoundSeconds = 8;

private:
    IbxConnection holder;
    std::promise<void> done;
    std::thread releaser;
};
