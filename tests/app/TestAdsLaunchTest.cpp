/*
 * Runs the game executable headless for five frames with a different --test-ads file each time,
 * and searches the merged output for the line that file should cause. A last run reuses the good
 * file with --device none, where no TestAds line may appear. None of the runs may log an [error],
 * so a bad settings file costs a message and not the run.
 */
#include "app/GameProcess.h"

#include "engine/TestScratchDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace bb::test {
namespace {

// The game's output with its log lines.
std::string RunWithLog(const std::string& args)
{
    std::string command = BB_BOUNCEBACK_EXE;
    command += ' ';
    command += args;
    command += " 2>&1";
    return RunCommand(command).out;
}

TEST(TestAdsLaunch, TheEmulatedPhoneReadsItsTestAdSettingsAndFallsBackOnABadFile)
{
    ScratchDir dir;
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the first run.
    std::ofstream(dir / "good.json") << R"({"fill_rate": 0.25, "video_length": 5})";
    std::ofstream(dir / "bad.json") << "{\"fill_rate\": ";
    // 70 * 1024 is 71,680 characters, over the 65,536 limit. The text is valid JSON, so only its
    // size can be the reason to refuse it.
    std::ofstream(dir / "big.json") << "{\"x\": \"" << std::string(70 * 1024, 'x') << "\"}";
    const std::string base = "--headless --frames 5 --data-dir " + dir.Path() + " --test-ads ";

    const std::string goodFile = dir / "good.json";
    const std::string good = RunWithLog(base + goodFile);
    // good.json gives no latency: the 1 s shows that a key left out keeps its default.
    const std::string described = ": fill rate 0.25, load latency 1 s, video 5 s";
    EXPECT_NE(good.find(goodFile + described), std::string::npos) << good;
    const std::string bad = RunWithLog(base + dir / "bad.json");
    EXPECT_NE(bad.find("is not a JSON object; every test network uses the defaults"), std::string::npos) << bad;
    const std::string big = RunWithLog(base + dir / "big.json");
    EXPECT_NE(big.find("is larger than 65536 bytes"), std::string::npos) << big;
    const std::string missing = RunWithLog(base + dir / "none.json");
    EXPECT_NE(missing.find("cannot read"), std::string::npos) << missing;

    // Without the phone there are no ad networks to set.
    const std::string none = RunWithLog(base + goodFile + " --device none");
    EXPECT_EQ(none.find("TestAds"), std::string::npos) << none;
    for (const std::string& out : {good, bad, big, missing, none})
        EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
}

} // namespace
} // namespace bb::test
