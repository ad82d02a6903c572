#pragma once

#include "promotion/PromotionRandom.h"

#include <optional>
#include <utility>
#include <vector>

namespace bb {

// The promotion's weighted random choice (random icon, random app, random picture). Candidates
// are added in list order with their weights; each is chosen with probability weight / total,
// so one of weight 0 is never chosen, and with a total of 0 nothing is. Weights must not be
// negative (the catalogue reader makes sure of it).
//
// Pick(r) walks the recorded pairs (running total, candidate) from the last to the first and
// stops at the first whose running total is at most r: the result is the candidate with the
// smallest running total above r.
template<typename T>
class WeightedChoice {
public:
    void Add(int weight, T candidate)
    {
        mTotal += weight;
        mPairs.emplace_back(mTotal, std::move(candidate));
    }
    int Total() const { return mTotal; }
    bool Empty() const { return mPairs.empty(); }

    std::optional<T> Pick(int r) const
    {
        std::optional<T> result;
        for (auto it = mPairs.rbegin(); it != mPairs.rend(); ++it) {
            if (it->first <= r)
                break;
            result = it->second;
        }
        return result;
    }
    // Pick with r uniform in [0, total) (0 when the total is 0), from the promotion's own
    // stream (PromotionRandom), never the game's.
    std::optional<T> PickRandom() const
    {
        if (mPairs.empty())
            return std::nullopt;
        return Pick(PromotionRandom::Range(mTotal));
    }

private:
    int mTotal = 0;
    std::vector<std::pair<int, T>> mPairs;
};

} // namespace bb
