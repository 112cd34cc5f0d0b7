#include "platform/core/ProgressEstimate.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressEstimateTest, KnowsNothingBeforeTheFirstReading) {
    const ProgressEstimate estimate;
    EXPECT_FALSE(estimate.Known());
    EXPECT_EQ(estimate.Done(), 0);
    EXPECT_EQ(estimate.RemainingMs(), std::nullopt);
}

// The rate is the one seen since the first reading: what went before it (connecting, the
// first rows) does not count.
TEST(ProgressEstimateTest, GivesTheTimeLeftOnceTheReadingsSpanTwoSeconds) {
    ProgressEstimate estimate;
    estimate.Report(100, 1100, 400);
    estimate.Report(300, 1100, 1400);
    EXPECT_EQ(estimate.RemainingMs(), std::nullopt) << "one second is not enough to go on";
    estimate.Report(500, 1100, 2400);
    // 400 units in 2 s: 600 more take 3 s.
    EXPECT_EQ(estimate.RemainingMs(), 3000);
    estimate.Report(1000, 1100, 4000);
    EXPECT_EQ(estimate.RemainingMs(), 400);
}

// Work may go past the total it counted on; the total stays, and the time left is unknown.
TEST(ProgressEstimateTest, NeverGoesBackAndKnowsNoTimeLeftPastTheTotal) {
    ProgressEstimate estimate;
    estimate.Report(50, 100, 0);
    estimate.Report(40, 100, 500);
    EXPECT_EQ(estimate.Done(), 50);
    estimate.Report(90, 100, 2500);
    EXPECT_EQ(estimate.RemainingMs(), 625);
    estimate.Report(130, 100, 3000);
    EXPECT_EQ(estimate.Done(), 130);
    EXPECT_EQ(estimate.Total(), 100);
    EXPECT_EQ(estimate.RemainingMs(), std::nullopt);
}

// Stopped, a deletion rolls back: what it did so far tells nothing of what is left.
TEST(ProgressEstimateTest, KnowsNoTimeLeftOnceAStopIsAccepted) {
    ProgressEstimate estimate;
    estimate.Report(0, 100, 0);
    estimate.Report(20, 100, 2000);
    ASSERT_EQ(estimate.RemainingMs(), 8000);
    estimate.StopAccepted();
    EXPECT_EQ(estimate.RemainingMs(), std::nullopt);
    estimate.Report(40, 100, 4000);
    EXPECT_EQ(estimate.RemainingMs(), std::nullopt);
    EXPECT_EQ(estimate.Done(), 40);
}

TEST(ProgressEstimateTest, NoRateNoGuess) {
    ProgressEstimate estimate;
    estimate.Report(0, 100, 0);
    estimate.Report(0, 100, 5000);
    EXPECT_EQ(estimate.RemainingMs(), std::nullopt);
}

TEST(ProgressEstimateTest, HoldsHostSizedRuns) {
    ProgressEstimate estimate;
    estimate.Report(0, 80'000'000, 0);
    estimate.Report(1'000'000, 80'000'000, 60'000);
    EXPECT_EQ(estimate.RemainingMs(), 79LL * 60'000);
}

} // namespace
