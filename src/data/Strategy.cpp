/*
 * Draws a whole queue of volleys at construction and then hands it out from the front. FillBalls
 * and FillShoot each turn random numbers into table entries through Select, put their draws in
 * order and store them in ballsNum and shootVelocity. The two queues are filled to the same length
 * but popped separately, and IsEmpty looks at the ball queue alone, so a caller has to pop one of
 * each per volley to keep them in step. ReadInt, ReadFloat and Split use no object state and turn
 * table text into values.
 */
#include "data/Strategy.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace bb {

Strategy::Strategy(const std::vector<BallStrategy>& ballStrategy, int totalBallWeight,
                   const std::vector<ShootStrategy>& shootStrategy, int totalShootWeight)
{
    // Both lists always hold one entry per volley, so a queue is drawn only when both tables
    // have something to draw from.
    if (ballStrategy.empty() || shootStrategy.empty()) {
        Log::Warn("Strategy no tables to draw from (ball entries {}, shoot entries {}); the queue is empty",
                  ballStrategy.size(), shootStrategy.size());
        return;
    }
    // Balls are drawn before launches; swapping the two calls would give a different queue for the
    // same run of random numbers.
    FillBalls(ballStrategy, totalBallWeight);
    FillShoot(shootStrategy, totalShootWeight);
}

void Strategy::FillBalls(const std::vector<BallStrategy>& ballStrategy, int totalBallWeight)
{
    std::vector<int> drawn;
    drawn.reserve(MAX_PRELOAD);
    for (int i = 0; i < MAX_PRELOAD; ++i) {
        // Weights 1, 3 and 6 have the cumulative weights 1, 4 and 10 and the total 10. Then r = 4
        // passes the first two, since 4 is not greater than 4, and selects the third entry.
        const int r = Random::Range(totalBallWeight);
        const BallStrategy& selected = ballStrategy[Select(ballStrategy, r)];
        drawn.push_back(selected.ballNum);
        Log::Info("Strategy FillBalls totalWeight: {} random number: {}, selected weight: {}, selected num: {}",
                  totalBallWeight, r, selected.weight, selected.ballNum);
    }
    // Within one queue the volleys grow: smallest first.
    std::sort(drawn.begin(), drawn.end());
    ballsNum.assign(drawn.begin(), drawn.end());
}

void Strategy::FillShoot(const std::vector<ShootStrategy>& shootStrategy, int totalShootWeight)
{
    // Pointers into the caller's list, valid because the list stays unchanged during this call;
    // sorting moves only the pointers.
    std::vector<const ShootStrategy*> selections;
    selections.reserve(MAX_PRELOAD);
    for (int i = 0; i < MAX_PRELOAD; ++i)
        selections.push_back(&shootStrategy[Select(shootStrategy, Random::Range(totalShootWeight))]);
    // Heaviest entry first.
    std::stable_sort(selections.begin(), selections.end(),
                     [](const ShootStrategy* a, const ShootStrategy* b) { return a->weight < b->weight; });
    // Reversing also turns round draws of equal weight: weights 5 (a), 2 (b), 5 (c) sort to b, a,
    // c and end as c, a, b.
    std::reverse(selections.begin(), selections.end());

    for (const ShootStrategy* selected : selections) {
        // With centerWeight 70 the values 0 to 69 hit the centre band. The other 30 percent are
        // split by a second draw, about 15 percent for each outer band.
        const int p = Random::Range(100);
        const bool hitCenter = p < selected->centerWeight;
        float vel = 0;
        if (hitCenter)
            vel = Random::Range(selected->minCenterVel, selected->maxCenterVel);
        else if (Random::Range(2) == 1)
            vel = Random::Range(selected->maxCenterVel, selected->maxVel);
        else
            vel = Random::Range(selected->minVel, selected->minCenterVel);
        shootVelocity.emplace_back(selected->angle, vel);
        Log::Info("Strategy FillShoot selected.angle: {}, selected.centerWeight: {}, weight: {} hit center: {}, "
                  "angle: {}, vel: {}",
                  selected->angle, selected->centerWeight, selected->weight, hitCenter, selected->angle, vel);
    }
}

int Strategy::PopOneBall()
{
    if (ballsNum.empty()) {
        Log::Warn("Strategy PopOneBall on an empty queue; no balls this volley");
        return 0;
    }
    // Copied out first, because pop_front destroys the element that front() refers to.
    const int num = ballsNum.front();
    ballsNum.pop_front();
    return num;
}

std::pair<float, float> Strategy::PopOneShoot()
{
    if (shootVelocity.empty()) {
        Log::Warn("Strategy PopOneShoot on an empty queue; no launch this volley");
        return {0.0f, 0.0f};
    }
    const std::pair<float, float> shoot = shootVelocity.front();
    shootVelocity.pop_front();
    return shoot;
}

std::string Strategy::ToString() const { return "Strategy: "; }

std::optional<int> Strategy::ReadInt(std::string_view field)
{
    int value = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    // from_chars stops at the first character it cannot use, so "12x" reads 12 but leaves ptr
    // short of the end and is refused. An integer such as 3000000000 comes back with an error
    // code.
    if (field.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<float> Strategy::ReadFloat(std::string_view field)
{
    float value = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value, std::chars_format::general);
    // The finite check is needed because from_chars also accepts the words "inf" and "nan".
    if (field.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::vector<std::string_view> Strategy::Split(std::string_view text, char separator)
{
    // The pieces are views into `text`, so the characters behind it must outlive them.
    std::vector<std::string_view> pieces;
    size_t begin = 0;
    while (true) {
        const size_t at = text.find(separator, begin);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(begin));
            return pieces;
        }
        pieces.push_back(text.substr(begin, at - begin));
        // After a trailing separator `begin` equals the text's size, which substr accepts, so "a/"
        // gives "a" and an empty piece.
        begin = at + 1;
    }
}

} // namespace bb
