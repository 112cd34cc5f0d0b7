#pragma once

#include "platform/ibx/TIBQuery.h"
#include "purge/DeletionArchive.h"
#include "purge/HostColumns.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// The deletion's two loops in the form that archives what they delete. Each is one selectable
// block that deletes as the plain loop does (the same rows of the range in the same order,
// each item right after its payment sums, each item or transfer the engine refuses kept with
// what its block deleted, the transfers after the items, so that those only the deleted items
// referred to go too) and hands every row it deletes to the client with all its columns, as
// the deleting transaction sees it: a payment sum, then its item once that is deleted, or a
// word that the item was kept, whose payment sums the archive then never gets. The rows come
// in the one pass, as the wire protocol fetches them, many at a time, and the block ends with
// the plain loop's answer.
class ArchivingDeletion {
public:
    // What a loop answers, as the plain loop does: the items or transfers it deleted, those it
    // kept, the payment sums deleted with the items, and the lowest and highest key deleted.
    struct Figures {
        qint64 Deleted = 0;
        qint64 Kept = 0;
        qint64 PaySums = 0;
        std::optional<qint64> Lowest;
        std::optional<qint64> Highest;
    };
    // Told the rows the archive holds after each one it takes; throwing there stops the loop.
    using ArchivedRows = std::function<void(qint64 rows)>;

    static const QString Step;

    ArchivingDeletion(const QDate& first, const QDate& last, HostColumns columns);

    QString ItemLoop() const;
    QString TransferLoop() const;

    // Run on the query, in its transaction, each into `archive`; the transfers' after the
    // items'. A failure of the host or of the archive raises, the rows deleted so far still to
    // be rolled back by the caller.
    Figures DeleteItems(TIBQuery& query, DeletionArchive& archive,
                        const ArchivedRows& archived) const;
    Figures DeleteTransfers(TIBQuery& query, DeletionArchive& archive,
                            const ArchivedRows& archived) const;

private:
    Figures Run(TIBQuery& query, const QString& loop, DeletionArchive& archive,
                const ArchivedRows& archived) const;

    const QDate first;
    const QDate last;
    const HostColumns columns;
};
