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

    // The tables that other clients must not write while the purge runs, since a row written
    // there could refer to a row the purge deletes without the engine stopping it.
    QStringList UnguardedTables() const;

    // RPO.PARENT_ID, RPO.REMITTANCE_ID and RPOPAYSUM_VALUES.RPOID.
    bool ItemParents = false;
    bool ItemTransfers = false;
    bool PaySumItems = false;
};
