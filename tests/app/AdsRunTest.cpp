// A scripted run of the real game against the real dev server, with every ad path a first player
// meets: tests/app/scripts/ads/ (ads.txt, params.json, testads.json). The run's screenshots are
// read back and checked where each test creative must be; with BB_KEEP_SHOTS=DIR they are also
// kept there to be looked at.

#include "app/GameProcess.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"
#include "support/DevServerProcess.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace bb::test {
namespace {

namespace fs = std::filesystem;

fs::path AdsDir() { return fs::path(BB_RESOURCE_DIR).parent_path() / "tests" / "app" / "scripts" / "ads"; }

constexpr uint32_t kBannerBlue = 0x1D3557;
constexpr uint32_t kStillNavy = 0x16213E;
constexpr uint32_t kVideoBlack = 0x0B0B0F;

// The share of the picture's pixels in rows [top, bottom) that have this colour.
double ShareOf(const std::string& png, uint32_t rgb, int top, int bottom)
{
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (loaded == nullptr)
        return -1;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (s == nullptr)
        return -1;
    size_t n = 0, all = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, s->h); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x, ++all)
            n += (row[x] & 0xFFFFFFu) == rgb;
    }
    SDL_FreeSurface(s);
    return all ? static_cast<double>(n) / static_cast<double>(all) : 0;
}

// ads.txt with its "G+N" frames made absolute; the checkpoints "#@ FRAME LABEL" come back in
// `shots`.
std::string ExpandScript(const std::string& text, int64_t gameOver, std::vector<std::pair<int64_t, std::string>>& shots)
{
    std::istringstream in(text);
    std::ostringstream out;
    auto frame = [gameOver](const std::string& word) {
        return word.rfind("G+", 0) == 0 ? gameOver + std::stoll(word.substr(2)) : std::stoll(word);
    };
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#@ ", 0) == 0) {
            std::istringstream words(line.substr(3));
            std::string at, label;
            words >> at >> label;
            shots.emplace_back(frame(at), label);
            continue;
        }
        if (line.empty() || line[0] == '#') {
            out << line << '\n';
            continue;
        }
        const size_t space = line.find(' ');
        out << frame(line.substr(0, space)) << line.substr(space) << '\n';
    }
    return out.str();
}

struct Event {
    std::string key, value;
    int64_t frame;
};

std::vector<Event> GameEvents(const std::string& journal)
{
    std::vector<Event> events;
    std::istringstream in(Files::ReadAll(journal).data);
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.value("agent", "") == "game" && j.value("call", "") == "onEvent")
            events.push_back({j.value("key", ""), j["value"].is_string() ? j["value"].get<std::string>() : "",
                              j.value("frame", int64_t{-1})});
    }
    return events;
}

std::vector<std::string> Values(const std::vector<Event>& events, const std::string& key)
{
    std::vector<std::string> values;
    for (const Event& e : events)
        if (e.key == key)
            values.push_back(e.value);
    return values;
}

int Count(const std::string& text, const std::string& fragment)
{
    int n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++n;
    return n;
}

