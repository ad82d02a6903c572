/*
 * Checks the loading screen by running engine frames and comparing the text of its percentage
 * label with the progress of the scene load behind it. The first fixture builds a temporary
 * resource folder, boots the loading scene from it and samples the label in the render phase until
 * the active scene changes. Its tests then read the collected strings as a timeline, for main
 * scenes of several sizes and for one that cannot be loaded. A last test uses the shared
 * main-scene fixture instead and goes on through the home screen into a game.
 */
#include "screens/UILoadingScene.h"

#include "gameplay/UIGame.h"

#include "engine/core/CoreTestUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprites.h"
#include "engine/render/Text.h"
#include "screens/ScreenTestFixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace bb::test {
namespace {

// The shipped loading scene in front of a stand-in main scene of `nodes` top-level nodes (the
// loader builds one a frame), with every label the player gets to see recorded as it is drawn.
class LoadingScreenTest : public ::testing::Test {
protected:
    LoadingScreenTest()
    {
        RegisterEngineComponents();
        RegisterGameComponents();
        namespace fs = std::filesystem;
        const fs::path real(mRealRoot), mine(resources.Root());
        // Main scene is left out of the copied files on purpose: each test either writes its own
        // or runs without one.
        for (const char* file : {"Scenes/LoadingScene.json", "Textures/BgLoading.png", "Textures/Logo.png",
                                 "Textures/Badge.png", "Textures/Ball_01.png", "Textures/Ball_01.json",
                                 "Textures/ProgressBg.png", "Textures/ProgressBg.json", "Textures/ProgressFill.png",
                                 "Textures/ProgressFill.json"}) {
            fs::create_directories((mine / file).parent_path());
            fs::copy_file(real / file, mine / file);
        }
        // Clearing here and in the destructor keeps sprites cached under one resource root from
        // carrying over to tests that use another.
        Sprites::ClearCache();
    }
    ~LoadingScreenTest() override { Sprites::ClearCache(); }

    void WriteMainScene(int nodes)
    {
        std::string list;
        // Doubled braces are fmt escapes for literal ones. Two nodes give {"name": "Main0"},
        // {"name": "Main1"}, with the separator before every entry but the first.
        for (int i = 0; i < nodes; ++i)
            list += fmt::format("{}{{\"name\": \"Main{}\"}}", i ? ", " : "", i);
        resources.Write("Scenes/MainScene.json", "{\"name\": \"MainScene\", \"nodes\": [" + list + "]}");
    }

    // Must run before any frame, so that the label's first value is recorded too. A failed ASSERT
    // here returns from this helper only, not from the calling test.
    void Boot()
    {
        ASSERT_TRUE(engine.LoadScene("LoadingScene"));
        auto* loading = static_cast<UILoadingScene*>(engine.GetScene().FindComponentByClassName("UILoadingScene"));
        ASSERT_NE(loading, nullptr);
        label = loading->uiLoading;
        ASSERT_TRUE(label);
        // The label dies with the loading scene while this service stays registered, so the
        // reference is tested on every call and recording simply stops.
        engine.AddService(FramePhase::Render, [this] {
            if (const Text* text = label.Get())
                drawn.push_back(text->GetText());
        });
    }
    // Reaching the limit is not a failure in itself; the caller has to check which scene is active
    // afterwards.
    void RunUntilMainScene(int limit)
    {
        for (int i = 0; i < limit && engine.GetActiveSceneName() != "MainScene"; ++i)
            engine.Frame();
    }

    Engine engine;
    // Declared before resources because members are initialised in order: it has to read the root
    // before the temporary one is set up.
    std::string mRealRoot = Resources::Root();
    TempResources resources;
    Ref<Text> label;
    std::vector<std::string> drawn;
};

class LoadingLabelTest : public LoadingScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(LoadingLabelTest, CountsToEightyNineThenFollowsTheLoadToNinetyEightAndEndsAtOneHundred)
{
    const int nodes = GetParam();
    WriteMainScene(nodes);
    LogCapture log;
    Boot();
    RunUntilMainScene(400);
    ASSERT_EQ(engine.GetActiveSceneName(), "MainScene");
    ASSERT_NE(engine.GetScene().Find("Main0"), nullptr);
    EXPECT_FALSE(label) << "the loading screen is gone with its scene";

