// What a headless run saves is what the window shows. The same seeded runs of the real game, in a
// window on a private X server (whose screen fits a 720 x 1280 window, so the window shows the
// game view pixel for pixel and its screenshots are read back from it) and headless (kept to the
// frame rate, so the dev server's answers come at about the frames they come in the window),
// save the same frames: the home screen, the game with balls in flight and their trails, the
// themes screen and the more-games list. Game time is exactly 1/60 s a frame in both, so the
// pictures may differ only where the network's pace shows (a gift icon that came a frame later).

#include "app/GameChild.h"
#include "engine/TestScratchDir.h"
#include "engine/host/TestDisplay.h"
#include "engine/platform/Files.h"
#include "support/DevServerProcess.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace bb::test {
namespace {

const std::string kSample = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample";

// Share of pixels (in %) whose red, green or blue are more than `levels` apart; -1 when either
// picture cannot be read or their sizes differ.
double PercentApart(const std::string& a, const std::string& b, int levels)
{
    SDL_Surface* loadedA = IMG_Load(a.c_str());
    SDL_Surface* loadedB = IMG_Load(b.c_str());
    SDL_Surface* pa = loadedA ? SDL_ConvertSurfaceFormat(loadedA, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    SDL_Surface* pb = loadedB ? SDL_ConvertSurfaceFormat(loadedB, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    double result = -1;
    if (pa && pb && pa->w == pb->w && pa->h == pb->h && pa->w > 0 && pa->h > 0) {
        long apart = 0;
        for (int y = 0; y < pa->h; ++y) {
            const auto* ra = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pa->pixels) + y * pa->pitch);
            const auto* rb = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pb->pixels) + y * pb->pitch);
            for (int x = 0; x < pa->w; ++x) {
                int worst = 0;
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(static_cast<int>((ra[x] >> shift) & 255) -
                                                     static_cast<int>((rb[x] >> shift) & 255)));
                apart += worst > levels ? 1 : 0;
            }
        }
        result = 100.0 * static_cast<double>(apart) / (static_cast<double>(pa->w) * pa->h);
    }
    for (SDL_Surface* s : {loadedA, loadedB, pa, pb})
        if (s)
            SDL_FreeSurface(s);
    return result;
}

struct Shot {
    int frame;
    const char* name;
};

// One seeded run: its arguments and the frames it saves.
struct Leg {
    const char* name;
    std::vector<std::string> args;
    int frames;
    std::vector<Shot> shots;
};

TEST(WindowPictureTest, AWindowRunAndAHeadlessRunSaveTheSamePictures)
{
    BB_NEED_DISPLAY();
    ScratchDir dir;
    DevServerProcess server({"--params", kSample + "/params.json", "--root", kSample + "/remote_config"});
    ASSERT_TRUE(server.Ok());
    // No ad is filled, so none comes in front of a screen at a moment the network decides.
    ASSERT_TRUE(Files::WriteAtomic(dir / "noads.json", std::string_view(R"({"fill_rate": 0})")));
    // The home screen once the catalogue has brought the gift icon, the themes screen, back, and
    // the more-games list with its icons in.
    ASSERT_TRUE(Files::WriteAtomic(dir / "tour.txt", std::string_view("420 press UIHome.ShowTheme\n"
                                                                        "700 key back\n"
                                                                        "760 press UIGiftIcon.ShowMore\n")));
    const std::vector<std::string> online{"--online-params", server.Base() + "/params", "--promo-base", server.Base(),
                                          "--test-ads", dir / "noads.json", "--seed", "3"};
    const std::vector<Leg> legs = {
        {"play", {"--autoplay"}, 1401, {{1400, "game"}}},
        {"tour", {"--input", dir / "tour.txt"}, 1001, {{400, "home"}, {650, "themes"}, {1000, "more-games"}}},
    };

    struct Run {
        const Leg* leg;
        bool window;
        std::unique_ptr<GameChild> game;
    };
    std::vector<Run> runs;
    // Each leg in a window and headless, all side by side (window runs are paced in real time,
    // headless ones here too).
    std::vector<std::unique_ptr<XvfbServer>> displays;
    for (const Leg& leg : legs) {
        for (const bool window : {true, false}) {
            const std::string tag = std::string(leg.name) + (window ? "-window" : "-headless");
            std::vector<std::string> args = online;
            args.insert(args.end(), leg.args.begin(), leg.args.end());
            args.insert(args.end(), {"--frames", std::to_string(leg.frames), "--data-dir", dir / ("data-" + tag)});
            for (const Shot& s : leg.shots)
                args.insert(args.end(), {"--screenshot", std::to_string(s.frame) + ":" + dir / (tag + "-" + s.name + ".png")});
            if (!window)
                args.insert(args.end(), {"--headless", "--real-time"});
            std::vector<std::pair<std::string, std::string>> env{{"SDL_AUDIODRIVER", "dummy"},
                                                                 {"SDL_RENDER_DRIVER", "software"},
                                                                 {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
            if (window) {
                // A display each (a window that lost the focus to the other would pause), whose
                // height makes the window's first size exactly 720 x 1280 (85 % of it).
                displays.push_back(std::make_unique<XvfbServer>("1024x1506x24"));
                if (displays.back()->Name().empty())
                    GTEST_SKIP() << "no Xvfb for a second display: " << displays.back()->Reason();
                env.emplace_back("DISPLAY", displays.back()->Name());
            }
            runs.push_back({&leg, window, std::make_unique<GameChild>(args, dir / (tag + ".out"), dir / (tag + ".err"), env)});
        }
    }
    for (Run& run : runs) {
        const std::string tag = std::string(run.leg->name) + (run.window ? " in a window" : " headless");
        ASSERT_TRUE(run.game->Wait(300)) << tag << ": still running";
        const std::string log = run.game->Err();
        ASSERT_EQ(run.game->ExitCode(), 0) << tag << ": " << log;
        EXPECT_EQ(log.find("no active control is bound to"), std::string::npos) << tag << ": " << log;
        if (run.window) {
            EXPECT_NE(log.find("showing the engine's own picture, output 720 x 1280"), std::string::npos)
                << tag << ": not a 720 x 1280 window drawn by the engine: " << log;
        }
    }
    for (const Leg& leg : legs) {
        for (const Shot& s : leg.shots) {
            const std::string window = dir / (std::string(leg.name) + "-window-" + s.name + ".png");
            const std::string headless = dir / (std::string(leg.name) + "-headless-" + s.name + ".png");
            const double apart = PercentApart(window, headless, 16);
            ASSERT_GE(apart, 0) << s.name << ": the two pictures cannot be compared (" << window << ", " << headless << ")";
            EXPECT_LE(apart, 0.5) << s.name << ": " << apart << " % of the pixels are more than 16 levels apart";
            RecordProperty(std::string(s.name) + "_pct_apart", std::to_string(apart));
            std::cout << s.name << ": " << apart << " % of the pixels more than 16 levels apart\n";
        }
    }
}

} // namespace
} // namespace bb::test
