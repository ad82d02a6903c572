#include "app/GameChild.h"
#include "app/InputScript.h"

#include "device/DesktopActivity.h"
#include "device/DesktopStoreSheet.h"
#include "engine/TestScratchDir.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "../engine/core/CoreTestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace bb {
namespace {

TEST(InputScriptTest, ReadsEveryVerbAndSkipsMalformedLinesWithTheirNumber)
{
    LogCapture log;
    InputScript script;
    const bool clean = script.Parse("# comment\n"
                                    "10 press UIHome.OnPlay\n"
                                    "\n"
                                    "20 click 360 100\n"
                                    "30 drag 100 150 600 150 30\n"
                                    "40 key back\n"
                                    "50 press NoDot\n"
                                    "x click 1 2\n"
                                    "60 drag 1 2 3\n"
                                    "70 key home\n"
                                    "80 click 1 2 3\n"
                                    "+5 wait UIContinue.Continue\n"
                                    "+-5 quit\n"
                                    "90 wait\n"
                                    "95 quit now\n",
                                    "run.txt");
    EXPECT_FALSE(clean);
    ASSERT_EQ(script.Steps().size(), 5u);
    EXPECT_EQ(script.Steps()[0].action, "UIHome.OnPlay");
    EXPECT_EQ(script.Steps()[2].to, (Vector2{600, 150}));
    EXPECT_EQ(script.Steps()[2].frames, 30);
    EXPECT_EQ(script.Steps()[4].frame, 45u) << "after the line before that was read";
    EXPECT_EQ(script.Steps()[4].kind, InputScript::Step::Kind::Wait);
    for (int line : {7, 8, 9, 10, 11, 13, 14, 15})
        EXPECT_TRUE(log.Contains("run.txt:" + std::to_string(line) + ":")) << line;
}

// The target of a scripted press.
class Clicked : public Component {
    BB_COMPONENT(Clicked)
public:
    void Hit() { ++hits; hitFrame = Time::FrameCount(); }
    static inline int hits = 0;
    static inline uint64_t hitFrame = 0;
};

TEST(InputScriptTest, PressAndDragTravelTheRealInputPath)
{
    test::TempResources res;
    ComponentRegistry::Get().Register<Clicked>();
    ComponentRegistry::Get().RegisterAction<Clicked>("Hit", &Clicked::Hit);
    res.Write("Prefabs/Screen.json", R"({ "name": "Canvas", "components": [ {"type": "Canvas"}, {"type": "Clicked"} ],
        "children": [ { "name": "Play", "rect": { "anchoredPosition": [0, -400], "sizeDelta": [200, 80] },
                        "components": [ {"type": "Image"}, {"type": "Button", "onClick": "Clicked.Hit"} ] } ] })");
    Engine engine;
    GameObject::Create("Camera")->AddComponent<Camera>();
    ASSERT_NE(Templates::Instantiate("Prefabs/Screen"), nullptr);
    Clicked::hits = 0;
    InputScript script;
    ASSERT_TRUE(script.Parse("5 press Clicked.Hit\n20 drag 100 100 300 100 10\n", "t"));
    script.Attach(engine);
    engine.RunFrames(12);
    EXPECT_EQ(Clicked::hits, 1);
    EXPECT_GE(Clicked::hitFrame, 5u);
    engine.RunFrames(9); // frame 21: the drag has begun
    EXPECT_TRUE(Input::GetMouseButton(0));
    engine.RunFrames(9); // frame 30: the last step of the drag
    EXPECT_EQ(Input::GetMousePosition(), (Vector2{300, 100}));
    EXPECT_TRUE(Input::GetMouseButton(0));
    engine.Frame(); // frame 31: released where it ended
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetMousePosition(), (Vector2{300, 100}));
    EXPECT_EQ(Clicked::hits, 1) << "a drag away from the button clicks nothing";
}

