#pragma once

#include "platform/core/Exception.h"

#include <functional>

class RunCancellation;
class TIBTransaction;

// Commits a run's transaction under `cancellation`'s bounded watch. A commit that fails is rolled
// back, and `failed` learns whether nobody can tell if it went through (the rollback failed
// too, the connection was lost, or the commit was given up) before the failure goes on up:
// `failed` may throw one of its own instead.
void CommitRun(TIBTransaction& transaction, RunCancellation& cancellation,
               const std::function<void(const Exception& failure, bool inDoubt)>& failed);
