#include "purge/ArchivingDeletion.h"

#include "platform/core/Exception.h"

#include <QStringList>
#include <vector>

namespace {

// What each row of a loop's answer holds, in its first column.
enum RowKind { Summary = 0, PaySum = 1, Item = 2, KeptItem = 3, Transfer = 4 };

// The loop's columns: the kind, then each table's columns, then the plain loop's answer.
const QString KindColumn = QStringLiteral("ROW_KIND smallint");
const QString AnswerColumns =
    QStringLiteral("DELETED integer, KEPT integer, SUMS integer, LOWEST type of column %1.ID, "
                   "HIGHEST type of column %1.ID");
constexpr int AnswerColumnCount = 5;

// As the plain loops keep a row: another client came between (PurgeStatements).
const QString KeptRowCodes = QStringLiteral(
    "gdscode foreign_key, gdscode deadlock, gdscode lock_timeout, gdscode lock_conflict");

// Each table's columns carry a letter of their own and their place: the host's names may be
// as long as a name may be.
QString Output(const QString& letter, int place) {
    return letter + QString::number(place + 1);
}

QString Outputs(const QString& letter, const std::vector<HostColumn>& columns,
                const QString& table) {
    QStringList outputs;
    for (int place = 0; place < static_cast<int>(columns.size()); ++place)
        outputs << Output(letter, place) + QStringLiteral(" type of column ") + table +
                       QLatin1Char('.') + columns[place].Identifier();
    return outputs.join(QStringLiteral(", "));
}

QString Selection(const std::vector<HostColumn>& columns, const QString& table,
                  const QString& condition) {
    QStringList names;
    for (const HostColumn& column : columns)
        names << column.Identifier();
    return QStringLiteral("select ") + names.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
           table + QStringLiteral(" where ") + condition;
}

QString Into(const QString& letter, const std::vector<HostColumn>& columns) {
    QStringList into;
    for (int place = 0; place < static_cast<int>(columns.size()); ++place)
        into << QLatin1Char(':') + Output(letter, place);
    return into.join(QStringLiteral(", "));
}

QString Cleared(const QString& letter, const std::vector<HostColumn>& columns) {
    QString cleared;
    for (int place = 0; place < static_cast<int>(columns.size()); ++place)
        cleared += Output(letter, place) + QStringLiteral(" = null; ");
    return cleared;
}

// The lowest and highest key so far, by the output that holds the row's key.
QString Bounds(const QString& key) {
    return QStringLiteral("if (LOWEST is null or %1 < LOWEST) then LOWEST = %1; if (HIGHEST is "
                          "null or %1 > HIGHEST) then HIGHEST = %1;")
        .arg(key);
}

std::vector<TField> Values(const TIBQuery& query, int first, std::size_t count) {
    std::vector<TField> values;
    values.reserve(count);
    for (int column = first; column < first + static_cast<int>(count); ++column)
        values.push_back(query.Fields(column));
    return values;
}

std::optional<qint64> Key(const TField& field) {
    return field.IsNull() ? std::nullopt : std::optional(field.AsLargeInt());
}

} // namespace

const QString ArchivingDeletion::Step = QStringLiteral("Сохранение удаляемых записей в архив…");

ArchivingDeletion::ArchivingDeletion(const QDate& first, const QDate& last, HostColumns columns)
    : first(first), last(last), columns(std::move(columns)) {}

// The payment sums go out as the item's block deletes them, before the item: should the item
// be refused, the block is undone, and the word that it was kept follows instead of the item.
// Put together by concatenation, as the host's names may hold anything.
QString ArchivingDeletion::ItemLoop() const {
    const std::vector<HostColumn>& items = columns.Of(PurgedTable::Items);
    const std::vector<HostColumn>& sums = columns.Of(PurgedTable::PaySums);
    const QString key =
        Output(QStringLiteral("I"), columns.IndexOf(PurgedTable::Items, QStringLiteral("ID")));
    return QStringLiteral("execute block returns (") + KindColumn + QStringLiteral(", ") +
           Outputs(QStringLiteral("I"), items, QStringLiteral("RPO")) + QStringLiteral(", ") +
           Outputs(QStringLiteral("S"), sums, QStringLiteral("RPOPAYSUM_VALUES")) +
           QStringLiteral(", ") + AnswerColumns.arg(QStringLiteral("RPO")) +
           QStringLiteral(") as declare variable ITEM_SUMS integer; begin DELETED = 0; KEPT = "
                          "0; SUMS = 0; for ") +
           Selection(items, QStringLiteral("RPO"), RpoRangeCondition(first, last)) +
           QStringLiteral(" into ") + Into(QStringLiteral("I"), items) +
           QStringLiteral(" as cursor ITEMS do begin ITEM_SUMS = 0; ROW_KIND = ") +
           QString::number(PaySum) + QStringLiteral("; for ") +
           Selection(sums, QStringLiteral("RPOPAYSUM_VALUES"), QStringLiteral("RPOID = :") + key) +
           QStringLiteral(" into ") + Into(QStringLiteral("S"), sums) +
           QStringLiteral(" as cursor SUMS_OF_ITEM do begin delete from RPOPAYSUM_VALUES where "
                          "current of SUMS_OF_ITEM; ITEM_SUMS = ITEM_SUMS + 1; suspend; end "
                          "delete from RPO where current of ITEMS; ROW_KIND = ") +
           QString::number(Item) + QStringLiteral("; ") + Cleared(QStringLiteral("S"), sums) +
           QStringLiteral("suspend; DELETED = DELETED + 1; SUMS = SUMS + ITEM_SUMS; ") +
           Bounds(key) + QStringLiteral(" when ") + KeptRowCodes +
           QStringLiteral(" do begin KEPT = KEPT + 1; ROW_KIND = ") + QString::number(KeptItem) +
           QStringLiteral("; suspend; end end ROW_KIND = ") + QString::number(Summary) +
           QStringLiteral("; suspend; end");
}

