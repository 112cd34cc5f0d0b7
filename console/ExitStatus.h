#pragma once

#include "platform/core/Exception.h"

// How a run of the command line ended, as its exit code tells a scheduler.
enum class ExitStatus : int {
    Done = 0,
    // The database refused or failed; nothing was deleted.
    Failed = 1,
    WrongUsage = 2,
    // Stopped by SIGINT or SIGTERM; a deletion was rolled back whole.
    Stopped = 3,
    // The database could not be reached: the network, or a server down or silent.
    Unreachable = 4,
    // Whether the deletion went through nobody can tell: its commit lost its connection.
    InDoubt = 5,
};

// The status of a run that ended with `error`.
ExitStatus ExitStatusOf(const Exception& error);
