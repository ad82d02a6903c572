// The game as a player starts it, in a window on an X display (a private Xvfb): its sound goes to
// the sound device, here SDL's disk driver, which writes the mixed output to a file; and a signal
// ends it the way closing the window does.

#include "app/GameChild.h"
#include "app/GameProcess.h"
#include "engine/TestScratchDir.h"
#include "engine/host/TestDisplay.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"
#include "support/DevServerProcess.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bb::test::DevServerProcess;
using bb::test::GameChild;
using bb::test::LastJsonLine;
using bb::test::ScratchDir;
using bb::test::XvfbServer;

// The loudest sample of a recording of the mixer's output (16-bit signed, as the mixer opens
// the device), and how many samples it holds.
struct Recording {
    size_t samples = 0;
    int peak = 0;
};

// The part of the recording from byte `from` to byte `to` (the whole of it by default).
Recording Listen(const std::string& path, size_t from = 0, size_t to = SIZE_MAX)
{
    Recording r;
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from & ~size_t{1}));
    size_t left = to == SIZE_MAX ? SIZE_MAX : (to > from ? (to - from) / sizeof(int16_t) : 0);
    int16_t buffer[4096];
    while (left > 0 && (in.read(reinterpret_cast<char*>(buffer), sizeof buffer) || in.gcount() > 0)) {
        const size_t n = std::min(left, static_cast<size_t>(in.gcount()) / sizeof(int16_t));
        for (size_t i = 0; i < n; ++i)
            r.peak = std::max(r.peak, std::abs(static_cast<int>(buffer[i])));
        r.samples += n;
        left -= n;
    }
    return r;
}

// Autoplay reaches its first bounces and collections within 1,200 frames of seed 1 (twenty seconds
// in a window); a window run is paced in real time.
constexpr int kFrames = 1260;

TEST(WindowRunTest, AGameInAWindowPlaysItsClipsOnTheDeviceAndTheSwitchesSilenceThem)
{
    BB_NEED_DISPLAY();
    struct Case {
        const char* name;
        bool sound, music;
        const char* driver;
        bool heard;   // the recording is not silent
        bool effects; // the bounce and collect clips were played
    };
    const Case cases[] = {
        {"effects", true, false, "disk", true, true},
        {"music", false, true, "disk", true, false},
        {"music and effects", true, true, "disk", true, true},
        {"silent", false, false, "disk", false, false},
        {"nodevice", true, true, "nosuchdriver", false, true},
    };
    struct Run {
        const Case* c;
        std::unique_ptr<ScratchDir> dir;
        std::unique_ptr<XvfbServer> display;
        std::unique_ptr<GameChild> game;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        // Each run has a display of its own: windows side by side on one display would take the
        // focus from each other, and a window that loses it pauses.
        Run run{&c, std::make_unique<ScratchDir>(), std::make_unique<XvfbServer>(), nullptr};
        if (run.display->Name().empty())
            GTEST_SKIP() << "no Xvfb for a second display: " << run.display->Reason();
        {
            bb::PreferenceStore store(run.dir->Path());
            store.Set("DataSettingSave", std::string("{\"sound\":") + (c.sound ? "true" : "false") +
                                             ",\"music\":" + (c.music ? "true" : "false") + "}");
            ASSERT_TRUE(store.Flush().ok);
        }
        // The runs go side by side: each is paced in real time.
        run.game = std::make_unique<GameChild>(
            std::vector<std::string>{"--autoplay", "--frames", std::to_string(kFrames), "--seed", "1", "--summary",
                                     "--data-dir", run.dir->Path()},
            *run.dir / "out", *run.dir / "err",
            std::vector<std::pair<std::string, std::string>>{{"DISPLAY", run.display->Name()},
                                                             {"SDL_AUDIODRIVER", c.driver},
                                                             {"SDL_DISKAUDIOFILE", *run.dir / "sound.raw"}});
        runs.push_back(std::move(run));
    }
    for (Run& run : runs) {
        const Case& c = *run.c;
        ASSERT_TRUE(run.game->Wait(300)) << c.name << ": still running; its log ends "
                                         << run.game->Err().substr(std::max<size_t>(run.game->Err().size(), 3000) - 3000);
        const std::string log = run.game->Err();
        ASSERT_EQ(run.game->ExitCode(), 0) << c.name << ": " << log;
        ASSERT_NE(log.find("WindowHost: "), std::string::npos) << c.name << ": no window: " << log;
        const nlohmann::json summary = LastJsonLine(run.game->Out());
        ASSERT_TRUE(summary.is_object()) << c.name << ": " << run.game->Out();
        const nlohmann::json audio = summary.value("audio", nlohmann::json::object());
        const nlohmann::json plays = audio.value("plays", nlohmann::json::object());
        const int jumps = plays.value("Sound/jump.wav", 0), collects = plays.value("Sound/collect.wav", 0);
        if (std::string(c.driver) == "disk") {
            EXPECT_EQ(audio.value("output", ""), "mixer") << c.name << ": " << summary.dump();
            EXPECT_NE(log.find("AudioSystem: sound on disk"), std::string::npos) << c.name << ": " << log;
            const Recording heard = Listen(*run.dir / "sound.raw");
            EXPECT_GT(heard.samples, 44100u) << c.name << ": the device took less than half a second of sound";
            if (c.heard)
                EXPECT_GT(heard.peak, 1000) << c.name << ": the recording is silent";
            else
                EXPECT_EQ(heard.peak, 0) << c.name << ": the recording is not silent";
            // The mix has headroom: music and every effect together stay below full scale.
            EXPECT_LT(heard.peak, 32767) << c.name << ": the sound reached full scale (it clips)";
        } else {
            // No device: the null output takes over after one warning, and the game plays on.
            EXPECT_EQ(audio.value("output", ""), "null") << c.name << ": " << summary.dump();
            size_t warnings = 0;
            for (size_t at = log.find("[warning] AudioSystem:"); at != std::string::npos;
                 at = log.find("[warning] AudioSystem:", at + 1))
                ++warnings;
            EXPECT_EQ(warnings, 1u) << c.name << ": " << log;
        }
        if (c.effects) {
            EXPECT_GT(jumps, 0) << c.name << ": " << summary.dump();
            EXPECT_GT(collects, 0) << c.name << ": " << summary.dump();
        } else {
            EXPECT_EQ(jumps, 0) << c.name << ": " << summary.dump();
            EXPECT_EQ(collects, 0) << c.name << ": " << summary.dump();
        }
        EXPECT_GT(summary.value("collected", 0), 0) << c.name << ": the bot collected nothing: " << summary.dump();
    }
}

