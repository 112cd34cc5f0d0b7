// What a progress line says, from the work's step and how far it is.
#include "console/TerminalProgress.h"

#include <gtest/gtest.h>

namespace {

const QString Deleted = QStringLiteral("Удалено %1 из %2");

TEST(TerminalProgress, BeforeAnyCountTheStepAndTheTimeSoFar) {
    const ProgressEstimate none;
    EXPECT_EQ(TerminalProgress::Line(QStringLiteral("Подсчёт РПО…"), none, QString(), 65'000, true),
              QStringLiteral("Подсчёт РПО… Прошло 1:05"));
}

TEST(TerminalProgress, ABarOnATerminalAndTheTimeLeftOnceKnown) {
    ProgressEstimate progress;
    progress.Report(0, 12, 0);
    EXPECT_EQ(TerminalProgress::Line(QStringLiteral("Удаление РПО…"), progress, Deleted, 500, true),
              QStringLiteral("Удаление РПО… [....................] Удалено 0 из 12"));
    progress.Report(6, 12, 3000);
    EXPECT_EQ(
        TerminalProgress::Line(QStringLiteral("Удаление РПО…"), progress, Deleted, 3000, true),
        QStringLiteral("Удаление РПО… [##########..........] Удалено 6 из 12, осталось ~0:03"));
    EXPECT_EQ(
        TerminalProgress::Line(QStringLiteral("Удаление РПО…"), progress, Deleted, 3000, false),
        QStringLiteral("Удаление РПО… Удалено 6 из 12, осталось ~0:03"));
    progress.Report(12, 12, 6000);
    EXPECT_TRUE(
        TerminalProgress::Line(QStringLiteral("Удаление РПО…"), progress, Deleted, 6000, true)
            .startsWith(QStringLiteral("Удаление РПО… [####################] Удалено 12 из 12")));
}

// A range whose count was nothing may still delete a transfer the count did not name.
TEST(TerminalProgress, MoreDoneThanExpectedFillsTheBarAndNoMore) {
    ProgressEstimate progress;
    progress.Report(1, 0, 0);
    EXPECT_EQ(
        TerminalProgress::Line(QStringLiteral("Удаление переводов…"), progress, Deleted, 0, true),
        QStringLiteral("Удаление переводов… [####################] Удалено 1 из 1"));
}

} // namespace
