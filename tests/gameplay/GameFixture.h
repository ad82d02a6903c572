#pragma once

#include "gameplay/Ball.h"
#include "gameplay/BallFilter.h"
#include "gameplay/BallShooter.h"
#include "gameplay/BallTool.h"
#include "gameplay/BallsPool.h"
#include "gameplay/GameComponents.h"
#include "gameplay/LayerManager.h"
#include "gameplay/UIGame.h"
#include "screens/UIControl.h"

#include "common/MessageBus.h"
#include "common/OnlineParams.h"
#include "common/SingletonRegistry.h"
#include "data/DataGameStrategy.h"
#include "data/DataGameTarget.h"
#include "data/DataUser.h"
#include "device/Activity.h"
#include "device/DeviceBridge.h"
#include "engine/TestScratchDir.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreTestUtil.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bb::test {

// Volley tables for the online parameter "game_ball_opts" that make a game predictable: one
// ball entry and one launch entry, with all their bounds equal so that no step moves them.
//   kTripleUp:   volleys of three balls straight up at 1 unit/s; they fall back past the lane,
//                which has no colliders, into the dead zone, far left of the board while it
//                stays in the middle.
//   kSingleDown: single balls straight down from the muzzle into the dead zone.
//   kDrain:      volleys of five balls straight down from the muzzle into the dead zone.
inline constexpr const char* kTripleUp = "ball=3/1/1/1/0;shoot=90/1/1/1/1/1/100/100/0";
inline constexpr const char* kSingleDown = "ball=1/1/1/1/0;shoot=270/1/1/1/1/1/100/100/0";
inline constexpr const char* kDrain = "ball=5/1/1/1/0;shoot=270/1/1/1/1/1/100/100/0";
// "game_start_opts" with a pause between volleys that never changes.
inline constexpr const char* kShortPause = "shoot_delay=0.1/0.1/0";
inline constexpr const char* kOneSecondPause = "shoot_delay=1/1/0";

// A phone as far as the back key is concerned (the back key acts only with a device bridge).
class FixturePhone : public Activity {
public:
    std::string PackageId() const override { return "com.bounceback.test"; }
    std::string DisplayName() const override { return "BounceBack"; }
    std::vector<std::string> InstalledPackages() const override { return {}; }
    bool MoveTaskToBack() override { return true; }
    bool OpenUrl(const std::string&) override { return true; }
};