// Every window launch plays its own seed (the promotion's and the ad networks' picks, the
// volleys), reported in its summary; the same seed given with --seed plays the very game a headless
// run of that seed plays. Headless runs keep seed 0 unless told otherwise, so tools replay.
TEST(WindowRunTest, EachWindowLaunchPlaysAFreshSeedAndAGivenSeedReplaysTheHeadlessGame)
{
    BB_NEED_DISPLAY();
    // Long enough for the first volleys, which the seed draws.
    constexpr int kSeedFrames = kFrames;
    struct Launch {
        const char* name;
        bool window;
        const char* seed; // empty: none given
        std::unique_ptr<ScratchDir> dir;
        std::unique_ptr<XvfbServer> display;
        std::unique_ptr<GameChild> game;
        nlohmann::json summary;
    };
    Launch launches[] = {
        {"window A", true, "", nullptr, nullptr, nullptr, {}},
        {"window B", true, "", nullptr, nullptr, nullptr, {}},
        {"window seed 5", true, "5", nullptr, nullptr, nullptr, {}},
        {"headless seed 5", false, "5", nullptr, nullptr, nullptr, {}},
        {"headless", false, "", nullptr, nullptr, nullptr, {}},
    };
    for (Launch& l : launches) {
        l.dir = std::make_unique<ScratchDir>();
        std::vector<std::string> args{"--autoplay", "--frames", std::to_string(kSeedFrames), "--summary",
                                      "--data-dir", l.dir->Path()};
        if (*l.seed)
            args.insert(args.end(), {"--seed", l.seed});
        std::vector<std::pair<std::string, std::string>> env{{"SDL_AUDIODRIVER", "dummy"}};
        if (l.window) {
            l.display = std::make_unique<XvfbServer>();
            if (l.display->Name().empty())
                GTEST_SKIP() << "no Xvfb for another display: " << l.display->Reason();
            env.emplace_back("DISPLAY", l.display->Name());
        } else {
            args.insert(args.begin(), "--headless");
        }
        l.game = std::make_unique<GameChild>(args, *l.dir / "out", *l.dir / "err", env);
    }
    for (Launch& l : launches) {
        ASSERT_TRUE(l.game->Wait(300)) << l.name << ": still running";
        ASSERT_EQ(l.game->ExitCode(), 0) << l.name << ": " << l.game->Err();
        l.summary = LastJsonLine(l.game->Out());
        ASSERT_TRUE(l.summary.is_object() && l.summary.contains("seed")) << l.name << ": " << l.game->Out();
        ASSERT_EQ(l.summary.value("frames", 0), kSeedFrames) << l.name;
    }
    const nlohmann::json &a = launches[0].summary, &b = launches[1].summary, &given = launches[2].summary,
                         &headless5 = launches[3].summary, &headless = launches[4].summary;
    EXPECT_NE(a["seed"], b["seed"]) << "two launches played the same seed: " << a.dump() << "\n" << b.dump();
    EXPECT_NE(a["hash"], b["hash"]) << "two launches with their own seeds played the same game";
    EXPECT_EQ(given["seed"], 5) << given.dump();
    EXPECT_EQ(headless5["seed"], 5) << headless5.dump();
    EXPECT_EQ(given["hash"], headless5["hash"]) << "--seed 5 in a window does not replay the headless game of seed 5";
    EXPECT_EQ(headless["seed"], 0) << headless.dump();
}

