#pragma once

#include "purge/RangePurge.h"

#include <QString>
#include <QStringList>
#include <optional>

// What a committed deletion tells its user, a sentence for each thing there is to tell, in the
// window's box and on the command line alike: what went; the rows kept for others; references
// that others made meanwhile to deleted rows; rows that only this deletion made free, which the
// next one removes; the space its old versions hold where it could not free it; counts that
// could not be read once it had committed.
class DeletionReport {
public:
    // `remaining` is what the range holds once the deletion has committed, as far as known.
    DeletionReport(const RangePurge::Deletion& deletion, std::optional<RangeCounts> remaining);

    // «Удалено РПО: N, сумм платежей: S, переводов: M.»
    QString Deleted() const;
    // Each of the others that has something to say, in that order.
    QStringList Notes() const;
    // Deleted() and the notes, each on a line of its own.
    QString Text() const;

private:
    QString Kept() const;
    QString Orphans() const;
    QString FreedNow() const;
    QString Collection() const;

    const RangePurge::Deletion& deletion;
    const std::optional<RangeCounts> remaining;
};
