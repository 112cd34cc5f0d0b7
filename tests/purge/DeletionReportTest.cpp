// What the user reads once a deletion has committed, for each thing it may have to tell.
#include "purge/DeletionReport.h"

#include <gtest/gtest.h>

namespace {

// Checks the exact Russian text shown after a deletion, with no database: each case pairs a
// hand-built deletion result and the counts still in the period with the whole expected message.
// Small helpers build the result in layers, starting from the deleted figures and adding kept
// rows, orphaned references or a failed count, each taking a deletion by value and returning the
// changed copy. The one parameterized test passes both inputs to the report and compares its text.
struct ReportCase {
    const char* name;
    RangePurge::Deletion deletion;
    std::optional<RangeCounts> remaining;
    QString text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReportCase; a failure then shows the case's name.
void PrintTo(const ReportCase& report, std::ostream* out) {
    *out << report.name;
}

// The order is items, pay sums, transfers, as in the message, but pay sums go to a field of their
// own.
RangePurge::Deletion Deleted(int items, int paySums, int transfers) {
    RangePurge::Deletion deletion;
    deletion.Deleted = RangeCounts{items, transfers};
    deletion.DeletedPaySums = paySums;
    return deletion;
}

// Kept rows are subtracted from those remaining: 3 items left with 1 kept announces 2 more to
// delete, while 1 left with 1 kept adds no such line.
RangePurge::Deletion WithKept(RangePurge::Deletion deletion, int items, int transfers) {
    deletion.Kept = {items, transfers};
    return deletion;
}

// The totals are given apart from the listed IDs: 7 items with five IDs end in "и другие", 1 pay
// sum with its one ID does not.
RangePurge::Deletion WithOrphans(RangePurge::Deletion deletion, int items, QList<qint64> first,
                                 int paySums, QList<qint64> firstPaySums) {
    deletion.Orphans.Items = items;
    deletion.Orphans.FirstItems = std::move(first);
    deletion.Orphans.PaySums = paySums;
    deletion.Orphans.FirstPaySums = std::move(firstPaySums);
    return deletion;
}

// Both cases without remaining counts pass nullopt; this flag alone makes the report say that
// reading them failed.
RangePurge::Deletion Unread(RangePurge::Deletion deletion) {
    deletion.CountFailed = true;
    return deletion;
}

// The figure 1 is part of the text, so it suits only cases that keep one row in total.
const QString Kept1 =
    QStringLiteral("Оставлены записи, с которыми в это время работали другие пользователи: 1.");

class DeletionReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(DeletionReportTest, TellsWhatWentAndWhatElseThereIs) {
    const ReportCase& report = GetParam();
    EXPECT_EQ(DeletionReport(report.deletion, report.remaining).Text(), report.text);
}

// The last argument turns each name into a test name, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Reports, DeletionReportTest,
    testing::Values(
        ReportCase{"AllWent", Deleted(9, 8, 4), RangeCounts{0, 0},
                   QStringLiteral("Удалено РПО: 9, сумм платежей: 8, переводов: 4.")},
        // The seven-digit figures of a large purge, whole.
        ReportCase{"Millions", Deleted(1234567, 2345678, 1000000), RangeCounts{0, 0},
                   QStringLiteral("Удалено РПО: 1234567, сумм платежей: 2345678, переводов: "
                                  "1000000.")},
        // Parents whose last children went are free now; the one kept is not among them.
        ReportCase{"ParentsFreedAndARowKept", WithKept(Deleted(9, 8, 4), 1, 0), RangeCounts{3, 0},
                   QStringLiteral("Удалено РПО: 9, сумм платежей: 8, переводов: 4.\n") + Kept1 +
                       QStringLiteral("\nТеперь в периоде можно удалить ещё РПО: 2, переводов: 0 "
                                      "— у них больше нет подчинённых записей. Их удалит "
                                      "следующее удаление.")},
        ReportCase{"OnlyTheKeptRowRemains", WithKept(Deleted(8, 8, 3), 1, 0), RangeCounts{1, 0},
                   QStringLiteral("Удалено РПО: 8, сумм платежей: 8, переводов: 3.\n") + Kept1},
        ReportCase{"ReferencesLeft",
                   WithOrphans(Deleted(9, 18, 3), 7, {30, 31, 32, 33, 34}, 1, {1000}),
                   RangeCounts{0, 0},
                   QStringLiteral("Удалено РПО: 9, сумм платежей: 18, переводов: 3.\nЗаписи, "
                                  "которые другие пользователи добавили или изменили во время "
                                  "удаления, ссылаются на удалённые записи: РПО — 7 (ID 30, 31, "
                                  "32, 33, 34 и другие), сумм платежей — 1 (ID 1000). Такие "
                                  "ссылки не даёт сделать только внешний ключ в базе данных.")},
        ReportCase{"RemainingUnread", Unread(Deleted(9, 8, 4)), std::nullopt,
                   QStringLiteral("Удалено РПО: 9, сумм платежей: 8, переводов: 4.\nНе удалось "
                                  "прочитать, что осталось в периоде.")},
        // Stopped after its commit, the deletion has nothing to say of what remains.
        ReportCase{"RemainingNotRead", Deleted(9, 8, 4), std::nullopt,
                   QStringLiteral("Удалено РПО: 9, сумм платежей: 8, переводов: 4.")},
        // Separate deletes count nothing.
        ReportCase{"AnOlderServer", RangePurge::Deletion{}, RangeCounts{0, 0},
                   QStringLiteral("Удаление выполнено.")}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

} // namespace