// A full-screen video in front of the game pauses it the way a phone does, and its sound with it:
// the home screen's music, heard before the test video, is silent while the video is in front
// (the test video makes no sound of its own) and comes back after. Against the dev server, with
// the test networks of the scripted ads run.
TEST(WindowRunTest, TheGamesMusicIsSilentWhileAVideoIsInFront)
{
    BB_NEED_DISPLAY();
    ScratchDir dir;
    XvfbServer display;
    if (display.Name().empty())
        GTEST_SKIP() << "no Xvfb for a display of its own: " << display.Reason();
    const std::filesystem::path ads = std::filesystem::path(BB_RESOURCE_DIR).parent_path() / "tests/app/scripts/ads";
    DevServerProcess server(dir / "requests.jsonl", {"--params", (ads / "params.json").string()});
    ASSERT_TRUE(server.Ok());
    // The free coins' video once the banner is there (the networks are up), watched to its end.
    ASSERT_TRUE(bb::Files::WriteAtomic(dir / "script.txt", "100 wait TestAd.BannerClick\n"
                                                           "+60 press UIHome.WatchAds\n"
                                                           "+30 wait TestAd.Close\n"
                                                           "+300 wait TestAd.Close\n"
                                                           "+10 press TestAd.Close\n"
                                                           "+150 quit\n"));
    const std::string sound = dir / "sound.raw";
    GameChild game({"--summary", "--data-dir", dir.Path(), "--online-params", server.Base() + "/params", "--test-ads",
                    (ads / "testads.json").string(), "--input", dir / "script.txt"},
                   dir / "out", dir / "err",
                   {{"DISPLAY", display.Name()}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound}});
    auto written = [&sound] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(sound, ec);
        return ec ? size_t{0} : static_cast<size_t>(size);
    };
    ASSERT_TRUE(game.WaitForLog("is in front of the game", 120)) << game.Err();
    const size_t inFront = written();
    ASSERT_TRUE(game.WaitForLog("has gone (", 60)) << game.Err();
    const size_t gone = written();
    ASSERT_TRUE(game.Wait(120)) << game.Err();
    ASSERT_EQ(game.ExitCode(), 0) << game.Err();
    ASSERT_NE(game.Err().find("the video of"), std::string::npos) << "not a video: " << game.Err();
    // The device and the file hold a few buffers: 64 KiB (about 0.4 s) at each edge.
    constexpr size_t kMargin = 65536;
    ASSERT_GT(gone, inFront + 4 * kMargin) << "the video was in front for too short a time";
    const Recording before = Listen(sound, inFront > 4 * kMargin ? inFront - 4 * kMargin : 0, inFront - kMargin);
    const Recording during = Listen(sound, inFront + kMargin, gone - kMargin);
    const Recording after = Listen(sound, gone + kMargin);
    const Recording all = Listen(sound);
    EXPECT_GT(before.peak, 1000) << "no music before the video";
    EXPECT_EQ(during.peak, 0) << "the game was heard while the video was in front (" << during.samples << " samples)";
    EXPECT_GT(after.peak, 1000) << "the music did not come back after the video";
    EXPECT_LT(all.peak, 32767);
}

// A signal ends a windowed run as closing its window does: the frame in hand finishes, the loop
// ends, the summary is printed and the records are flushed. SIGHUP used to kill it on the spot.
class WindowSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(WindowSignalTest, AWindowedRunEndsThroughItsNormalExit)
{
    BB_NEED_DISPLAY();
    ScratchDir dir;
    GameChild game({"--autoplay", "--summary", "--data-dir", dir.Path()}, dir / "out", dir / "err",
                   {{"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_TRUE(game.WaitForLog("Scene: 'MainScene' loaded", 120)) << game.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    game.Signal(GetParam());
    ASSERT_TRUE(game.Wait(60)) << "the window stayed open after signal " << GetParam();
    ASSERT_TRUE(game.Exited()) << "ended by signal " << game.TermSignal();
    EXPECT_EQ(game.ExitCode(), 0) << game.Err();
    EXPECT_TRUE(LastJsonLine(game.Out()).is_object()) << game.Out();
    EXPECT_NE(game.Err().find("Launcher: stopping at frame"), std::string::npos) << game.Err();
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             return std::string(signal.param == SIGTERM ? "Term" : signal.param == SIGINT ? "Int" : "Hup");
                         });

} // namespace