    // One step a frame from 0% to 89%.
    ASSERT_GE(drawn.size(), 92u);
    for (int n = 0; n < 90; ++n)
        ASSERT_EQ(drawn[static_cast<size_t>(n)], fmt::format("{}%", n)) << "frame " << n + 1;
    // Then 90% to 98% while the scene is built, one frame for reading it and one a node.
    std::vector<int> loading;
    // The last entry is left out because it is the closing "100%", checked separately below.
    for (size_t i = 90; i + 1 < drawn.size(); ++i) {
        // stoi stops at the percent sign, so "93%" gives 93.
        const int value = std::stoi(drawn[i]);
        EXPECT_GE(value, 90);
        EXPECT_LE(value, 98);
        if (!loading.empty()) {
            EXPECT_GE(value, loading.back());
        }
        loading.push_back(value);
    }
    // With 5 nodes this means 6 labels, and 90 + 6 + 1 = 97 recorded in total.
    EXPECT_EQ(static_cast<int>(loading.size()), nodes + 1);
    EXPECT_EQ(loading.front(), 90);
    // "100%" is drawn once, the frame before the main scene takes over; 99% never.
    EXPECT_EQ(drawn.back(), "100%");
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "99%"), 0);
    EXPECT_TRUE(log.Contains("Load MainScene Complete!"));
    // The load is told once as it starts and once as it ends, not frame by frame.
    EXPECT_EQ(log.Count("UILoadingScene: loading scene 'MainScene' in the background"), 1);
    EXPECT_EQ(log.Count("UILoadingScene: scene 'MainScene' is ready after"), 1);
    EXPECT_EQ(log.Count("result.progress"), 0);
}

INSTANTIATE_TEST_SUITE_P(MainSceneSizes, LoadingLabelTest, ::testing::Values(1, 5, 40),
                         [](const ::testing::TestParamInfo<int>& p) { return fmt::format("Nodes{}", p.param); });

// No main scene is written here, so the load fails once the count is over; 200 frames leave ample
// room past the first 90.
TEST_F(LoadingScreenTest, AMainSceneThatCannotBeReadLeavesTheLoadingScreenUp)
{
    LogCapture log;
    Boot();
    RunUntilMainScene(200);
    EXPECT_EQ(engine.GetActiveSceneName(), "LoadingScene");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->GetText(), "90%");
    EXPECT_TRUE(log.Contains("UILoadingScene: scene 'MainScene' could not be loaded"));
    EXPECT_FALSE(log.Contains("Load MainScene Complete!"));
}

// The shipped scenes end to end: loading, the home screen, and a game from its play button.
class LoadingToGameTest : public MainSceneFixture {};

TEST_F(LoadingToGameTest, TheLoadingSceneBringsUpTheHomeScreenWhosePlayButtonStartsAGame)
{
    ASSERT_TRUE(engine.LoadScene("LoadingScene"));
    for (int i = 0; i < 300 && engine.GetActiveSceneName() != "MainScene"; ++i)
        engine.Frame();
    ASSERT_EQ(engine.GetActiveSceneName(), "MainScene");
    // The controller comes with the main scene, so it can be fetched only after the switch, and
    // the checks below dereference it.
    control = UIControl::gUIControl.Get();
    ASSERT_NE(control, nullptr);
    Frames(kSettle);
    ASSERT_TRUE(Home()->IsShow());
    EXPECT_FALSE(control->uiGame->IsShow());
    EXPECT_FALSE(Challenge()->IsShow());
    EXPECT_FALSE(Theme()->IsShow());

    ClickAction("UIHome.ShowGame");
    const UIGame* game = dynamic_cast<const UIGame*>(control->uiGame.Get());
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsShow());
    EXPECT_FALSE(Home()->IsShow());
    EXPECT_EQ(game->mPoolBalls.size(), 50u);
}

} // namespace
} // namespace bb::test
