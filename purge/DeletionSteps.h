#pragma once

#include "platform/core/WorkProgress.h"
#include "purge/DeletionProgressMonitor.h"
#include "purge/PurgeStatements.h"

#include <QString>

// The deletion's step and progress as its statements run and the monitor reads what they
// have removed. A statement that deletes from several tables is named by the last it reaches,
// the one its rows are counted in: the loop that takes each item with its payment sums is the
// items' step from its start, so that the step never waits for a reading.
class DeletionSteps {
public:
    // `expected`: the items and transfers the confirmation named, which the progress counts.
    DeletionSteps(WorkProgress& progress, qint64 expected)
        : progress(progress), expected(expected) {}

    // The statement that runs now; any thread, as the progress takes either.
    void Begin(const PurgeStatement& statement);
    // On the monitor's thread.
    void Read(const DeletedRows& deleted);

private:
    WorkProgress& progress;
    const qint64 expected;
};
