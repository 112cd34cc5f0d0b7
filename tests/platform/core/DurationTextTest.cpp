/*
 * Checks the texts for time left and time elapsed, both given in milliseconds.
 */
#include "platform/core/DurationText.h"

#include <gtest/gtest.h>

namespace {

TEST(DurationText, WritesTheTimeLeftInMinutesAndSecondsRoundedUp) {
    // Rounding up keeps 1 ms from reading as 0:00, and an hour stays 60:00, with no hours field.
    EXPECT_EQ(RemainingText(0), QStringLiteral(", осталось ~0:00"));
    EXPECT_EQ(RemainingText(1), QStringLiteral(", осталось ~0:01"));
    EXPECT_EQ(RemainingText(61'000), QStringLiteral(", осталось ~1:01"));
    EXPECT_EQ(RemainingText(3'600'000), QStringLiteral(", осталось ~60:00"));
}

TEST(DurationText, CountsTheTimeInMinutesAndSeconds) {
    // Elapsed time is cut to whole seconds instead, so 999 ms is still 0:00.
    EXPECT_EQ(ElapsedText(999), QStringLiteral("Прошло 0:00"));
    EXPECT_EQ(ElapsedText(7'400), QStringLiteral("Прошло 0:07"));
    EXPECT_EQ(ElapsedText(61'000), QStringLiteral("Прошло 1:01"));
    EXPECT_EQ(ElapsedText(3'600'000), QStringLiteral("Прошло 60:00"));
}

} // namespace
