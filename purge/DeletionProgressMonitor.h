#pragma once

#include "platform/ibx/FirebirdVersion.h"
#include "purge/DatabaseLogin.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TIBDatabase;

// Rows a connection has deleted so far, per table.
struct DeletedRows {
    qint64 PaySums = 0;
    qint64 Items = 0;
    qint64 Transfers = 0;

    bool operator==(const DeletedRows&) const = default;
};

// Watches, from a connection of its own on a thread of its own, how many rows another
// connection to the same database has deleted: the engine's monitoring tables count them as
// a statement runs, without touching it. Through a server it connects as soon as it is made,
// beside the connection it is to watch (to the embedded engine, once that one is open), and
// reads once that connection is handed to it. Each
// reading is one call to the server, of a statement prepared once in a transaction that stays
// open while it watches. Needs Firebird 3 or later (the monitoring tables per table). A reading
// that fails ends the watch: Deleted() keeps the last one, and LastError() tells why. Nothing
// of it waits for the server: neither its stop, nor the end of the process.
class DeletionProgressMonitor {
public:
    using Database = DatabaseLogin;

    // Called on the watching thread with each reading; never once the destructor has returned.
    using TReadingEvent = std::function<void(const DeletedRows& deleted)>;

    static constexpr std::chrono::milliseconds DefaultInterval{500};

    // Begins connecting to `database` where a server holds it (TIBDatabase::NamesServer). The
    // readings begin once Follow has handed it the connection to watch, the first an interval
    // later, so that a deletion over by then costs none.
    explicit DeletionProgressMonitor(Database database,
                                     std::chrono::milliseconds interval = DefaultInterval,
                                     TReadingEvent onReading = nullptr);
    // Stops watching without waiting for a server. Its connection closes on the watching
    // thread, the ordinary way while the server answers; one that does not end within
    // RunCancellation::AbortAfter is closed on this side. An opening under way is given up.
    // The embedded engine's connection, which no server keeps, is closed when it returns, one
    // still opening included once the watched connection has told that it is the engine's.
    ~DeletionProgressMonitor();
    DeletionProgressMonitor(const DeletionProgressMonitor&) = delete;
    DeletionProgressMonitor& operator=(const DeletionProgressMonitor&) = delete;

    // Any thread: the connection to watch, open to the same database; its id and whether it
    // goes through the network are read now. Once only.
    void Follow(const TIBDatabase& watched);

    // Any thread: the last reading (all zero before the first).
    DeletedRows Deleted() const;
    // Any thread: why the readings stopped before the watch did (its connection failed, a
    // reading failed, or its event threw), the failure's message; empty while they go on, or
    // once the watch has ended without one.
    QString LastError() const;

    // Whether the server of a connection keeps the monitoring tables per table (Firebird 3 on).
    static bool CanWatch(const std::optional<FirebirdVersion>& server) {
        return server && *server >= FirebirdVersion{3, 0};
    }

private:
    struct State;
    class Reach;
    class Reader;
    // Survives whatever the watch throws, which ends the readings.
    static void Watch(State& state, const Database& database, std::chrono::milliseconds interval);
    static void TellFailure(State& state) noexcept;
    static void ReadUntilStopped(State& state, const Database& database,
                                 std::chrono::milliseconds interval);

    std::shared_ptr<State> state;
};
