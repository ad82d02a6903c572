#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"

#include <gtest/gtest.h>

#include <vector>

namespace bb {
namespace {

class Game : public Component {
public:
    std::vector<bool> pauses;
    int updates = 0, fixedUpdates = 0, routineFrames = 0;
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

Routine EveryFrame(Game* g)
{
    for (;;) {
        ++g->routineFrames;
        co_await WaitFrame{};
    }
}

// A system screen (the phone's store sheet) freezes the game the way the window's own pause does,
// while the frames of the phone go on for the screen's drawing and input.
TEST(SystemScreenTest, SystemFramesRunOnlyTheServicesThatAskForThemAndNoGameCode)
{
    Engine engine;
    Game* game = GameObject::Create("game")->AddComponent<Game>();
    game->StartRoutine(EveryFrame(game));
    int gameServices = 0, systemServices = 0;
    for (FramePhase phase : {FramePhase::BeginFrame, FramePhase::Input, FramePhase::Render, FramePhase::EndFrame}) {
        engine.AddService(phase, [&] { ++gameServices; });
        engine.AddService(phase, [&] { ++systemServices; }, Engine::ServiceRun::AlsoSystemFrames);
    }
    engine.RunFrames(2);
    EXPECT_EQ(gameServices, 8);
    EXPECT_EQ(systemServices, 8);
    const int updates = game->updates, fixed = game->fixedUpdates, routine = game->routineFrames;

    engine.ShowSystemScreen();
    EXPECT_EQ(game->pauses, std::vector<bool>{true});
    EXPECT_TRUE(engine.IsApplicationPaused());
    EXPECT_TRUE(engine.RunsSystemFrames());
    GameObject* doomed = GameObject::Create("doomed");
    GameObject::Destroy(doomed);
    const double now = Time::Now();
    const uint64_t frame = Time::FrameCount();
    engine.RunFrames(3);
    EXPECT_EQ(Time::FrameCount(), frame + 3);
    EXPECT_EQ(Time::Now(), now) << "no game time passes";
    EXPECT_EQ(gameServices, 8);
    EXPECT_EQ(systemServices, 8 + 12);
    EXPECT_EQ(game->updates, updates);
    EXPECT_EQ(game->fixedUpdates, fixed);
    EXPECT_EQ(game->routineFrames, routine);
    EXPECT_EQ(engine.GetScene().FindByName("doomed"), nullptr) << "destroyed objects are still freed";

    // Two screens (one over the other) and the window's own pause: the game hears one pause and
    // one resume, and a minimised window runs no frames at all.
    engine.ShowSystemScreen();
    engine.SetApplicationPaused(true);
    EXPECT_FALSE(engine.RunsSystemFrames());
    engine.RunFrames(2);
    EXPECT_EQ(Time::FrameCount(), frame + 3);
    engine.SetApplicationPaused(false);
    engine.HideSystemScreen();
    EXPECT_TRUE(engine.IsApplicationPaused());
    EXPECT_EQ(game->pauses, std::vector<bool>{true});
    engine.HideSystemScreen();
    EXPECT_EQ(game->pauses, (std::vector<bool>{true, false}));
    EXPECT_FALSE(engine.IsApplicationPaused());
    engine.Frame();
    EXPECT_EQ(game->updates, updates + 1);
    EXPECT_EQ(game->routineFrames, routine + 1);

    // The window paused first: closing the screen does not resume a minimised game.
    engine.SetApplicationPaused(true);
    engine.ShowSystemScreen();
    engine.HideSystemScreen();
    EXPECT_TRUE(engine.IsApplicationPaused());
    engine.SetApplicationPaused(false);
    EXPECT_EQ(game->pauses, (std::vector<bool>{true, false, true, false}));
}

} // namespace
} // namespace bb
