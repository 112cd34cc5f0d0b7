/*
 * Attaches to a database on a detached thread while the caller waits for a limited time. Run makes
 * the blocking call; Wait takes its handle or exception, or abandons the attempt. The mutex guards
 * the flags that settle who owns the connection: Run hands it over while waiting is true, and
 * otherwise closes it itself.
 */
#include "platform/ibx/ConnectionAttempt.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/EIBNoAnswer.h"
#include "platform/ibx/FbClient.h"

#include <system_error>
#include <thread>
#include <utility>

std::atomic<int> ConnectionAttempt::abandoned{0};

ConnectionAttempt::ConnectionAttempt(const FbClient& client, QByteArray databaseName,
                                     QByteArray parameters)
    : client(client), databaseName(std::move(databaseName)), parameters(std::move(parameters)) {}

std::shared_ptr<ConnectionAttempt> ConnectionAttempt::Start(const FbClient& client,
                                                            const QByteArray& databaseName,
                                                            const QByteArray& parameters) {
    auto attempt = std::make_shared<ConnectionAttempt>(client, databaseName, parameters);
    try {
        // The captured pointer keeps the attempt alive until Run returns, even if the caller drops
        // its own. The client is held by reference only and must outlive the thread.
        std::thread([attempt] { attempt->Run(); }).detach();
    } catch (const std::system_error& error) {
        throw EIBError(QStringLiteral("Не удалось начать подключение: %1")
                           .arg(QString::fromLocal8Bit(error.what())));
    }
    return attempt;
}

void ConnectionAttempt::Run() {
    isc_db_handle attached = 0;
    std::exception_ptr thrown;
    try {
        attached = client.Attach(databaseName, parameters);
    } catch (...) {
        // An exception that left the thread's function would end the process, so Wait rethrows it
        // instead.
        thrown = std::current_exception();
    }
    std::unique_lock lock(mutex);
    ended = true;
    if (waiting) {
        handle = attached;
        failure = thrown;
        changed.notify_all();
        return;
    }
    // Released first, so that a slow Detach does not hold up GiveUp.
    lock.unlock();
    // Nobody takes it any more.
    if (attached != 0) {
        try {
            client.Detach(attached);
        } catch (const Exception&) {
            // A connection that cannot be closed is the server's to drop.
        }
    }
    --abandoned;
    lingering.reset();
}

isc_db_handle ConnectionAttempt::Wait(std::chrono::seconds bound) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, bound, [this] { return ended || givenUp; });
    // Tested before givenUp: a connection that arrived just as the attempt was given up is still
    // delivered.
    if (ended) {
        waiting = false;
        if (failure)
            std::rethrow_exception(failure);
        return handle;
    }
    Abandon();
    if (givenUp)
        throw EIBError(QStringLiteral("Операция отменена"));
    throw EIBNoAnswer(bound);
}

void ConnectionAttempt::GiveUp() {
    const std::scoped_lock lock(mutex);
    givenUp = true;
    changed.notify_all();
}

void ConnectionAttempt::Abandon() {
    waiting = false;
    ++abandoned;
    lingering.emplace();
}
