#pragma once

#include "platform/ibx/LingeringWork.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <ibase.h>
#include <memory>
#include <mutex>
#include <optional>

class FbClient;

// The opening of a connection, on a thread of its own. The client library cannot be
// interrupted while it attaches: a server that accepts and never answers holds the call for
// minutes. The one who waits may give the attempt up instead; the attempt then ends by itself,
// owning all it uses, and closes the connection it may still get; it lingers meanwhile.
class ConnectionAttempt {
public:
    // Starts attaching to `databaseName` with the parameter block `parameters`; throws
    // EIBError when no thread can be started.
    static std::shared_ptr<ConnectionAttempt>
    Start(const FbClient& client, const QByteArray& databaseName, const QByteArray& parameters);

    // Waits for the connection; throws what the library threw, EIBNoAnswer when none came
    // within `bound`, or EIBError "Операция отменена" when it was given up meanwhile.
    // Gives the attempt up unless it ended.
    isc_db_handle Wait(std::chrono::seconds bound);
    // Any thread: the wait ends now, without the connection.
    void GiveUp();

    // The attempts given up that have not yet ended, in this process.
    static int Abandoned() { return abandoned; }

    ConnectionAttempt(const FbClient& client, QByteArray databaseName, QByteArray parameters);
    ConnectionAttempt(const ConnectionAttempt&) = delete;
    ConnectionAttempt& operator=(const ConnectionAttempt&) = delete;

private:
    void Run();
    // Called with the lock held.
    void Abandon();

    const FbClient& client;
    const QByteArray databaseName;
    const QByteArray parameters;
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    bool givenUp = false;
    bool waiting = true;
    isc_db_handle handle = 0;
    std::exception_ptr failure;
    std::optional<LingeringWork::Token> lingering;

    static std::atomic<int> abandoned;
};
