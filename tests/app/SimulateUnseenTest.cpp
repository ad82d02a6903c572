// A simulator's worker skips the work of frames nobody sees (a control's tint, a ball's trail,
// the sparks of the hit effects): its games must play exactly as they play with that work done.

#include "app/GameProcess.h"
#include "engine/platform/Files.h"
#include "engine/TestScratchDir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace {

using bb::Files;
using bb::test::RunGame;
using bb::test::RunResult;
using bb::test::ScratchDir;

} // namespace

// The same games, once as workers play them (unseen) and once doing the look's work too: the
// reports are the same file byte for byte, and the games had bounces, hits and tools to show.
TEST(SimulateUnseenTest, WorkersPlayTheSameGamesAsFramesThatAreSeen)
{
    ScratchDir dir;
    const std::string common = " --no-plots --games 8 --jobs 4 --seed 3 --skill 0.3:1,0.8:1 --max-game-minutes 1.5";
    const RunResult unseen = RunGame("simulate" + common + " --out " + (dir / "unseen"));
    const RunResult seen = RunGame("simulate" + common + " --test-seen --out " + (dir / "seen"));
    ASSERT_EQ(unseen.exitCode, 0) << unseen.out;
    ASSERT_EQ(seen.exitCode, 0) << seen.out;
    const std::string report = Files::ReadAll(dir / "unseen/report.json").data;
    EXPECT_EQ(report, Files::ReadAll(dir / "seen/report.json").data);

    const nlohmann::json j = nlohmann::json::parse(report);
    ASSERT_EQ(j["games"].size(), 8u);
    for (const auto& g : j["games"]) {
        EXPECT_TRUE(g["ok"].get<bool>()) << g.dump();
        EXPECT_GT(g["collected"].get<int>(), 5) << g.dump();
        EXPECT_GT(g["tools"]["rank_up"].get<int>() + g["tools"]["double_ball"].get<int>(), 0) << g.dump();
    }
}
