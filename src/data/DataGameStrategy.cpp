/*
 * Turns the score into difficulty for the volleys. A reset clears the state, loads two online
 * parameters through ReadStartOpts and ReadBallOpts, fills gaps from the built-in text and applies
 * one table step. After that GetStrategyByScore drives the changes: AdjustStrategy decides whether
 * the score has moved far enough, then steps the pause and both tables together. The table steps
 * also rebuild the sort order, relativeWeight and the totals, so a weight changed elsewhere leaves
 * these stale until the next step.
 */
#include "data/DataGameStrategy.h"

#include "common/OnlineParams.h"
#include "common/Utils.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace bb {

namespace {

// Weights come from the online tables, so sums and drifts saturate instead of overflowing.
int SaturatingAdd(int a, int b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A configured value as it may appear in a log line.
std::string Preview(std::string_view text) { return Log::Quote(text, 40); }

// A broken table can hold thousands of bad entries; the first few are enough to find the fault.
constexpr int kLoggedSkips = 5;

// Appends to what the table already holds and does not clear it, so repeated calls accumulate up
// to kMaxEntries. Entry must offer a static Parse that returns an optional and fills the error
// text.
template<typename Entry>
void AppendEntries(std::string_view confStr, const char* kind, std::vector<Entry>& table)
{
    int skipped = 0;
    int full = 0;
    for (std::string_view piece : Strategy::Split(confStr, ',')) {
        if (table.size() >= DataGameStrategy::kMaxEntries) {
            ++full;
            continue;
        }
        std::string error;
        if (std::optional<Entry> entry = Entry::Parse(piece, error)) {
            table.push_back(*entry);
            continue;
        }
        // With 8 bad entries, five are logged here and the summary below reports 3 more.
        if (++skipped <= kLoggedSkips)
            Log::Warn("Strategy skipped {} entry \"{}\": {}", kind, Preview(piece), error);
    }
    if (skipped > kLoggedSkips)
        Log::Warn("Strategy skipped {} more {} entries", skipped - kLoggedSkips, kind);
    if (full > 0)
        Log::Warn("Strategy {} table is full ({} entries); {} entries skipped", kind, DataGameStrategy::kMaxEntries,
                  full);
}

// The online text of a parameter, or "" (logged) when it is too long to be a real configuration.
std::string ReadParam(const char* name)
{
    std::string text = OnlineParams::Get(name);
    if (text.size() > DataGameStrategy::kMaxParamLength) {
        Log::Warn("Strategy {} is {} characters long (limit {}); ignoring it", name, text.size(),
                  DataGameStrategy::kMaxParamLength);
        return {};
    }
    return text;
}

} // namespace

// inited has to be false before InitFromUmeng, which otherwise returns at once and leaves the
// tables empty. Because of the two steps at the end, play starts from stepped weights: the
// built-in one-ball entry begins at 60, not 65.
void DataGameStrategy::ResetAllData()
{
    inited = false;
    ballStrategy.clear();
    shootStrategy.clear();
    mScore = 0;
    mTotalBallWeight = 0;
    mTotalShootWeight = 0;
    mStep = 0;
    delay = 0;
    minDelay = 0;
    incDelay = 0;
    InitFromUmeng();
    AdjustBallStrategy();
    AdjustShootStrategy();
}

void DataGameStrategy::InitFromUmeng()
{
    if (inited)
        return;
    ReadStartOpts(ReadParam(kStartOptsName));
    // A delay still at 0 stands for no accepted shoot_delay; a configured pause of 0 therefore
    // takes all three defaults too.
    if (delay == 0) {
        delay = kDefaultDelay;
        minDelay = kDefaultMinDelay;
        incDelay = kDefaultIncDelay;
    }
    ReadBallOpts(ReadParam(kBallOptsName));
    if (!ballStrategy.empty() && !shootStrategy.empty()) {
        inited = true;
        return;
    }
    Log::Info("Strategy online tables incomplete (ball entries {}, shoot entries {}); adding the built-in tables",
              ballStrategy.size(), shootStrategy.size());
    inited = InitFromDefault();
}

// The built-in text carries both tables, so when just one was missing, the other gets the built-in
// entries added behind its online ones, as far as kMaxEntries allows.
bool DataGameStrategy::InitFromDefault()
{
    ReadBallOpts(kDefaultBallOpts);
    return !ballStrategy.empty() && !shootStrategy.empty();
}

void DataGameStrategy::ReadStartOpts(std::string_view text)
{
    for (const auto& [key, value] : Utils::ParseUmengParam(text)) {
        if (key == "score_step") {
            if (std::optional<int> step = Strategy::ReadInt(value))
                mStep = *step;
            else
                Log::Warn("Strategy score_step \"{}\" is not an integer; keeping {}", Preview(value), mStep);
        } else if (key == "shoot_delay") {
            const std::vector<std::string_view> parts = Strategy::Split(value, '/');
            if (parts.size() != 3) {
                Log::Warn("Strategy shoot_delay \"{}\" has {} parts instead of 3; ignoring it", Preview(value),
                          parts.size());
                continue;
            }
            const std::optional<float> d = Strategy::ReadFloat(parts[0]);
            const std::optional<float> least = Strategy::ReadFloat(parts[1]);
            const std::optional<float> change = Strategy::ReadFloat(parts[2]);
            // A negative or endless pause is not a game; such a value is treated as unreadable.
            const bool usable = d && least && change && *d >= 0 && *d <= kMaxDelay && *least >= 0 &&
                                *least <= kMaxDelay && *change >= -kMaxDelay && *change <= kMaxDelay;
            // The three parts are checked before one is stored, so delay, minDelay and incDelay
            // change together or not at all.
            if (!usable) {
                Log::Warn("Strategy shoot_delay \"{}\" is not three pauses in seconds; ignoring it", Preview(value));
                continue;
            }
            delay = *d;
            minDelay = *least;
            incDelay = *change;
        }
    }
}

void DataGameStrategy::ReadBallOpts(std::string_view text)
{
    for (const auto& [key, value] : Utils::ParseUmengParam(text)) {
        if (key == "ball")
            ParseBallParams(value);
        else if (key == "shoot")
            ParseShootParams(value);
    }
}

void DataGameStrategy::ParseBallParams(std::string_view confStr) { AppendEntries(confStr, "ball", ballStrategy); }

void DataGameStrategy::ParseShootParams(std::string_view confStr) { AppendEntries(confStr, "shoot", shootStrategy); }

void DataGameStrategy::AdjustStrategy(int score)
{
    // The 64-bit difference cannot overflow. With mStep 0 an unchanged score already passes, so
    // the tables step on each call.
    if (static_cast<int64_t>(score) - mScore < mStep)
        return;
    // The score itself becomes the new base, so a jump over several distances gives one step: with
    // mStep 50 and mScore 0, a score of 130 steps once and the next step waits for 180.
    mScore = score;
    delay += incDelay;
    if (delay < minDelay)
        delay = minDelay;
    AdjustBallStrategy();
    AdjustShootStrategy();
}

// Sums taken before the sort would not match the new order, so relativeWeight is built last. After
// a reset with the built-in table the sorted weights are 10, 15, 15, 15, 60 and the relative
// weights 10, 25, 40, 55, 115, the last being mTotalBallWeight.
void DataGameStrategy::AdjustBallStrategy()
{
    mTotalBallWeight = 0;
    for (BallStrategy& ball : ballStrategy) {
        // The built-in one-ball entry falls by 5 a step from 65 to 20; the next step gives 15,
        // under its floor of 20, and it returns to 65.
        int weight = SaturatingAdd(ball.weight, ball.increament);
        if (weight > ball.maxWeight)
            weight = ball.maxWeight;
        // A weight that sinks under its floor starts again from its ceiling.
        if (weight < ball.minWeight)
            weight = ball.maxWeight;
        ball.weight = weight;
        mTotalBallWeight = SaturatingAdd(mTotalBallWeight, weight);
    }
    std::stable_sort(ballStrategy.begin(), ballStrategy.end(),
                     [](const BallStrategy& a, const BallStrategy& b) { return a.weight < b.weight; });
    int running = 0;
    for (BallStrategy& ball : ballStrategy) {
        running = SaturatingAdd(running, ball.weight);
        ball.relativeWeight = running;
        Log::Info("AdjustBallStrategy ball num: {}, weight: {}, relay weight: {}", ball.ballNum, ball.weight,
                  ball.relativeWeight);
    }
}

// Launch weights do not drift, so the total doubles as the running sum. What moves is
// centerWeight, which is held at minCenterWeight when it would fall below, instead of starting
// over as a ball weight does.
void DataGameStrategy::AdjustShootStrategy()
{
    mTotalShootWeight = 0;
    std::stable_sort(shootStrategy.begin(), shootStrategy.end(),
                     [](const ShootStrategy& a, const ShootStrategy& b) { return a.weight < b.weight; });
    for (ShootStrategy& shoot : shootStrategy) {
        shoot.relativeWeight = SaturatingAdd(mTotalShootWeight, shoot.weight);
        mTotalShootWeight = shoot.relativeWeight;
        shoot.centerWeight = SaturatingAdd(shoot.centerWeight, shoot.centerWeightInceament);
        if (shoot.centerWeight < shoot.minCenterWeight)
            shoot.centerWeight = shoot.minCenterWeight;
    }
}

// A first call without a reset steps the tables in ResetAllData and may step them again in
// AdjustStrategy, depending on score and mStep.
Strategy DataGameStrategy::GetStrategyByScore(int score)
{
    if (!inited) {
        Log::Warn("Strategy asked for volleys before the game reset the tables; resetting them now");
        ResetAllData();
    }
    AdjustStrategy(score);
    return Strategy(ballStrategy, mTotalBallWeight, shootStrategy, mTotalShootWeight);
}

} // namespace bb
