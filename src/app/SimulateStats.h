#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace bb {

// The statistics of the balance simulator, written out here so that a report is the same on
// every machine and toolchain (the standard library's distributions are not).
class SimulateStats {
public:
    // The p-quantile (p in [0, 1]) with linear interpolation between the order statistics
    // (p = 0.5 of an even count is the mean of the two middle values); NaN for no values.
    static double Percentile(std::vector<double> values, double p);
    static double PercentileOfSorted(const std::vector<double>& sorted, double p);
    static double Mean(const std::vector<double>& values);

    // The median of b minus the median of a, with a bootstrap percentile interval at `level`.
    // The games are paired (pairs[i] = game i's figure with table A and with table B, same
    // seed): each resample draws games with replacement and takes both medians over the same
    // draw. Deterministic for a seed.
    struct Interval {
        double diff = 0;
        double low = 0;
        double high = 0;
        int pairs = 0;
        // The interval holds 0: the difference may well be noise.
        bool HoldsZero() const { return low <= 0 && high >= 0; }
    };
    static Interval BootstrapMedianDiff(const std::vector<std::pair<double, double>>& pairs, int resamples,
                                        uint64_t seed, double level = 0.95);
    // The median of one sample with its bootstrap percentile interval (in `diff`, `low`, `high`).
    static Interval BootstrapMedian(const std::vector<double>& values, int resamples, uint64_t seed,
                                    double level = 0.95);

    // A 64-bit mixer (splitmix64's finaliser) for deriving seeds: Mix(a, b) != Mix(b, a).
    static uint64_t Mix(uint64_t a, uint64_t b);
    // A stable 64-bit hash of a text (FNV-1a), for seeding per figure.
    static uint64_t Hash(std::string_view text);
};

} // namespace bb
