#pragma once

#include "platform/ibx/TIBQuery.h"
#include "purge/HostReferences.h"
#include "purge/PurgeStatements.h"
#include "purge/RangeCounts.h"

#include <QDate>

// What the deletion's own transaction sees before anything goes: the counts of the range, which
// of the host's references its keys guard, the oldest transaction still active then, from
// which on rows others write are new to it, and its own number. Read in one call.
struct DeletionSnapshot {
    // In the query's transaction. The loops' servers tell it all; the separate deletes', older
    // ones that may have no monitoring tables, the counts alone: their deletion reserves every
    // table it touches, so that no reference to what goes can be made meanwhile.
    static DeletionSnapshot Read(TIBQuery& query, const QDate& first, const QDate& last,
                                 PurgeForm form);

    RangeCounts Counts;
    HostReferences References;
    qint64 OldestActive = 0;
    // None where the separate deletes run.
    qint64 Transaction = 0;
};
