// Twenty game ends of the built-in player bot against the real dev server, every ad network on
// its test ads, the own promotion on, "times" = 3 and menu videos allowed at every menu screen
// ("video_menu" = 0): read back from the analytics journal, the smart interstitial comes at every
// third game end and at no other, and no two full-screen ads the player did not ask for start
// within a minute (3,600 frames) of each other. About 150,000 frames: a few seconds in a release
// build, under a minute under the sanitizers.

#include "app/GameProcess.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"
#include "support/DevServerProcess.h"
#include "support/JsonLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace bb::test {
namespace {

const std::string kSample = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample";
constexpr int kGameEnds = 20;
constexpr int64_t kMinuteOfFrames = 60 * 60;

struct Ad {
    int64_t frame;
    std::string key, network;
    bool requested; // the player pressed for it (a video offer accepted just before)
};

TEST(AdPacingRunTest, TimesThreeGivesAnInterstitialEveryThirdGameEndAndNoTwoUnaskedAdsWithinAMinute)
{
    ScratchDir dir;
    nlohmann::json params = nlohmann::json::parse(Files::ReadAll(kSample + "/params.json").data);
    params["full_opts_extra"] = "times=3;video_cap=100;video_menu=0;delay=2";
    ASSERT_TRUE(Files::WriteAtomic(dir / "params.json", params.dump()));
    ASSERT_TRUE(Files::WriteAtomic(
        dir / "testads.json",
        std::string_view(R"({"load_latency": 0.5, "init_latency": 0.2, "video_length": 5, "skip_after": 3})")));
    DevServerProcess server({"--params", dir / "params.json", "--root", kSample + "/remote_config"});
    ASSERT_TRUE(server.Ok());
    const std::string data = dir / "data";
    const RunResult run = RunGameLogged("--headless --autoplay --skill 0 --seed 1 --frames 150000 --summary --data-dir " +
                                            data + " --online-params " + server.Base() + "/params --promo-base " +
                                            server.Base() + " --test-ads " + dir / "testads.json",
                                        dir / "run.log");
    ASSERT_EQ(run.exitCode, 0) << run.out;

    std::vector<int64_t> ends;
    std::vector<Ad> ads;
    int64_t lastOffer = -1000;
    for (const nlohmann::json& line : JsonLines(data + "/analytics.jsonl")) {
        if (line.value("call", "") != "onEvent")
            continue;
        const std::string key = line.value("key", "");
        const int64_t frame = line.value("frame", int64_t{-1});
        if (key.rfind("UMENG_EVENT_GAME_OVER_", 0) == 0 || key.rfind("UMENG_EVENT_GAME_FINISH_", 0) == 0)
            ends.push_back(frame);
        else if (key == "UmengClickToWatchVideo")
            lastOffer = frame;
        else if (key == "ShowInterstitial" || key == "ShowRewardedVideo")
            ads.push_back({frame, key, line.value("value", ""), key == "ShowRewardedVideo" && frame - lastOffer < 10});
    }
    ASSERT_GE(static_cast<int>(ends.size()), kGameEnds) << "the bot ended too few games: " << run.out;

    std::vector<int> perEnd;
    for (int i = 0; i < kGameEnds; ++i) {
        const int64_t from = ends[static_cast<size_t>(i)], to = ends[static_cast<size_t>(i) + 1 < ends.size() ? i + 1 : i];
        int n = 0;
        for (const Ad& ad : ads)
            n += ad.key == "ShowInterstitial" && ad.frame >= from && (to == from || ad.frame < to);
        perEnd.push_back(n);
        EXPECT_EQ(n, (i + 1) % 3 == 0 ? 1 : 0) << "game end " << i + 1 << " at frame " << from;
    }

    int unasked = 0, videos = 0;
    const Ad* previous = nullptr;
    for (const Ad& ad : ads) {
        if (ad.requested)
            continue;
        ++unasked;
        videos += ad.key == "ShowRewardedVideo";
        if (previous != nullptr) {
            EXPECT_GE(ad.frame - previous->frame, kMinuteOfFrames)
                << ad.key << " (" << ad.network << ") at frame " << ad.frame << " came within a minute of "
                << previous->key << " (" << previous->network << ") at frame " << previous->frame;
        }
        previous = &ad;
    }
    std::cout << "game ends " << ends.size() << ", interstitials per end of the first " << kGameEnds << ":";
    for (int n : perEnd)
        std::cout << ' ' << n;
    std::cout << "; unasked full-screen ads " << unasked << " (menu or return videos " << videos << ")\n";
}

} // namespace
} // namespace bb::test
