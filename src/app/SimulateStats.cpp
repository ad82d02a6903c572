/*
 * Computes percentiles, means and bootstrap intervals of medians, together with the seed mixing
 * and text hashing that make them repeatable. Both bootstrap functions take the median of the
 * data, draw resamples of the same size with a Generator started from the given seed, and read the
 * interval off the sorted resampled medians. No state is kept between calls, so equal arguments
 * give equal results. Empty input gives NaN instead of an error.
 */
#include "app/SimulateStats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bb {

namespace {

// Each step can be undone, both the xor with a shifted copy and the multiplication by an odd
// number, so different inputs always give different outputs. Zero maps to zero.
uint64_t Finalise(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// splitmix64: small, fast and good enough for resampling.
class Generator {
public:
    explicit Generator(uint64_t seed) : mState(seed) {}
    uint64_t Next() { return Finalise(mState += 0x9E3779B97F4A7C15ull); }
    // Uniform in [0, n); the modulo's bias is below n / 2^64.
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }

private:
    uint64_t mState;
};

// Needs at least one value and reorders `v`. nth_element puts the upper middle value in place with
// nothing larger before it, so for an even count the lower middle is the maximum of the front
// part: {4, 1, 3, 2} gives 3 and 2, hence 2.5. This avoids a full sort in every resample.
double MedianInPlace(std::vector<double>& v)
{
    const size_t n = v.size();
    const size_t mid = n / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const double upper = v[mid];
    if (n % 2 == 1)
        return upper;
    const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
    return lower + (upper - lower) * 0.5;
}

} // namespace

double SimulateStats::PercentileOfSorted(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // For {10, 20, 30, 40, 50} and p = 0.9, h is 3.6, so the result lies 0.6 of the way from 40 to
    // 50, which is 46. At p = 1 `hi` is held at the last index.
    p = std::clamp(p, 0.0, 1.0);
    const double h = p * static_cast<double>(sorted.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(h));
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

// Takes a copy to sort, so the caller's order is untouched.
double SimulateStats::Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return PercentileOfSorted(values, p);
}

double SimulateStats::Mean(const std::vector<double>& values)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

SimulateStats::Interval SimulateStats::BootstrapMedianDiff(const std::vector<std::pair<double, double>>& pairs,
                                                           int resamples, uint64_t seed, double level)
{
    Interval out;
    out.pairs = static_cast<int>(pairs.size());
    if (pairs.empty()) {
        out.diff = out.low = out.high = std::numeric_limits<double>::quiet_NaN();
        return out;
    }
    std::vector<double> a(pairs.size()), b(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        a[i] = pairs[i].first, b[i] = pairs[i].second;
    out.diff = MedianInPlace(b) - MedianInPlace(a);

    Generator rng(seed);
    std::vector<double> diffs;
    diffs.reserve(static_cast<size_t>(std::max(resamples, 1)));
    for (int r = 0; r < resamples; ++r) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            // One draw picks both values of a game. This keeps the pairs together, so variation
            // that a game shares between the tables largely cancels in the difference.
            const auto& [x, y] = pairs[rng.Below(pairs.size())];
            a[i] = x;
            b[i] = y;
        }
        diffs.push_back(MedianInPlace(b) - MedianInPlace(a));
    }
    std::sort(diffs.begin(), diffs.end());
    // At a level of 0.95 each tail is 0.025, so the bounds are the 2.5% and 97.5% points. With no
    // resamples they are NaN.
    const double tail = (1.0 - level) / 2.0;
    out.low = PercentileOfSorted(diffs, tail);
    out.high = PercentileOfSorted(diffs, 1.0 - tail);
    return out;
}

SimulateStats::Interval SimulateStats::BootstrapMedian(const std::vector<double>& values, int resamples, uint64_t seed,
                                                       double level)
{
    Interval out;
    out.pairs = static_cast<int>(values.size());
    if (values.empty()) {
        out.diff = out.low = out.high = std::numeric_limits<double>::quiet_NaN();
        return out;
    }
    // MedianInPlace reorders its argument, so it works on this scratch copy; draws come from the
    // untouched `values`.
    std::vector<double> draw(values);
    out.diff = MedianInPlace(draw);
    Generator rng(seed);
    std::vector<double> medians;
    medians.reserve(static_cast<size_t>(std::max(resamples, 1)));
    for (int r = 0; r < resamples; ++r) {
        for (double& v : draw)
            v = values[rng.Below(values.size())];
        medians.push_back(MedianInPlace(draw));
    }
    std::sort(medians.begin(), medians.end());
    const double tail = (1.0 - level) / 2.0;
    out.low = PercentileOfSorted(medians, tail);
    out.high = PercentileOfSorted(medians, 1.0 - tail);
    return out;
}

// Adding the constant first keeps a = 0 from passing through as zero. For a fixed a, different b
// always give different results.
uint64_t SimulateStats::Mix(uint64_t a, uint64_t b) { return Finalise(Finalise(a + 0x9E3779B97F4A7C15ull) ^ b); }

uint64_t SimulateStats::Hash(std::string_view text)
{
    uint64_t h = 0xCBF29CE484222325ull;
    // Reading bytes as unsigned gives the same hash whether or not plain char is signed.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

} // namespace bb
