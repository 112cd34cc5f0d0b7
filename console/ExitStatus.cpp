/*
 * Sorts an exception into the exit status of the run that it ended.
 */
#include "console/ExitStatus.h"

#include "console/EUsage.h"
#include "purge/ErrorAdvice.h"

ExitStatus ExitStatusOf(const Exception& error) {
    if (dynamic_cast<const EUsage*>(&error))
        return ExitStatus::WrongUsage;
    return DatabaseUnreachable(error) ? ExitStatus::Unreachable : ExitStatus::Failed;
}
