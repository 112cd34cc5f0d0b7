#pragma once

#include "platform/core/WorkProgress.h"
#include "purge/DeletionProgressMonitor.h"
#include "purge/PurgeStatements.h"

#include <QString>
#include <mutex>

// The deletion's step and progress as its statements run and the monitor reads what they
// have removed. A statement that deletes from several tables is named by the last it reaches,
// the one its rows are counted in: the loop that takes each item with its payment sums is the
// items' step from its start, so that the step never waits for a reading.
//
// The progress counts on the items and transfers the confirmation named, each table up to its
// own number; rows beyond it, transfers that the items' deletion freed above all, are told
// apart, and the bar has no end to show once they come. Readings that stand still tell nothing
// of why: the deletion waits for no other user's rows, so the step stays as it is.
class DeletionSteps {
public:
    struct Rows {
        qint64 Items = 0;
        qint64 Transfers = 0;
    };

    DeletionSteps(WorkProgress& progress, Rows expected) : progress(progress), expected(expected) {}

    // The statement that runs now, named as `step` where it is given; any thread, as the
    // progress takes either.
    void Begin(const PurgeStatement& statement, const QString& step = QString());
    // On the monitor's thread; a reading after End() changes nothing.
    void Read(const DeletedRows& deleted);
    // The deletes are over and removed `deleted`, which is what the progress ends on.
    void End(Rows deleted);

    // "Удалено N из M", with the rows beyond M after it.
    static QString Line(Rows deleted, Rows expected);

private:
    void Show(Rows deleted);

    std::mutex guard;
    WorkProgress& progress;
    const Rows expected;
    bool running = false;
};