TEST(AdsRunTest, AFirstRunMeetsTheBannerThePacedInterstitialAndTheCappedVideos)
{
    ScratchDir dir;
    DevServerProcess server(dir / "requests.jsonl", {"--params", (AdsDir() / "params.json").string()});
    ASSERT_TRUE(server.Ok());
    const std::string common = "--headless --seed 1 --summary --online-params " + server.Base() + "/params --test-ads " +
                               (AdsDir() / "testads.json").string();

    // The game over comes when the opening balls are all lost; it depends on the game only (the
    // ad layer draws from a stream of its own). The probe run also leaves the online parameters
    // in its data folder, as a first run does on a phone; the scripted run starts with them, so
    // only its check request waits for the network. The scripted run keeps to the frame rate, as
    // a phone does: unpaced, a busy machine let hundreds of frames pass before the check answered
    // and the ads came late for the script.
    ASSERT_TRUE(Files::WriteAtomic(dir / "probe.txt", "1150 press UIHome.ShowGame\n1270 click 360 340\n"));
    const RunResult probe = RunGame(common + " --frames 12000 --data-dir " + dir / "probe" + " --input " + dir / "probe.txt");
    ASSERT_EQ(probe.exitCode, 0);
    const nlohmann::json probed = LastJsonLine(probe.out);
    ASSERT_TRUE(probed.is_object()) << probe.out;
    const int64_t gameOver = probed.value("lastGameOverFrame", int64_t{0});
    ASSERT_GT(gameOver, 1270) << "the probe run lost no game";
    fs::create_directories(dir / "data");
    fs::copy_file(dir / "probe/online_params.json", dir / "data/online_params.json");

    std::vector<std::pair<int64_t, std::string>> shots;
    const std::string script = ExpandScript(Files::ReadAll((AdsDir() / "ads.txt").string()).data, gameOver, shots);
    ASSERT_TRUE(Files::WriteAtomic(dir / "ads.txt", script));
    std::string args = common + " --real-time --data-dir " + dir / "data" + " --input " + dir / "ads.txt" + " --frames " +
                       std::to_string(shots.back().first);
    for (const auto& [frame, label] : shots)
        args += " --screenshot " + std::to_string(frame) + ":" + (dir / (label + ".png"));
    std::string log;
    const RunResult run = RunGameKeepingLog(args, log);
    ASSERT_EQ(run.exitCode, 0) << log;
    if (const char* keep = std::getenv("BB_KEEP_SHOTS")) {
        fs::create_directories(keep);
        for (const auto& [frame, label] : shots)
            fs::copy_file(dir / (label + ".png"), fs::path(keep) / (label + ".png"), fs::copy_options::overwrite_existing);
        ASSERT_TRUE(Files::WriteAtomic((fs::path(keep) / "ads.log").string(), log));
    }
    const nlohmann::json summary = LastJsonLine(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;

    // The adapters, in provider order.
    std::vector<std::string> created;
    for (size_t at = log.find("AdSdk InitAds ad = "); at != std::string::npos; at = log.find("AdSdk InitAds ad = ", at + 1))
        created.push_back(log.substr(at + 19, log.find('\n', at) - at - 19));
    EXPECT_EQ(created, (std::vector<std::string>{"admob", "fb", "vg", "u3d", "ironsrc", "own"}));

    const std::vector<Event> events = GameEvents(dir / "data/analytics.jsonl");
    // One interstitial, at the continue offer, from the only network that offers one here; it
    // hid the banner, and its close brought the banner back.
    ASSERT_EQ(Values(events, "ShowInterstitial"), (std::vector<std::string>{"admob"}));
    for (const Event& e : events)
        if (e.key == "ShowInterstitial") {
            EXPECT_GE(e.frame, gameOver);
            EXPECT_LT(e.frame, gameOver + 60);
        }
    EXPECT_EQ(Count(log, "AdSdk OnAdEvent admob interstitial_opened"), 1);
    EXPECT_EQ(Count(log, "AdSdk OnAdEvent admob interstitial_closed"), 1);
    EXPECT_EQ(Count(log, "AdSdk Refresh banner hide current banner"), 2) << "shown at the start and after the close";
    EXPECT_EQ(Count(log, "AdSdk OnResume: a full-screen ad has just closed; no other ad follows it"), 4);

    // Three videos start (the cap of 2 allows a third), each from a video network; the fourth
    // ask finds none to watch.
    const std::vector<std::string> videos = Values(events, "ShowRewardedVideo");
    ASSERT_EQ(videos.size(), 3u);
    for (const std::string& network : videos)
        EXPECT_TRUE(network == "vg5" || network == "u3d2") << network;
    EXPECT_EQ(Values(events, "UmengClickToWatchVideo"), (std::vector<std::string>{"True", "True", "True", "False"}));
    // The first, watched, continued the game for free; the second, watched, paid 15 coins once
    // through the gift pop-up; the third was skipped and paid nothing.
    EXPECT_EQ(Values(events, "UMENG_EVENT_GAME_EVENT_0"),
              (std::vector<std::string>{"start", "gameover", "continuefree"}));
    EXPECT_EQ(Count(log, "AdSdk ShowRewardedVideo completed, callback: True"), 1);
    EXPECT_EQ(Count(log, "AdSdk ShowRewardedVideo completed, callback: False"), 1);
    EXPECT_EQ(Count(log, "has gone (skipped)"), 1);
    EXPECT_EQ(summary.value("coins", -1), 15);
    EXPECT_EQ(summary.value("top", ""), "UIHome");

    // What the player saw.
    const int bannerTop = 1170;
    EXPECT_GT(ShareOf(dir / "home-banner.png", kBannerBlue, bannerTop, 1280), 0.3) << "no banner on the home screen";
    EXPECT_LT(ShareOf(dir / "home-banner.png", kBannerBlue, 0, bannerTop), 0.01);
    EXPECT_GT(ShareOf(dir / "continue-offer.png", kBannerBlue, bannerTop, 1280), 0.3);
    EXPECT_GT(ShareOf(dir / "interstitial.png", kStillNavy, 0, 1280), 0.4) << "no interstitial";
    EXPECT_LT(ShareOf(dir / "interstitial.png", kBannerBlue, bannerTop, 1280), 0.01);
    EXPECT_GT(ShareOf(dir / "banner-back.png", kBannerBlue, bannerTop, 1280), 0.3) << "the banner did not come back";
    EXPECT_GT(ShareOf(dir / "continue-video.png", kVideoBlack, 0, 1280), 0.3) << "no video";
    EXPECT_GT(ShareOf(dir / "home-video.png", kVideoBlack, 0, 1280), 0.3) << "no video";
    for (const char* label : {"continued", "gift", "skipped", "unavailable", "end"})
        EXPECT_GT(ShareOf(dir / (std::string(label) + ".png"), kBannerBlue, bannerTop, 1280), 0.3) << label;
    server.Stop();
}

TEST(AdsRunTest, TheDemoParametersShowABannerWithinSecondsAndAVideoAtTheFirstFreeCoins)
{
    ScratchDir dir;
    const fs::path sample = fs::path(BB_RESOURCE_DIR).parent_path() / "tools" / "devserver" / "sample";
    DevServerProcess server(dir / "requests.jsonl",
                            {"--params", (sample / "params.json").string(), "--root", (sample / "remote_config").string()});
    ASSERT_TRUE(server.Ok());
    // As make demo runs it, with its quick test networks. A first short run fetches the
    // parameters (a headless run outpaces the network); the second starts with them as a phone
    // does after its first start, and plays in game time what the window plays in real time.
    const std::string common = "--headless --summary --online-params " + server.Base() + "/params --promo-base " +
                               server.Base() + " --test-ads " + (sample / "testads.json").string() + " --data-dir " +
                               dir / "data";
    ASSERT_EQ(RunGame(common + " --frames 2000").exitCode, 0);
    ASSERT_TRUE(fs::exists(dir / "data/online_params.json"));
    fs::remove(dir / "data/analytics.jsonl");
    ASSERT_TRUE(Files::WriteAtomic(dir / "coins.txt", "600 press UIHome.WatchAds\n"));
    // Real time: the check answer from the server has to come before the banner's frame, as it
    // does on a phone; a headless run at full speed would be hundreds of frames ahead of it.
    const RunResult run = RunGame(common + " --real-time --frames 700 --input " + dir / "coins.txt" + " --screenshot 560:" +
                                  (dir / "banner.png") + " --screenshot 660:" + (dir / "video.png"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_GT(ShareOf(dir / "banner.png", kBannerBlue, 1170, 1280), 0.3) << "no banner 9 s after the start";
    EXPECT_GT(ShareOf(dir / "video.png", kVideoBlack, 0, 1280), 0.3) << "no video at the first Free coins";
    const std::vector<Event> events = GameEvents(dir / "data/analytics.jsonl");
    EXPECT_EQ(Values(events, "ShowRewardedVideo").size(), 1u);
    EXPECT_EQ(Values(events, "UmengClickToWatchVideo"), (std::vector<std::string>{"True"}));
    server.Stop();
}

TEST(AdsRunTest, WithoutTheDeviceNoAdIsShownAndTheGamePlaysAsBefore)
{
    ScratchDir dir;
    DevServerProcess server(dir / "requests.jsonl", {"--params", (AdsDir() / "params.json").string()});
    ASSERT_TRUE(server.Ok());
    const std::string base = "--headless --autoplay --frames 20000 --seed 1 --summary --online-params " +
                             server.Base() + "/params --test-ads " + (AdsDir() / "testads.json").string();
    std::string log;
    const RunResult none = RunGameKeepingLog(base + " --device none --data-dir " + dir / "none" + " --screenshot 1200:" +
                                                 (dir / "none.png"),
                                             log);
    ASSERT_EQ(none.exitCode, 0);
    EXPECT_EQ(Count(log, "TestAds"), 0);
    EXPECT_EQ(Count(log, "AdSdk InitAds"), 0);
    EXPECT_TRUE(server.LoggedRequests("/params").empty()) << "no device, no online parameters";
    EXPECT_FALSE(fs::exists(dir / "none/analytics.jsonl"));
    EXPECT_LT(ShareOf(dir / "none.png", kBannerBlue, 1170, 1280), 0.01);
    // The same game as a run that never had a device: the ads changed nothing of it.
    const RunResult plain = RunGame("--headless --autoplay --frames 20000 --seed 1 --summary --device none --data-dir " +
                                    dir / "plain");
    const nlohmann::json a = LastJsonLine(none.out), b = LastJsonLine(plain.out);
    ASSERT_TRUE(a.is_object() && b.is_object());
    EXPECT_EQ(a["hash"], b["hash"]);
    EXPECT_EQ(a["score"], b["score"]);
    server.Stop();
}

} // namespace
} // namespace bb::test