// A wait holds the script's clock until a finger could press the control: not while it is
// hidden, not while something is drawn over it. Relative frames then count from the wait's end,
// a drag under way stays where it was (and ends before the press), and a quit line ends the run.
TEST(InputScriptTest, AWaitHoldsTheScriptUntilTheControlCanBePressed)
{
    test::TempResources res;
    ComponentRegistry::Get().Register<Clicked>();
    ComponentRegistry::Get().RegisterAction<Clicked>("Hit", &Clicked::Hit);
    res.Write("Prefabs/Screen.json", R"({ "name": "Canvas", "components": [ {"type": "Canvas"}, {"type": "Clicked"} ],
        "children": [ { "name": "Play", "active": false, "rect": { "anchoredPosition": [0, -400], "sizeDelta": [200, 80] },
                        "components": [ {"type": "Image"}, {"type": "Button", "onClick": "Clicked.Hit"} ] },
                      { "name": "Cover", "active": false, "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1] },
                        "components": [ {"type": "Image"} ] } ] })");
    Engine engine;
    GameObject::Create("Camera")->AddComponent<Camera>();
    GameObject* canvas = Templates::Instantiate("Prefabs/Screen");
    ASSERT_NE(canvas, nullptr);
    GameObject* play = canvas->Find("Play");
    GameObject* cover = canvas->Find("Cover");
    ASSERT_TRUE(play && cover);
    Clicked::hits = 0;
    InputScript script;
    ASSERT_TRUE(script.Parse("2 drag 0 0 100 0 5\n"
                             "5 wait Clicked.Hit\n"
                             "+8 press Clicked.Hit\n"
                             "+20 quit\n",
                             "t"));
    EXPECT_EQ(script.Steps()[2].frame, 13u);
    EXPECT_EQ(script.Steps()[3].frame, 33u);
    script.Attach(engine);
    engine.RunFrames(20);
    EXPECT_EQ(script.WaitingFor(), "Clicked.Hit") << "hidden";
    const Vector2 held = Input::GetMousePosition();
    EXPECT_TRUE(Input::GetMouseButton(0)) << "the drag is under way";
    cover->SetActive(true);
    play->SetActive(true);
    engine.RunFrames(10);
    EXPECT_EQ(script.WaitingFor(), "Clicked.Hit") << "covered";
    EXPECT_EQ(Input::GetMousePosition(), held) << "the drag waits with the script";
    EXPECT_EQ(Clicked::hits, 0);
    cover->SetActive(false);
    const uint64_t free = Time::FrameCount();
    engine.RunFrames(15);
    EXPECT_EQ(script.WaitingFor(), "");
    ASSERT_EQ(Clicked::hits, 1);
    EXPECT_GE(Clicked::hitFrame, free + 8);
    EXPECT_LE(Clicked::hitFrame, free + 13);
    const uint64_t waited = script.WaitedFrames();
    EXPECT_GE(waited, 25u);
    EXPECT_LE(waited, 29u);
    EXPECT_FALSE(engine.QuitRequested());
    engine.RunFrames(30);
    EXPECT_TRUE(engine.QuitRequested()) << "quit, 20 frames after the press";
    EXPECT_EQ(Clicked::hits, 1);
}

// A script drives the phone's store sheet too, while the game is paused behind it: a press and
// the back key reach the sheet at their frames.
TEST(InputScriptTest, PressesTheStoreSheetOverThePausedGame)
{
    Engine engine;
    GameObject::Create("Camera")->AddComponent<Camera>();
    DesktopActivity phone("com.bounceback.game", "BounceBack", {});
    InputScript script;
    ASSERT_TRUE(script.Parse("10 press DeviceStoreSheet.Install\n30 key back\n", "t"));
    script.Attach(engine);
    engine.RunFrames(2);
    ASSERT_TRUE(phone.OpenUrl("market://details?id=com.bounceback.hexaharbor"));
    engine.RunFrames(13);
    EXPECT_FALSE(phone.GetStore().IsOpen());
    EXPECT_EQ(phone.InstalledPackages(), std::vector<std::string>{"com.bounceback.hexaharbor"});
    EXPECT_FALSE(engine.IsApplicationPaused());
    ASSERT_TRUE(phone.OpenUrl("market://details?id=com.bounceback.cometchef"));
    engine.RunFrames(20); // frame 35
    EXPECT_FALSE(phone.GetStore().IsOpen()) << "the back key closed it";
    EXPECT_EQ(phone.InstalledPackages().size(), 1u);
}

// Steps that overlap deliver their events of a frame in the order of their lines, whichever
// started first (the input then drops a press while the button is held).
TEST(InputScriptTest, OverlappingStepsDeliverEachFramesEventsInLineOrder)
{
    struct Case {
        const char* script;
        Vector2 at15, at16;
    };
    const Case cases[] = {
        {"15 click 500 500\n10 drag 0 0 100 0 10\n", {50, 0}, {60, 0}},
        {"10 drag 0 0 100 0 10\n15 click 500 500\n", {50, 0}, {500, 500}},
    };
    for (const Case& c : cases) {
        Engine engine;
        InputScript script;
        ASSERT_TRUE(script.Parse(c.script, "t"));
        script.Attach(engine);
        const auto near = [](Vector2 a, Vector2 b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; };
        engine.RunFrames(15);
        EXPECT_TRUE(near(Input::GetMousePosition(), c.at15)) << c.script;
        engine.Frame();
        EXPECT_TRUE(near(Input::GetMousePosition(), c.at16)) << c.script;
        engine.RunFrames(5); // frame 21: past the drag's last move
        EXPECT_FALSE(Input::GetMouseButton(0)) << c.script;
        EXPECT_TRUE(near(Input::GetMousePosition(), {100, 0})) << c.script;
    }
}

