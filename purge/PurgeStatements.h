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
// Both counts in one row, as idc and idc1, for a single round trip.
QString RangeCountsQuery(const QDate& first, const QDate& last);

// The columns of a loop's answer: DELETED, KEPT, SUMS, LOWEST, HIGHEST.
inline constexpr int LoopAnswerColumns = 5;

// Which table a delete removes rows from.
enum class PurgedTable { PaySums, Items, Transfers };

struct PurgeStatement {
    QString Text;
    // The tables it removes rows from, in the order it first reaches them.
    std::vector<PurgedTable> Tables;
    // A loop that answers with one row of LoopAnswerColumns (TIBQuery::ExecSQLReturning reads
    // it in the call that runs it): how many rows of its last table it deleted (DELETED) and
    // how many selected ones it kept (KEPT), each with what depends on it, because another
    // client had changed them, still held them, or had come to refer to them; how many payment sums
    // went with the deleted items (SUMS); the lowest and highest key deleted (LOWEST, HIGHEST, none
    // when nothing went). Otherwise a statement that returns nothing.
    bool Reports = false;
};

// How the rows go. Separately: the payment sums of the selected items by subquery, then the
// items, each statement scanning the range and testing every item of it for children, then the
// transfers; a refusal of any row fails the statement. In loops: one scan of the range that
// deletes each selected item right after its payment sums, through their keys, then one over the
// transfers, each row undone alone where the engine refuses its delete. The cursors, like the
// plain deletes, ignore the statement's own deletes from Firebird 3 on, so a parent whose child
// went earlier in the loop stays.
enum class PurgeForm { SeparateDeletes, OneItemLoop };

// The form the server of the connection runs: one loop from Firebird 2.5 on, separate deletes
// on an older or unknown server (InterBase tells no Firebird version).
PurgeForm PurgeFormFor(const std::optional<FirebirdVersion>& server);

// In the order they must run, in one transaction; the transfers go last, so that those only the
// removed items referred to go too.
std::vector<PurgeStatement> PurgeStatements(const QDate& first, const QDate& last, PurgeForm form);
