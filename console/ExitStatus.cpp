/*
 * Sorts an error into an exit status: by its type first, then by whether the database was
 * unreachable, with Failed for the rest.
 */
#include "console/ExitStatus.h"

#include "console/EUsage.h"
#include "purge/EDeletionInDoubt.h"
#include "purge/ErrorAdvice.h"

ExitStatus ExitStatusOf(const Exception& error) {
    if (dynamic_cast<const EUsage*>(&error))
        return ExitStatus::WrongUsage;
    if (dynamic_cast<const EDeletionInDoubt*>(&error))
        return ExitStatus::InDoubt;
    return DatabaseUnreachable(error) ? ExitStatus::Unreachable : ExitStatus::Failed;
}
