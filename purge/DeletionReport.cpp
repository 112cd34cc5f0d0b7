/*
 * Turns the outcome of a committed deletion into Russian sentences for the user. Text() puts
 * Deleted() first and the lines of Notes() after it, and Notes() gathers the private methods'
 * sentences, where an empty string means there is nothing to tell. The text is built anew at each
 * call from the deletion and the remaining counts, so the methods can be called in any order.
 */
#include "purge/DeletionReport.h"

#include <algorithm>

namespace {

// "РПО — 2 (ID 30, 31)", the ids the deletion named and a word for those it did not.
QString Referring(const QString& what, int count, const QList<qint64>& first) {
    QStringList ids;
    for (const qint64 id : first)
        ids << QString::number(id);
    QString named = ids.join(QStringLiteral(", "));
    // The count may exceed the ids at hand: 5 with ids 30 and 31 reads "РПО — 5 (ID 30, 31 и
    // другие)".
    if (count > first.size())
        named += QStringLiteral(" и другие");
    return QStringLiteral("%1 — %2 (ID %3)").arg(what).arg(count).arg(named);
}

} // namespace

// The deletion is held by reference and must outlive the report; the counts are copied.
DeletionReport::DeletionReport(const RangePurge::Deletion& deletion,
                               std::optional<RangeCounts> remaining)
    : deletion(deletion), remaining(remaining) {}

// A server before Firebird 2.5 runs the deletes as statements that count nothing.
QString DeletionReport::Deleted() const {
    if (!deletion.Deleted)
        return QStringLiteral("Удаление выполнено.");
    return QStringLiteral("Удалено РПО: %1, сумм платежей: %2, переводов: %3.")
        .arg(deletion.Deleted->Items)
        .arg(deletion.DeletedPaySums)
        .arg(deletion.Deleted->Transfers);
}

QString DeletionReport::Kept() const {
    // One total for both tables: 2 items and 1 transfer kept read as 3.
    const int kept = deletion.Kept.Items + deletion.Kept.Transfers;
    if (kept == 0)
        return QString();
    return QStringLiteral(
               "Оставлены записи, с которыми в это время работали другие пользователи: %1.")
        .arg(kept);
}

QString DeletionReport::Orphans() const {
    const LeftReferences& left = deletion.Orphans;
    if (!left.Any())
        return QString();
    QStringList kinds;
    // A kind with no references is left out, so the joined list has no zero entries.
    if (left.Items > 0)
        kinds << Referring(QStringLiteral("РПО"), left.Items, left.FirstItems);
    if (left.PaySums > 0)
        kinds << Referring(QStringLiteral("сумм платежей"), left.PaySums, left.FirstPaySums);
    return QStringLiteral("Записи, которые другие пользователи добавили или изменили во время "
                          "удаления, ссылаются на удалённые записи: %1. Такие ссылки не даёт "
                          "сделать только внешний ключ в базе данных.")
        .arg(kinds.join(QStringLiteral(", ")));
}

// What the range holds beyond the rows kept is what this deletion freed: items whose children
// it removed (and whatever others added meanwhile).
QString DeletionReport::FreedNow() const {
    // Unknown counts are not zero counts: nothing can be said of freed rows, and Notes() tells of
    // a failed count.
    if (!remaining)
        return QString();
    // With 5 items left of which 2 were kept, 3 are free to delete; 1 transfer left and 1 kept
    // give 0.
    const int items = remaining->Items - deletion.Kept.Items;
    const int transfers = remaining->Transfers - deletion.Kept.Transfers;
    if (items <= 0 && transfers <= 0)
        return QString();
    // One difference may be below zero while the other is positive: 3 items and -1 transfers are
    // told as 3 and 0.
    return QStringLiteral("Теперь в периоде можно удалить ещё РПО: %1, переводов: %2 — у них "
                          "больше нет подчинённых записей. Их удалит следующее удаление.")
        .arg(std::max(items, 0))
        .arg(std::max(transfers, 0));
}

QString DeletionReport::Collection() const {
    switch (deletion.Collection) {
    case GarbageCollection::Outcome::Collected:
        return QString();
    case GarbageCollection::Outcome::HeldBack:
        // Without a known holder the sentence speaks of another program in general and points to
        // the database administrator.
        if (deletion.CollectionHolder.isEmpty())
            return QStringLiteral("Место, которое занимали удалённые записи, освободится, когда "
                                  "другая программа, подключённая к базе данных, завершит "
                                  "транзакцию, начатую раньше удаления (какая — видно "
                                  "администратору базы данных).");
        return QStringLiteral("Место, которое занимали удалённые записи, освободится, когда %1 "
                              "завершит транзакцию, начатую раньше удаления.")
            .arg(deletion.CollectionHolder);
    case GarbageCollection::Outcome::Stopped:
        return QStringLiteral("Освобождение места остановлено: удаление сохранено, остальное "
                              "место освободится, когда таблицы прочитают снова.");
    case GarbageCollection::Outcome::Failed:
        return QStringLiteral("Место, которое занимали удалённые записи, освободить не удалось; "
                              "оно освободится, когда таблицы прочитают снова.");
    }
    // Reached only by a value that no case names; it adds no note.
    return QString();
}

QStringList DeletionReport::Notes() const {
    QStringList notes;
    const QString archived =
        deletion.Archive.isEmpty()
            ? QString()
            : QStringLiteral("Удалённые записи сохранены в архиве %1.").arg(deletion.Archive);
    // The order of this list is the order the user reads; empty sentences are dropped here, so
    // Text() gets no blank lines from them.
    for (const QString& note : {archived, Kept(), Orphans(), FreedNow(), Collection()})
        if (!note.isEmpty())
            notes << note;
    // Absent counts alone add nothing; the note needs the failure flag too.
    if (!remaining && deletion.CountFailed)
        notes << QStringLiteral("Не удалось прочитать, что осталось в периоде.");
    return notes;
}

QString DeletionReport::Text() const {
    // With no notes the result is the first sentence alone, with no trailing line break.
    return (QStringList{Deleted()} + Notes()).join(QLatin1Char('\n'));
}
