/*
 * Looks, after a deletion, for rows that still name a key it removed. Each reference the host
 * leaves unguarded, and whose range of deleted keys is not empty, becomes a condition; the
 * conditions become counting loops inside one execute block, so a single call brings back both
 * counts and the first ids. The block's declared outputs, the variables its loops fill and the
 * positions read from the answer must agree, so change them together.
 */
#include "purge/LeftReferences.h"

#include <QStringList>
#include <algorithm>

namespace {

QString Number(qint64 value) {
    return QString::number(value);
}

// `column` names a key of `keys` that `target` no longer holds.
QString NamesAGoneRow(const QString& column, const DeletedKeys& keys, const QString& target) {
    // The range only narrows the search; the missing row decides. With keys 10 to 90 deleted, a
    // reference to 40 counts only if no row 40 is left, since kept rows lie in the range too. Both
    // ends are dereferenced, so callers test Lowest first.
    return QStringLiteral("(%1 between %2 and %3 and not exists (select 1 from %4 g where g.ID = "
                          "%1))")
        .arg(column, Number(*keys.Lowest), Number(*keys.Highest), target);
}

// A loop over the rows of `table` (alias r) that meet `condition`, in the order of their ids:
// how many, and the first of them, into COUNT_<prefix> and <prefix>1…<prefix>N, through the
// variable FOUND_<prefix>.
QString CountingLoop(const QString& table, const QString& condition, const QString& prefix) {
    QString loop =
        QStringLiteral(" for select r.ID from %1 r where %2 order by r.ID into :FOUND_%3 "
                       "do begin COUNT_%3 = COUNT_%3 + 1;")
            .arg(table, condition, prefix);
    // The count runs on past the named ids: with seven rows found, I1 to I5 take the first five
    // and COUNT_I ends at 7.
    for (int at = 1; at <= LeftReferences::Named; ++at)
        loop += QStringLiteral(" if (COUNT_%1 = %2) then %1%2 = FOUND_%1;").arg(prefix).arg(at);
    return loop + QStringLiteral(" end");
}

// The count comes first, then its Named ids; Find reads the answer by these positions.
QString Outputs(const QString& prefix, const QString& table) {
    QStringList outputs{QStringLiteral("COUNT_%1 integer").arg(prefix)};
    for (int at = 1; at <= LeftReferences::Named; ++at)
        outputs << QStringLiteral("%1%2 type of column %3.ID").arg(prefix).arg(at).arg(table);
    return outputs.join(QStringLiteral(", "));
}

// Slots past the count were never assigned by the block, so a count of 2 reads two ids and a count
// of 7 stops at Named.
QList<qint64> Ids(const std::vector<qint64>& answer, std::size_t from, int count) {
    QList<qint64> ids;
    for (int at = 0; at < std::min(count, LeftReferences::Named); ++at)
        ids << answer[from + static_cast<std::size_t>(at)];
    return ids;
}

} // namespace

void DeletedKeys::Take(const DeletedKeys& other) {
    // An empty `other` changes nothing and an empty range takes over the other's ends; 10 to 90
    // widened by 5 to 40 gives 5 to 90.
    if (other.Lowest && (!Lowest || *other.Lowest < *Lowest))
        Lowest = other.Lowest;
    if (other.Highest && (!Highest || *other.Highest > *Highest))
        Highest = other.Highest;
}

LeftReferences LeftReferences::Find(TIBQuery& query, const HostReferences& guarded,
                                    const DeletedKeys& items, const DeletedKeys& transfers,
                                    qint64 oldestActive,
                                    const std::optional<FirebirdVersion>& server) {
    QStringList itemConditions;
    if (!guarded.ItemParents && items.Lowest)
        itemConditions << NamesAGoneRow(QStringLiteral("r.PARENT_ID"), items,
                                        QStringLiteral("RPO"));
    if (!guarded.ItemTransfers && transfers.Lowest)
        itemConditions << NamesAGoneRow(QStringLiteral("r.REMITTANCE_ID"), transfers,
                                        QStringLiteral("REMITTANCE"));
    const bool paySums = !guarded.PaySumItems && items.Lowest;
    if (itemConditions.isEmpty() && !paySums)
        return {};
    // A row's writer is known from Firebird 3 on; before it every referring row is looked at.
    const QString written =
        server && *server >= FirebirdVersion{3, 0}
            ? QStringLiteral(" and r.RDB$RECORD_VERSION >= ") + Number(oldestActive)
            : QString();
    QString body;
    // Joined by "or" in one loop, so an item that lost both parent and transfer counts once; the
    // parentheses make the writer's condition apply to both.
    if (!itemConditions.isEmpty())
        body += CountingLoop(QStringLiteral("RPO"),
                             QLatin1Char('(') + itemConditions.join(QStringLiteral(" or ")) +
                                 QLatin1Char(')') + written,
                             QStringLiteral("I"));
    if (paySums)
        body += CountingLoop(
            QStringLiteral("RPOPAYSUM_VALUES"),
            NamesAGoneRow(QStringLiteral("r.RPOID"), items, QStringLiteral("RPO")) + written,
            QStringLiteral("S"));
    // Both groups of outputs are declared even if one loop is left out; its count then stays at
    // the 0 set here, and the positions hold.
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(QStringLiteral("execute block returns (") +
                  Outputs(QStringLiteral("I"), QStringLiteral("RPO")) + QStringLiteral(", ") +
                  Outputs(QStringLiteral("S"), QStringLiteral("RPOPAYSUM_VALUES")) +
                  QStringLiteral(") as declare variable FOUND_I type of column RPO.ID; declare "
                                 "variable FOUND_S type of column RPOPAYSUM_VALUES.ID; begin "
                                 "COUNT_I = 0; COUNT_S = 0;") +
                  body + QStringLiteral(" suspend; end"));
    // Twelve columns with Named at 5: the item count at 0, its ids at 1 to 5, the payment sum
    // count at 6, its ids at 7 to 11.
    const std::vector<qint64> answer = query.ExecSQLReturning(2 * (Named + 1));
    LeftReferences left;
    left.Items = static_cast<int>(answer[0]);
    left.FirstItems = Ids(answer, 1, left.Items);
    left.PaySums = static_cast<int>(answer[Named + 1]);
    left.FirstPaySums = Ids(answer, Named + 2, left.PaySums);
    return left;
}