// A drag line of 99,999 frames once became 100,001 queued events up front: a hundred such lines
// took close to a gigabyte and a few thousand ended the run out of memory. The script now costs
// memory in proportion to its text, whatever the drags' lengths.
TEST(InputScriptTest, LongDragsCostMemoryInProportionToTheScriptsText)
{
    test::ScratchDir dir;
    const auto peakKb = [&](int lines) {
        const std::string file = dir / ("drags" + std::to_string(lines) + ".txt");
        std::ofstream out(file);
        for (int i = 0; i < lines; ++i)
            out << 10 + i << " drag 0 0 1000 1000 99999\n";
        out.close();
        test::GameChild game({"--headless", "--frames", "120", "--log-level", "error", "--input", file, "--data-dir",
                              dir.Path()},
                             dir / "out", dir / "err");
        EXPECT_TRUE(game.Wait(120));
        EXPECT_EQ(game.ExitCode(), 0) << game.Err();
        return game.PeakRssKb();
    };
    const long one = peakKb(1);
    const long hundred = peakKb(100);
    ASSERT_GT(one, 0);
    EXPECT_LT(hundred - one, 16 * 1024) << "peak memory: " << one << " KiB with 1 drag line, " << hundred
                                        << " KiB with 100";
}

// A script is a file from outside like any other: /dev/zero was read until the kernel ended the
// run (23 GB), a pipe with no writer held the run before its first frame until a signal, and a
// 50 MB one-line script took 318 MB. Each is now refused at once, with one error line, exit
// status 2 and nothing written to the data folder.
TEST(InputScriptTest, WhatCannotBeAScriptIsRefusedAtOnceWithExitTwo)
{
    test::ScratchDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir / "one-line.txt"; // 50 MB without a newline
    {
        std::ofstream out(huge, std::ios::binary);
        const std::string block(1 << 20, '9');
        for (int i = 0; i < 50; ++i)
            out << block;
    }
    const std::string limit = dir / "at-the-limit.txt"; // exactly the cap: read, and no line is usable
    {
        std::ofstream out(limit, std::ios::binary);
        out << std::string(InputScript::kMaxBytes, 'x');
    }
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        std::string input;
        int exitCode;
        std::string errorLine;
    };
    const Case cases[] = {
        {dir / "missing.txt", 2,
         "Launcher: --input " + (dir / "missing.txt") + ": Files: cannot open " + (dir / "missing.txt") +
             ": No such file or directory"},
        {"/dev/zero", 2, "Launcher: --input /dev/zero: Files: /dev/zero is a character device, not a regular file"},
        {fifo, 2, "Launcher: --input " + fifo + ": Files: " + fifo + " is a pipe, not a regular file"},
        {huge, 2, "Launcher: --input " + huge + ": Files: " + huge + " is 52428800 bytes, over the limit of 4194304"},
        {dir / "folder", 2,
         "Launcher: --input " + (dir / "folder") + ": Files: " + (dir / "folder") + " is a directory, not a regular file"},
        {limit, 1, "Launcher: the input script " + limit + " has no usable line"},
    };
    long missingKb = 0; // the peak memory of a run refused without reading anything
    for (const Case& c : cases) {
        const std::string data = dir / "data";
        test::GameChild game({"--headless", "--frames", "600", "--input", c.input, "--data-dir", data}, dir / "out",
                             dir / "err");
        ASSERT_TRUE(game.Wait(60)) << c.input << ": the run did not end";
        EXPECT_EQ(game.ExitCode(), c.exitCode) << c.input << "\n" << game.Err();
        EXPECT_NE(game.Err().find("[error] " + c.errorLine), std::string::npos) << c.input << "\n" << game.Err();
        EXPECT_FALSE(std::filesystem::exists(data)) << c.input << ": the refused run made its data folder";
        if (c.exitCode == 2 && missingKb == 0)
            missingKb = game.PeakRssKb();
        // Nothing of a refused file is held: reading the 50 MB line whole took 318 MB, a device
        // without end all there was.
        if (c.exitCode == 2) {
            EXPECT_LT(game.PeakRssKb() - missingKb, 16 * 1024) << c.input << ": " << game.PeakRssKb() << " KiB";
        }
    }
}

} // namespace
} // namespace bb
