#include "engine/host/FrameTimes.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

TEST(FrameTimesTest, OneLongFrameInAHundredShowsInTheLongestButNotInThe99thPercentile)
{
    FrameTimes times;
    EXPECT_EQ(times.PercentileMs(0.99), 0.0);
    for (int i = 0; i < 99; ++i)
        times.Record(1.04);
    times.Record(250.0); // past the last bucket: kept exactly as the longest
    EXPECT_EQ(times.Count(), 100u);
    EXPECT_NEAR(times.MeanMs(), (99 * 1.04 + 250.0) / 100, 1e-9);
    EXPECT_NEAR(times.PercentileMs(0.99), 1.1, 1e-9); // the upper edge of 1.04's bucket
    EXPECT_EQ(times.PercentileMs(1.0), 250.0);
    EXPECT_EQ(times.MaxMs(), 250.0);
    EXPECT_EQ(times.CountOver(1000.0 / 60.0), 1u);
    EXPECT_EQ(times.CountOver(0.5), 100u);
}

} // namespace
} // namespace bb
