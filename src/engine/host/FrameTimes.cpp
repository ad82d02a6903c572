/*
 * Sorts frame times into fixed buckets, then answers percentile and count questions by walking
 * them in order.
 */
#include "engine/host/FrameTimes.h"

#include <algorithm>
#include <cmath>

namespace bb {

void FrameTimes::Record(double ms)
{
    ms = std::max(ms, 0.0);
    const int bucket = std::min(static_cast<int>(ms / kBucketMs), kBuckets - 1);
    ++mBuckets[static_cast<size_t>(bucket)];
    ++mCount;
    mTotalMs += ms;
    mMaxMs = std::max(mMaxMs, ms);
}

double FrameTimes::PercentileMs(double fraction) const
{
    if (mCount == 0)
        return 0;
    // The rank is rounded up: half of 3 frames is 1.5, so the walk looks for the second shortest.
    const auto wanted = static_cast<uint64_t>(std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(mCount)));
    uint64_t seen = 0;
    for (int i = 0; i < kBuckets; ++i) {
        seen += mBuckets[static_cast<size_t>(i)];
        // Without seen > 0, a fraction of 0 would stop at an empty first bucket. The last bucket
        // has no upper edge, so it answers with the exact maximum.
        if (seen >= wanted && seen > 0)
            return i == kBuckets - 1 ? mMaxMs : std::min(mMaxMs, (i + 1) * kBucketMs);
    }
    return mMaxMs;
}

uint64_t FrameTimes::CountOver(double ms) const
{
    const int from = std::min(static_cast<int>(ms / kBucketMs) + 1, kBuckets - 1);
    uint64_t n = 0;
    for (int i = from; i < kBuckets; ++i)
        n += mBuckets[static_cast<size_t>(i)];
    return n;
}

} // namespace bb