// The main scene with the game screen alone on its canvas (no home screen: the scene starts
// straight into a game, as GameBoot does), headless, real frames at 60 Hz, real physics, a
// fresh data folder (a first run) and online parameters chosen by the test. Everything else of
// the scene (camera, physics world and its layer matrix, controller, speaker, sound pool, event
// system) is the game's own.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOldDataDir = Files::DataDir();
        EndRun();
        Files::SetDataDir(mData.Path());
        MessageBus::Clear();
        RegisterEngineComponents();
        RegisterGameComponents();
        Log::SetPrintLevel(LogLevel::Warn);
        Random::Seed(424242);
        WriteScene();
    }
    void TearDown() override
    {
        OnlineParams::SetProvider({});
        DeviceBridge::Uninstall();
        MessageBus::Clear();
        EndRun();
        Files::SetDataDir(mOldDataDir);
        Log::SetPrintLevel(LogLevel::Info);
    }

    static void EndRun()
    {
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
    }

    // The online parameters every later game reads ("" = not set: the built-in default).
    void Online(const std::string& startOpts, const std::string& ballOpts)
    {
        (*mParams)["game_start_opts"] = startOpts;
        (*mParams)["game_ball_opts"] = ballOpts;
    }

    // Loads the scene and steps until the first game has started (its balls are released).
    UIGame* Boot()
    {
        EXPECT_TRUE(engine.LoadScene("GameTest"));
        InstallParams();
        control = UIControl::gUIControl.Get();
        EXPECT_NE(control, nullptr);
        game = control ? dynamic_cast<UIGame*>(control->uiGame.Get()) : nullptr;
        EXPECT_NE(game, nullptr);
        if (!game)
            return nullptr;
        const int frames = FramesUntil([&] { return game->IsShow() && !game->mPoolBalls.empty(); }, 120);
        EXPECT_LT(frames, 120) << "the first game did not start";
        return game;
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }
    // Steps frames until `done` holds (at most `limit`); the number of frames stepped.
    template<typename Pred>
    int FramesUntil(Pred done, int limit)
    {
        int frames = 0;
        while (!done() && frames < limit) {
            engine.Frame();
            ++frames;
        }
        return frames;
    }

    // The player's first touch on the drag guide, through the event system.
    void TapGuide()
    {
        ASSERT_NE(game->mDragGuide.Get(), nullptr);
        ASSERT_TRUE(game->mDragGuide->ActiveInHierarchy());
        ASSERT_TRUE(EventSystem::QueueClick(engine.GetInput(), game->mDragGuide.Get()));
        Frames(2);
    }

    // Steps until the lane holds 17 balls, the front one ready.
    void WaitFullLane()
    {
        const int frames = FramesUntil(
            [&] {
                return game->mBalls.size() == 17u && game->mBalls.front() && game->mBalls.front()->GetBallState();
            },
            1200);
        ASSERT_LT(frames, 1200) << "the lane did not fill";
    }

    // Plays the current game to its end: the volleys drain every ball into the dead zone (the
    // game must run the kDrain table), then the second of the game-over routine passes.
    void PlayUntilGameOver()
    {
        const uint64_t before = game->GetLastGameOverFrame();
        const int frames = FramesUntil([&] { return game->GetLastGameOverFrame() != before; }, 6000);
        ASSERT_LT(frames, 6000) << "no game over";
        Frames(2);
    }

    // A new plain ball in flight at `world` with `velocity`, entered into the game as a ball
    // spawned in flight (as the tools' copies are).
    Ball* Spawn(Vector3 world, Vector2 velocity, int rank = 1, bool isDouble = false)
    {
        BallsPool* pool = BallsPool::Instance();
        Ball* ball = pool ? pool->CreateOneBall() : nullptr;
        EXPECT_NE(ball, nullptr);
        if (!ball)
            return nullptr;
        ball->SetRank(rank);
        if (isDouble)
            ball->SetRankDouble();
        Fly(ball, world, velocity);
        game->AddNewBall(ball);
        return ball;
    }
    // The same as a copy (spawned by a tool, not shot since).
    Ball* SpawnCopy(Vector3 world, Vector2 velocity, int rank = 1)
    {
        BallsPool* pool = BallsPool::Instance();
        Ball* ball = pool ? pool->CreateOneBall() : nullptr;
        EXPECT_NE(ball, nullptr);
        if (!ball)
            return nullptr;
        ball->InitForCopy(rank);
        Fly(ball, world, velocity);
        game->AddNewBall(ball);
        return ball;
    }
    static void Fly(Ball* ball, Vector3 world, Vector2 velocity)
    {
        GameObject* node = ball->GetGameObject();
        node->SetLayer(LayerManager::Instance()->LayerFlyBall);
        node->SetWorldPosition(world);
        ball->ActivePhysics();
        ball->SetGravityScale(-1);
        ball->SetBodyVelocity(velocity);
        ball->OpenTrail();
    }

    // A node of the game screen by its path.
    GameObject* Node(const char* path) const
    {
        GameObject* node = game->GetGameObject()->Find(path);
        EXPECT_NE(node, nullptr) << path;
        return node;
    }
    static bool Contains(const std::vector<Ref<Ball>>& list, const Ball* ball)
    {
        return std::any_of(list.begin(), list.end(), [ball](const Ref<Ball>& b) { return b.Get() == ball; });
    }
    static DataGameTarget& Targets() { return *DataGameTarget::Instance(); }
    static DataGameStrategy& Tables() { return *DataGameStrategy::Instance(); }
    static int Coins() { return DataUser::Instance()->GetDataUser().coins; }
    static int BestScore() { return DataUser::Instance()->GetDataUser().bestScore; }
    static void SetCoins(int coins)
    {
        DataUser* user = DataUser::Instance();
        user->AddCoins(coins - user->GetDataUser().coins);
    }
    // Counts `n` events for target `index` (it must be the current one to count).
    static void Count(int index, int n)
    {
        for (int i = 0; i < n; ++i)
            Targets().CheckGameTargetOut(index);
    }
    // Finishes the targets before `index`, so that `index` is current from the next game on.
    static void FinishTargetsBefore(int index)
    {
        for (int i = 0; i < index; ++i) {
            Targets().UpdateCurrentTarget();
            Count(i, Targets().GetDataGameTarget()[static_cast<size_t>(i)].targetAmount);
        }
        Targets().UpdateCurrentTarget();
    }
    // Live pop-ups of that name under the canvas.
    int Open(const std::string& name) const
    {
        int n = 0;
        for (const GameObject* child : control->GetCanvasObject()->GetChildren())
            n += child->GetName() == name && child->IsAlive() ? 1 : 0;
        return n;
    }
    void PressBack()
    {
        engine.GetInput().QueueKey(KeyCode::Escape, true);
        engine.Frame();
        engine.GetInput().QueueKey(KeyCode::Escape, false);
        engine.Frame();
    }
    static void InstallPhone() { DeviceBridge::Install(std::make_unique<FixturePhone>()); }

    // The mouse in screen pixels (720 x 1280, origin bottom left) for a world x on the field.
    static Vector2 ScreenAtWorldX(float worldX, float screenY = 300)
    {
        return {worldX * 100.0f + Screen::kWidth / 2.0f, screenY};
    }

    Engine engine;
    UIControl* control = nullptr;
    UIGame* game = nullptr;
    // The class of the game screen's controller; a fixture may choose the tuning variant in its
    // constructor.
    std::string mGameClass = "UIGame";

