// The shooter's difficulty tables from the online parameters "game_start_opts" and
// "game_ball_opts". The input is the two values: the text before the first line break is
// "game_start_opts" and the rest "game_ball_opts"; an input without a line break is given as
// both (one text may hold score_step, shoot_delay, ball and shoot entries).
//
// Each input starts a fresh game (a fresh strategy instance, as a new run has), asks for the
// volleys of a climbing score the way the launcher does, and pops every volley. Properties
// checked: the tables are never empty and stay within their caps, the pause stays a finite,
// non-negative number of seconds, every volley has a ball count the table offers and a
// finite launch.

#include "FuzzSupport.h"

#include "common/OnlineParams.h"
#include "common/SingletonRegistry.h"
#include "data/DataGameStrategy.h"
#include "engine/core/Random.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace bb;

void CheckTables(const DataGameStrategy& s)
{
    BB_FUZZ_CHECK(!s.ballStrategy.empty() && !s.shootStrategy.empty(), "a table is empty after the reset");
    // The online entries are capped; the built-in ones may come on top of a table that ended up empty.
    BB_FUZZ_CHECK(s.ballStrategy.size() <= 2 * DataGameStrategy::kMaxEntries, "%zu ball entries", s.ballStrategy.size());
    BB_FUZZ_CHECK(s.shootStrategy.size() <= 2 * DataGameStrategy::kMaxEntries, "%zu shoot entries", s.shootStrategy.size());
    // The pause has a floor but no ceiling (a positive change grows it at every step), so only
    // its being a usable number is checked.
    BB_FUZZ_CHECK(std::isfinite(s.delay) && s.delay >= 0, "the pause is %f", static_cast<double>(s.delay));
    BB_FUZZ_CHECK(std::isfinite(s.minDelay) && std::isfinite(s.incDelay), "the pause limits are not finite");
    BB_FUZZ_CHECK(s.mTotalBallWeight >= 0 && s.mTotalShootWeight >= 0, "a negative total weight");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bb::fuzz::InitProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    const std::string startOpts = cut == std::string::npos ? text : text.substr(0, cut);
    const std::string ballOpts = cut == std::string::npos ? text : text.substr(cut + 1);

    SingletonRegistry::ResetForTests();
    Random::Seed(20240611);
    OnlineParams::SetProvider([&](const std::string& key) {
        if (key == DataGameStrategy::kStartOptsName)
            return startOpts;
        if (key == DataGameStrategy::kBallOptsName)
            return ballOpts;
        return std::string();
    });

    DataGameStrategy& s = *DataGameStrategy::Instance();
    s.ResetAllData();
    CheckTables(s);
    // A game climbing through the score, as the launcher asks before each wave.
    for (int score : {0, 1, 5, 10, 50, 100, 1000, 100000, 2147483647}) {
        Strategy volleys = s.GetStrategyByScore(score);
        CheckTables(s);
        while (!volleys.IsEmpty()) {
            const int balls = volleys.PopOneBall();
            bool offered = false;
            for (const BallStrategy& ball : s.ballStrategy)
                offered |= ball.ballNum == balls;
            BB_FUZZ_CHECK(offered, "a volley of %d balls, which no entry offers", balls);
            const auto [angle, speed] = volleys.PopOneShoot();
            BB_FUZZ_CHECK(std::isfinite(angle) && std::isfinite(speed), "a launch that is not finite");
        }
    }
    OnlineParams::SetProvider({});
    SingletonRegistry::ResetForTests();
    return 0;
}
