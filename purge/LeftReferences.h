#pragma once

#include "platform/ibx/FirebirdVersion.h"
#include "platform/ibx/TIBQuery.h"
#include "purge/HostReferences.h"

#include <QList>
#include <optional>

// The keys a loop deleted, from the lowest to the highest; none when nothing went.
struct DeletedKeys {
    std::optional<qint64> Lowest;
    std::optional<qint64> Highest;

    // Widened to take in `other`.
    void Take(const DeletedKeys& other);
};

// References that other clients made to rows the deletion removed, while it ran, where no key of
// the host could stop them: items that name a deleted parent or transfer, payment sums that
// name a deleted item. Nothing the engine offers to a client that leaves others free to work
// can keep such a reference from being made; it can only be found once the deletion has
// committed, and told.
struct LeftReferences {
    // How many ids of each kind are named.
    static constexpr int Named = 5;

    int Items = 0;
    QList<qint64> FirstItems;
    int PaySums = 0;
    QList<qint64> FirstPaySums;

    bool Any() const { return Items > 0 || PaySums > 0; }

    // In the query's transaction, which sees what others have committed, and only where the
    // host's keys leave a reference unguarded. Only the rows that refer into the range of keys
    // deleted are looked at, through the index of each reference, and of them those written by
    // a transaction not older than `oldestActive`, the oldest still active as the deletion
    // began, on servers that tell a row's writer (Firebird 3 on).
    static LeftReferences Find(TIBQuery& query, const HostReferences& guarded,
                               const DeletedKeys& items, const DeletedKeys& transfers,
                               qint64 oldestActive, const std::optional<FirebirdVersion>& server);
};
