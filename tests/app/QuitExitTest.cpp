// Exit in the quit dialog, as a player leaves: where the game can go behind other apps (a window
// that minimises) it does; where it cannot (a headless run, a window no window manager minimises)
// the game ends the way closing its window ends it: the
// frame finishes, the records are saved and the summary is printed, with exit status 0.

#include "app/GameChild.h"
#include "app/GameProcess.h"
#include "engine/TestScratchDir.h"
#include "engine/host/TestDisplay.h"
#include "engine/platform/Files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace bb::test {
namespace {

// The back key on the home screen at frame 200, Exit at 400.
constexpr const char* kExitScript = "200 key back\n400 press UIQuitWindow.Exit\n";
constexpr int kFrames = 3000;

struct ExitCase {
    const char* name;
    const char* device;
    bool window;
};

class QuitExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(QuitExitTest, ExitEndsTheGameWhereItCannotGoToTheBackground)
{
    const ExitCase& c = GetParam();
    std::unique_ptr<XvfbServer> display;
    if (c.window) {
        BB_NEED_DISPLAY();
        display = std::make_unique<XvfbServer>();
        if (display->Name().empty())
            GTEST_SKIP() << "no Xvfb for a display of its own: " << display->Reason();
    }
    ScratchDir dir;
    ASSERT_TRUE(Files::WriteAtomic(dir / "exit.txt", kExitScript));
    std::vector<std::string> args{"--device", c.device, "--frames", std::to_string(kFrames), "--summary",
                                  "--input", dir / "exit.txt", "--data-dir", dir.Path()};
    if (!c.window)
        args.insert(args.begin(), "--headless");
    std::vector<std::pair<std::string, std::string>> env{{"SDL_AUDIODRIVER", "dummy"}};
    if (display)
        env.emplace_back("DISPLAY", display->Name());
    GameChild game(args, dir / "out", dir / "err", env);
    ASSERT_TRUE(game.Wait(120)) << "still running after Exit; its log: " << game.Err();
    EXPECT_EQ(game.ExitCode(), 0) << game.Err();
    const nlohmann::json summary = LastJsonLine(game.Out());
    ASSERT_TRUE(summary.is_object()) << game.Out() << game.Err();
    const int frames = summary.value("frames", 0);
    EXPECT_GT(frames, 400) << summary.dump();
    // Headless it ends in the frames after the press; a window gets a second to go first.
    EXPECT_LT(frames, c.window ? 400 + 60 * 10 : 460) << "Exit left the game running: " << summary.dump();
    EXPECT_NE(game.Err().find("the game ends"), std::string::npos) << game.Err();

    // What the run holds was saved on the way out: the next run reads it without repair.
    const RunResult dump = RunGame("--prefs-dump --data-dir " + dir.Path());
    ASSERT_EQ(dump.exitCode, 0) << dump.out;
    const nlohmann::json prefs = LastJsonLine(dump.out);
    ASSERT_TRUE(prefs.is_object()) << dump.out;
    EXPECT_TRUE(prefs.contains("DataUserSave")) << dump.out;
}

// The back key that opens the quit dialog is the phone's (the plain desktop has no quit dialog
// to reach; its Exit, without a device, is in OptionDialogTest).
const ExitCase kExitCases[] = {
    {"PhoneHeadless", "emulated", false},
    {"PhoneWindowWithoutWindowManager", "emulated", true},
};

INSTANTIATE_TEST_SUITE_P(Devices, QuitExitTest, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace bb::test
