#pragma once

#include "platform/ibx/FirebirdVersion.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The statements that count and delete the records of a date range, first to last day,
// both inclusive. An item goes when no other item names it as its parent, a transfer when no
// item refers to it. The dates are the only variable part and enter as DD.MM.YYYY literals.

QString DateText(const QDate& date);

QString RpoRangeCondition(const QDate& first, const QDate& last);
QString RemittanceRangeCondition(const QDate& first, const QDate& last);

QString RpoCountQuery(const QDate& first, const QDate& last);
QString RemittanceCountQuery(const QDate& first, const QDate& last);
// Both counts in one select of one row, as its columns idc and idc1: one statement to run
// where the two would cost a round trip to the server each.
QString RangeCountsQuery(const QDate& first, const QDate& last);

// Which table a delete removes rows from.
enum class PurgedTable { PaySums, Items, Transfers };

struct PurgeStatement {
    QString Text;
    // The tables it removes rows from, in the order it first reaches them.
    std::vector<PurgedTable> Tables;
};

// How the items and their payment sums go. Separately: the payment sums of the selected
// items by subquery, then the items, each statement scanning the range and testing every item
// of it for children. In one loop: one scan of the range that deletes each selected item right
// after its payment sums, through their keys. Its cursor, like the plain delete, ignores the
// statement's own deletes from Firebird 3 on, so a parent whose child went earlier in the loop
// stays.
enum class PurgeForm { SeparateDeletes, OneItemLoop };

// The form the server of the connection runs: one loop from Firebird 2.5 on, separate deletes
// on an older or unknown server (InterBase tells no Firebird version).
PurgeForm PurgeFormFor(const std::optional<FirebirdVersion>& server);

// In the order they must run, in one transaction; the transfers go last, so that those only the
// removed items referred to go too.
std::vector<PurgeStatement> PurgeStatements(const QDate& first, const QDate& last, PurgeForm form);
