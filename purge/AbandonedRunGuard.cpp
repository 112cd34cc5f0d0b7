#include "purge/AbandonedRunGuard.h"

#include "platform/core/Exception.h"

AbandonedRunGuard::~AbandonedRunGuard() {
    cancellation.Detach();
    if (finished)
        return;
    query.CloseSilently();
    // Once rolled back (or given up with a lost connection) nothing is left that closing
    // the connection could commit.
    transaction.RollbackSilently();
    try {
        database.SetConnected(false);
    } catch (const Exception&) {
        // The failure the user must read is the one that stopped the work.
    }
}
