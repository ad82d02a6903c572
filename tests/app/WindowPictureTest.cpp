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
#include "support/PicturesApart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

// The sanitizer builds (g++ says so with a macro, clang through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define BB_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BB_UNDER_ASAN 1
#endif
#endif
#ifndef BB_UNDER_ASAN
#define BB_UNDER_ASAN 0
#endif

namespace bb::test {
namespace {

const std::string kSample = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample";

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
    // The gift icons come as their pictures arrive (by frame 400 on a quiet machine); the home
    // screen is saved well after that, and the whole tour takes no longer than the play.
    ASSERT_TRUE(Files::WriteAtomic(dir / "tour.txt", std::string_view("720 press UIHome.ShowTheme\n"
                                                                        "1000 key back\n"
                                                                        "1060 press UIGiftIcon.ShowMore\n")));
    const std::vector<std::string> online{"--online-params", server.Base() + "/params", "--promo-base", server.Base(),
                                          "--test-ads", dir / "noads.json", "--seed", "3"};
    const std::vector<Leg> legs = {
        {"play", {"--autoplay"}, 1401, {{1400, "game"}}},
        {"tour", {"--input", dir / "tour.txt"}, 1301, {{700, "home"}, {950, "themes"}, {1300, "more-games"}}},
    };

    // How a run draws: a window without a graphics card (the engine's rasteriser, SDL only shows
    // its picture), a window drawn by OpenGL as a graphics card draws it (Mesa's rasteriser under
    // Xvfb follows OpenGL's rules; not under the sanitizers, which Mesa's driver leaves leak
    // reports behind for), and headless.
    enum class Way { Window, OpenGl, Headless };
    struct Run {
        const Leg* leg;
        Way way;
        std::string tag;
        std::unique_ptr<GameChild> game;
    };
    std::vector<Way> ways{Way::Window, Way::Headless};
#if !BB_UNDER_ASAN
    ways.push_back(Way::OpenGl);
#endif
    std::vector<Run> runs;
    // Each leg every way, all side by side (window runs are paced in real time, headless ones
    // here too).
    std::vector<std::unique_ptr<XvfbServer>> displays;
    for (const Leg& leg : legs) {
        for (const Way way : ways) {
            if (way == Way::OpenGl && std::string(leg.name) != "play")
                continue; // one picture of trails and balls tells how close OpenGL comes
            const std::string tag = std::string(leg.name) + (way == Way::Window   ? "-window"
                                                             : way == Way::OpenGl ? "-opengl"
                                                                                  : "-headless");
            std::vector<std::string> args = online;
            args.insert(args.end(), leg.args.begin(), leg.args.end());
            args.insert(args.end(), {"--frames", std::to_string(leg.frames), "--data-dir", dir / ("data-" + tag)});
            for (const Shot& s : leg.shots)
                args.insert(args.end(), {"--screenshot", std::to_string(s.frame) + ":" + dir / (tag + "-" + s.name + ".png")});
            if (way == Way::Headless)
                args.insert(args.end(), {"--headless", "--real-time"});
            std::vector<std::pair<std::string, std::string>> env{{"SDL_AUDIODRIVER", "dummy"}};
            if (way == Way::OpenGl) {
                env.emplace_back("SDL_RENDER_DRIVER", "opengl");
            } else {
                env.emplace_back("SDL_RENDER_DRIVER", "software");
                env.emplace_back("SDL_FRAMEBUFFER_ACCELERATION", "0");
            }
            if (way != Way::Headless) {
                // A display each (a window that lost the focus to another would pause), whose
                // height makes the window's first size exactly 720 x 1280 (85 % of it).
                displays.push_back(std::make_unique<XvfbServer>("1024x1506x24"));
                if (displays.back()->Name().empty())
                    GTEST_SKIP() << "no Xvfb for a display of its own: " << displays.back()->Reason();
                env.emplace_back("DISPLAY", displays.back()->Name());
            }
            runs.push_back({&leg, way, tag, std::make_unique<GameChild>(args, dir / (tag + ".out"), dir / (tag + ".err"), env)});
        }
    }
    bool openGlDrew = false;
    for (Run& run : runs) {
        ASSERT_TRUE(run.game->Wait(300)) << run.tag << ": still running";
        const std::string log = run.game->Err();
        ASSERT_EQ(run.game->ExitCode(), 0) << run.tag << ": " << log;
        EXPECT_EQ(log.find("no active control is bound to"), std::string::npos) << run.tag << ": " << log;
        if (run.way == Way::Window) {
            EXPECT_NE(log.find("showing the engine's own picture, output 720 x 1280"), std::string::npos)
                << run.tag << ": not a 720 x 1280 window drawn by the engine: " << log;
        }
        if (run.way == Way::OpenGl)
            openGlDrew = log.find("opengl renderer, output 720 x 1280") != std::string::npos;
    }
    for (const Leg& leg : legs) {
        for (const Shot& s : leg.shots) {
            const std::string headless = dir / (std::string(leg.name) + "-headless-" + s.name + ".png");
            const std::string window = dir / (std::string(leg.name) + "-window-" + s.name + ".png");
            const double apart = PercentApart(window, headless, 16);
            ASSERT_GE(apart, 0) << s.name << ": the two pictures cannot be compared (" << window << ", " << headless << ")";
            EXPECT_LE(apart, 0.5) << s.name << ": " << apart << " % of the pixels are more than 16 levels apart";
            RecordProperty(std::string(s.name) + "_pct_apart", std::to_string(apart));
            std::cout << s.name << ": " << apart << " % of the pixels more than 16 levels apart\n";
            if (!openGlDrew || std::string(leg.name) != "play")
                continue;
            // OpenGL draws by its own rules (edge coverage, filtered textures): near, not equal.
            // What it comes to is printed; a picture drawn wrong (misplaced, unblended, missing)
            // is far beyond these bounds.
            const std::string gl = dir / (std::string(leg.name) + "-opengl-" + s.name + ".png");
            const double glApart16 = PercentApart(gl, headless, 16), glApart48 = PercentApart(gl, headless, 48);
            std::cout << s.name << " drawn by OpenGL: " << glApart16 << " % more than 16 levels apart, " << glApart48
                      << " % more than 48\n";
            RecordProperty(std::string(s.name) + "_opengl_pct_apart", std::to_string(glApart16));
            EXPECT_GE(glApart16, 0) << gl;
            EXPECT_LE(glApart16, 3.0) << s.name << " drawn by OpenGL";
            EXPECT_LE(glApart48, 0.5) << s.name << " drawn by OpenGL";
        }
    }
    if (!openGlDrew && std::find(ways.begin(), ways.end(), Way::OpenGl) != ways.end())
        std::cout << "no OpenGL on this display: the window drawn by OpenGL was not compared\n";
}

} // namespace
} // namespace bb::test
