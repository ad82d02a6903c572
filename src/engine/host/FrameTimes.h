#pragma once

#include <array>
#include <cstdint>

namespace bb {

// The wall time the frame loop spends inside each frame (the game's work, not the wait for the
// next one): how many frames, their mean, a high percentile and the longest. Kept in buckets
// of 0.1 ms up to 200 ms (longer ones share the last bucket, the longest is kept exactly), so
// recording a frame is constant work and a run of millions of frames keeps no list.
class FrameTimes {
public:
    void Record(double ms);

    uint64_t Count() const { return mCount; }
    double MeanMs() const { return mCount == 0 ? 0.0 : mTotalMs / static_cast<double>(mCount); }
    double MaxMs() const { return mMaxMs; }
    // The time that `fraction` of the frames (0.99: ninety-nine in a hundred) took at most, to
    // the bucket's upper edge.
    double PercentileMs(double fraction) const;
    // Frames longer than `ms` (a whole 60 Hz frame is 16.7 ms), to the bucket.
    uint64_t CountOver(double ms) const;

private:
    static constexpr double kBucketMs = 0.1;
    static constexpr int kBuckets = 2000;

    std::array<uint32_t, kBuckets> mBuckets{};
    uint64_t mCount = 0;
    double mTotalMs = 0;
    double mMaxMs = 0;
};

} // namespace bb
