#pragma once

#include "tests/platform/ibx/IbxConnection.h"

#include <QString>
#include <atomic>
#include <future>
#include <thread>

// A second connection that holds a row lock until Release(), or else lets go after a bound,
// so that a wait that is not ended as it should be fails the test instead of hanging it. The
// bound is far beyond any wait the tests mean, lock time-outs included, however slow the
// machine: what ends before it has been ended by something else than the lock going.
class HeldLock {
public:
    HeldLock(const QString& databaseName, const QString& lockingStatement,
             const QString& user = QStringLiteral("SYSDBA"), const QString& password = QString());
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();

    // Rolls the holder back now, from a thread of its own; once only.
    void Release();
    // Whether it let go after the bound, nobody having released it.
    bool LetGoByItself() const { return letGo; }

    static constexpr int BoundSeconds = 60;

private:
    IbxConnection holder;
    std::promise<void> done;
    bool released = false;
    std::atomic<bool> letGo{false};
    std::thread releaser;
};