QString ArchivingDeletion::TransferLoop() const {
    const std::vector<HostColumn>& transfers = columns.Of(PurgedTable::Transfers);
    const QString key =
        Output(QStringLiteral("T"), columns.IndexOf(PurgedTable::Transfers, QStringLiteral("ID")));
    return QStringLiteral("execute block returns (") + KindColumn + QStringLiteral(", ") +
           Outputs(QStringLiteral("T"), transfers, QStringLiteral("REMITTANCE")) +
           QStringLiteral(", ") + AnswerColumns.arg(QStringLiteral("REMITTANCE")) +
           QStringLiteral(") as begin DELETED = 0; KEPT = 0; SUMS = 0; for ") +
           Selection(transfers, QStringLiteral("REMITTANCE"),
                     RemittanceRangeCondition(first, last)) +
           QStringLiteral(" into ") + Into(QStringLiteral("T"), transfers) +
           QStringLiteral(" as cursor TRANSFERS do begin delete from REMITTANCE where current of "
                          "TRANSFERS; ROW_KIND = ") +
           QString::number(Transfer) + QStringLiteral("; suspend; DELETED = DELETED + 1; ") +
           Bounds(key) + QStringLiteral(" when ") + KeptRowCodes +
           QStringLiteral(" do KEPT = KEPT + 1; end ROW_KIND = ") + QString::number(Summary) +
           QStringLiteral("; suspend; end");
}

ArchivingDeletion::Figures ArchivingDeletion::DeleteItems(TIBQuery& query, DeletionArchive& archive,
                                                          const ArchivedRows& archived) const {
    return Run(query, ItemLoop(), archive, archived);
}

ArchivingDeletion::Figures ArchivingDeletion::DeleteTransfers(TIBQuery& query,
                                                              DeletionArchive& archive,
                                                              const ArchivedRows& archived) const {
    return Run(query, TransferLoop(), archive, archived);
}

// An item's payment sums wait here for the item's own row, so that those of an item kept never
// reach the archive; they are a few at a time, whatever the range.
ArchivingDeletion::Figures ArchivingDeletion::Run(TIBQuery& query, const QString& loop,
                                                  DeletionArchive& archive,
                                                  const ArchivedRows& archived) const {
    const std::size_t itemColumns = columns.Of(PurgedTable::Items).size();
    const std::size_t sumColumns = columns.Of(PurgedTable::PaySums).size();
    const int sumsAt = 1 + static_cast<int>(itemColumns);
    std::vector<std::vector<TField>> waitingSums;
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(loop);
    for (query.Open(); !query.Eof(); query.Next()) {
        switch (query.Fields(0).AsInteger()) {
        case PaySum:
            waitingSums.push_back(Values(query, sumsAt, sumColumns));
            continue;
        case KeptItem:
            waitingSums.clear();
            continue;
        case Item:
            for (const std::vector<TField>& sum : waitingSums)
                archive.Add(PurgedTable::PaySums, sum);
            waitingSums.clear();
            archive.Add(PurgedTable::Items, Values(query, 1, itemColumns));
            archived(archive.Rows());
            continue;
        case Transfer:
            archive.Add(PurgedTable::Transfers,
                        Values(query, 1, columns.Of(PurgedTable::Transfers).size()));
            archived(archive.Rows());
            continue;
        default:
            break;
        }
        const int answer = query.FieldCount() - AnswerColumnCount;
        Figures figures{query.Fields(answer).AsLargeInt(), query.Fields(answer + 1).AsLargeInt(),
                        query.Fields(answer + 2).AsLargeInt(), Key(query.Fields(answer + 3)),
                        Key(query.Fields(answer + 4))};
        query.Close();
        return figures;
    }
    query.Close();
    throw Exception(QStringLiteral("Удаление с архивом закончилось, не сказав, что удалило."));
}
