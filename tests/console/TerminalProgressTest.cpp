// What a progress line says, from the work's step and how far it is.
#include "console/TerminalProgress.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalProgress, BeforeAnyCountTheStepAndTheTimeSoFar) {
    const ProgressEstimate none;
    EXPECT_EQ(TerminalProgress::Line(QStringLiteral("Подсчёт РПО…"), none, QString(), 65'000, true),
              QStringLiteral("Подсчёт РПО… Прошло 1:05"));
}

TEST(TerminalProgress, ABarOnATerminalAndTheTimeLeftOnceKnown) {
    ProgressEstimate progress;
    progress.Report(0, 12, 0);
    const QString none = QStringLiteral("Удалено 0 из 12");
    EXPECT_EQ(TerminalProgress::Line(QStringLiteral("Удаление РПО…"), progress, none, 500, true),
              QStringLiteral("Удаление РПО… [....................] Удалено 0 из 12"));
    progress.Report(6, 12, 3000);
    const QString half = QStringLiteral("Удалено 6 из 12");
    EXPECT_EQ(
        TerminalProgress::Line(QStringLiteral("Удаление РПО…"), progress, half, 3000, true),
        QStringLiteral("Удаление РПО… [##########..........] Удалено 6 из 12, осталось ~0:03"));
    EXPECT_EQ(TerminalProgress::Line(QStringLiteral("Удаление РПО…"), progress, half, 3000, false),
              QStringLiteral("Удаление РПО… Удалено 6 из 12, осталось ~0:03"));
}

// The transfers that the items' deletion freed come beyond the rows counted on: from the total
// on, no bar stands full while deletes still run, and no time left is guessed.
TEST(TerminalProgress, PastTheTotalNoBarAndNoTimeLeft) {
    ProgressEstimate progress;
    progress.Report(6, 12, 0);
    progress.Report(13, 12, 3000);
    EXPECT_EQ(
        TerminalProgress::Line(QStringLiteral("Удаление переводов…"), progress,
                               QStringLiteral("Удалено 12 из 12 (и ещё 1 освободившийся "
                                              "перевод)"),
                               3000, true),
        QStringLiteral("Удаление переводов… Удалено 12 из 12 (и ещё 1 освободившийся перевод)"));
}

} // namespace
