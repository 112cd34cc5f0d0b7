#include "purge/DeletionSteps.h"

#include <algorithm>
#include <array>

namespace {
// One for each table the deletes remove rows from, in the order of PurgedTable.
const std::array<QString, 3> DeleteSteps{QStringLiteral("Удаление сумм платежей РПО…"),
                                         QStringLiteral("Удаление РПО…"),
                                         QStringLiteral("Удаление переводов…")};

const QString& StepOf(PurgedTable table) {
    return DeleteSteps.at(static_cast<std::size_t>(table));
}

// The form of a Russian noun phrase that goes with `count`: one (1, 21…), few (2–4, 22–24…) or
// many (0, 5–20, 25…).
QString CountedPhrase(qint64 count, const char16_t* one, const char16_t* few,
                      const char16_t* many) {
    const qint64 tens = count % 100;
    const qint64 units = count % 10;
    if (tens >= 11 && tens <= 14)
        return QString::fromUtf16(many);
    if (units == 1)
        return QString::fromUtf16(one);
    if (units >= 2 && units <= 4)
        return QString::fromUtf16(few);
    return QString::fromUtf16(many);
}

qint64 Beyond(qint64 deleted, qint64 expected) {
    return std::max<qint64>(0, deleted - expected);
}

} // namespace

void DeletionSteps::Begin(const PurgeStatement& statement, const QString& step) {
    const std::scoped_lock lock(guard);
    running = true;
    progress.SetStep(step.isEmpty() ? StepOf(statement.Tables.back()) : step);
}

void DeletionSteps::Read(const DeletedRows& deleted) {
    const std::scoped_lock lock(guard);
    // The last word is End's.
    if (running)
        Show({deleted.Items, deleted.Transfers});
}

void DeletionSteps::End(Rows deleted) {
    const std::scoped_lock lock(guard);
    running = false;
    Show(deleted);
}

void DeletionSteps::Show(Rows deleted) {
    const qint64 total = expected.Items + expected.Transfers;
    progress.SetProgress(deleted.Items + deleted.Transfers, total, Line(deleted, expected));
}

// Rows beyond the count are transfers that the items' deletion freed; items beyond it, which
// others made deletable after the count, are rows that became free as well.
QString DeletionSteps::Line(Rows deleted, Rows expected) {
    const qint64 beyondItems = Beyond(deleted.Items, expected.Items);
    const qint64 beyond = beyondItems + Beyond(deleted.Transfers, expected.Transfers);
    const qint64 within = deleted.Items + deleted.Transfers - beyond;
    QString line =
        QStringLiteral("Удалено %1 из %2").arg(within).arg(expected.Items + expected.Transfers);
    if (beyond == 0)
        return line;
    const QString freed =
        beyondItems == 0 ? CountedPhrase(beyond, u"освободившийся перевод",
                                         u"освободившихся перевода", u"освободившихся переводов")
                         : CountedPhrase(beyond, u"освободившаяся запись", u"освободившиеся записи",
                                         u"освободившихся записей");
    return line + QStringLiteral(" (и ещё %1 %2)").arg(beyond).arg(freed);
}
