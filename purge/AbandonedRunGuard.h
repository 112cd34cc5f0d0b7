#pragma once

#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/RunCancellation.h"

// Guards the work a handler does on the connection it has just opened. A run that ends
// without Finish(), by a failure or otherwise, is abandoned: the query is closed, the
// transaction rolled back and the connection closed, so that closing it later cannot commit
// half of the work. While it lives, the user's stop reaches the run's statements; it never
// reaches the rollback.
class AbandonedRunGuard {
public:
    AbandonedRunGuard(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
                      RunCancellation& cancellation)
        : database(database), transaction(transaction), query(query), cancellation(cancellation) {
        cancellation.Attach(database);
    }
    // Never throws.
    ~AbandonedRunGuard();
    AbandonedRunGuard(const AbandonedRunGuard&) = delete;
    AbandonedRunGuard& operator=(const AbandonedRunGuard&) = delete;

    // The work is done; the connection is left to close the ordinary way.
    void Finish() { finished = true; }

private:
    TIBDatabase& database;
    TIBTransaction& transaction;
    TIBQuery& query;
    RunCancellation& cancellation;
    bool finished = false;
};