private:
    // The online parameters are read through the ad manager once it exists; the test's own
    // provider replaces it (the strategy reads them when a game starts).
    void InstallParams()
    {
        auto params = mParams;
        OnlineParams::SetProvider([params](const std::string& key) {
            const auto it = params->find(key);
            return it == params->end() ? std::string() : it->second;
        });
    }

    // "Scenes/GameTest.json": the main scene with only the game screen on the canvas, under a
    // resource folder of its own that links to the game's pictures, sounds, materials and
    // templates.
    void WriteScene()
    {
        namespace fs = std::filesystem;
        const fs::path real(mRealRoot), mine(mResources.Root());
        for (const char* dir : {"Textures", "Prefabs", "Sound", "Materials", "Fonts", "Device"})
            if (fs::exists(real / dir))
                fs::create_directory_symlink(real / dir, mine / dir);
        nlohmann::json scene;
        std::ifstream(real / "Scenes" / "MainScene.json") >> scene;
        scene["name"] = "GameTest";
        for (nlohmann::json& node : scene["nodes"]) {
            if (node.value("name", "") != "Canvas")
                continue;
            nlohmann::json children = nlohmann::json::array();
            for (const nlohmann::json& child : node["children"])
                if (child.value("name", "") == "UIGame")
                    children.push_back(child);
            if (mGameClass != "UIGame" && !children.empty()) {
                // The game screen's own layout, inline, with another controller class.
                nlohmann::json screen;
                std::ifstream(real / "Prefabs" / "UIGame.json") >> screen;
                screen["name"] = "UIGame";
                for (nlohmann::json& component : screen["components"])
                    if (component.value("type", "") == "UIGame")
                        component["type"] = mGameClass;
                children[0] = screen;
            }
            node["children"] = children;
            for (nlohmann::json& component : node["components"])
                if (component.value("type", "") == "UIControl")
                    for (const char* screen : {"uiHome", "uiChallenge", "uiTheme", "uiMore"})
                        component.erase(screen);
        }
        mResources.Write("Scenes/GameTest.json", scene.dump(1));
    }

    std::string mRealRoot = Resources::Root();
    TempResources mResources;
    ScratchDir mData;
    std::string mOldDataDir;
    std::shared_ptr<std::map<std::string, std::string>> mParams = std::make_shared<std::map<std::string, std::string>>();
};

} // namespace bb::test
