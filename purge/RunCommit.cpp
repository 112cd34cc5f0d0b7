#include "purge/RunCommit.h"

#include "platform/ibx/TIBTransaction.h"
#include "purge/ErrorAdvice.h"
#include "purge/RunCancellation.h"

void CommitRun(TIBTransaction& transaction, RunCancellation& cancellation,
               const std::function<void(const Exception& failure, bool inDoubt)>& failed) {
    cancellation.BeginCommit();
    try {
        transaction.Commit();
    } catch (const Exception& failure) {
        bool rolledBack = true;
        try {
            transaction.Rollback();
        } catch (const Exception&) {
            rolledBack = false;
        }
        // The client library takes a rollback over a lost connection for done: that tells
        // nothing of the commit.
        failed(failure,
               !rolledBack || DatabaseUnreachable(failure) || cancellation.GaveUpTheCommit());
        throw;
    }
    cancellation.EndCommit();
}
