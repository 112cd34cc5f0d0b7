#pragma once

#include "platform/ibx/FirebirdVersion.h"
#include "platform/ibx/TIBQuery.h"
#include "purge/DatabaseLogin.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Rows a connection has deleted so far, per table.
struct DeletedRows {
    qint64 PaySums = 0;
    qint64 Items = 0;
    qint64 Transfers = 0;

    bool operator==(const DeletedRows&) const = default;
};

// Watches, from a connection of its own on a thread of its own, how many rows another
// connection to the same database has deleted: the engine's monitoring tables count them as
// a statement runs, without touching it. Each reading takes a transaction of its own, since
// the engine keeps one picture of those tables per transaction. Needs Firebird 3 or later
// (the monitoring tables per table). A reading that fails ends the watch: Deleted() keeps the
// last one, and LastError() tells why.
class DeletionProgressMonitor {
public:
    using Database = DatabaseLogin;

    // Called on the watching thread with each reading; never once the destructor has returned.
    using TReadingEvent = std::function<void(const DeletedRows& deleted)>;

    static constexpr std::chrono::milliseconds DefaultInterval{500};

    // Begins watching the connection `attachmentId`. It connects only after the first
    // interval, so that a deletion over by then costs no connection.
    DeletionProgressMonitor(Database database, qint64 attachmentId,
                            std::chrono::milliseconds interval = DefaultInterval,
                            TReadingEvent onReading = nullptr);
    // Stops watching. Waits briefly for the watching thread, never for a server that does not
    // answer: such a thread is left to end on its own.
    ~DeletionProgressMonitor();
    DeletionProgressMonitor(const DeletionProgressMonitor&) = delete;
    DeletionProgressMonitor& operator=(const DeletionProgressMonitor&) = delete;

    // Any thread: the last reading (all zero before the first).
    DeletedRows Deleted() const;
    // Any thread: why the watch stopped, the failure's message; empty while it goes on, or
    // once it has ended without one.
    QString LastError() const;

    // Whether the server of a connection keeps the monitoring tables per table (Firebird 3 on).
    static bool CanWatch(const std::optional<FirebirdVersion>& server) {
        return server && *server >= FirebirdVersion{3, 0};
    }

    // The id of the connection `query` works on, as the monitoring tables know it. Runs a
    // select in the query's transaction.
    static qint64 AttachmentOf(TIBQuery& query);

private:
    struct State;
    static void Watch(State& state, const Database& database, qint64 attachmentId,
                      std::chrono::milliseconds interval);

    std::shared_ptr<State> state;
};
