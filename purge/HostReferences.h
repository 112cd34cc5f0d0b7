#pragma once

#include "platform/ibx/TIBQuery.h"

#include <QStringList>

// Which references between the purged tables the host's database enforces itself, by a foreign
// key that refuses to delete a row others refer to (RESTRICT or NO ACTION). Such a key makes the
// engine refuse the delete of a row that another client has just referred to, committed or
// not, and hold back a reference made to a row the purge has deleted until the purge ends. A
// reference without one can be made to a row the purge is deleting without the purge ever
// meeting it; so can one with a key that cascades or sets the reference to null, which would
// change or delete the other client's row instead.
class HostReferences {
public:
    // Read from the system tables, in the query's transaction.
    static HostReferences Read(TIBQuery& query);
    // The select Read runs: one row of ITEM_PARENTS, ITEM_TRANSFERS and PAYSUM_ITEMS, each 1
    // where the host's key guards the reference and 0 where not; to be read beside others.
    static QString Query();
    // From the three values of Query's row, in their order.
    static HostReferences FromAnswer(qint64 itemParents, qint64 itemTransfers, qint64 paySumItems);

    // Whether a reference to a row the purge deletes cannot be made meanwhile, whatever others
    // write: the host's keys guard all three.
    bool GuardsAll() const { return ItemParents && ItemTransfers && PaySumItems; }

    // RPO.PARENT_ID, RPO.REMITTANCE_ID and RPOPAYSUM_VALUES.RPOID.
    bool ItemParents = false;
    bool ItemTransfers = false;
    bool PaySumItems = false;
};
