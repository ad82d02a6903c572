#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace bb {
namespace {

// Everything of a game that a foreground screen must hold still.
class GameProbe : public Component {
public:
    std::vector<bool> pauses;
    int updates = 0, lateUpdates = 0, fixedUpdates = 0, routineFrames = 0;
    void Start() override { StartRoutine(CountFrames(this)); }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    void Update() override { ++updates; }
    void LateUpdate() override { ++lateUpdates; }
    void FixedUpdate() override { ++fixedUpdates; }

private:
    static Routine CountFrames(GameProbe* self)
    {
        for (;;) {
            co_await WaitFrame{};
            ++self->routineFrames;
        }
    }
};

constexpr std::array kPhases{FramePhase::Foreground, FramePhase::BeginFrame, FramePhase::Input, FramePhase::Render,
                             FramePhase::EndFrame};

class ForegroundScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        probe = GameObject::Create("game")->AddComponent<GameProbe>();
        GameObject* ball = GameObject::Create("ball");
        body = ball->AddComponent<Rigidbody2D>();
        ball->AddComponent<CircleCollider2D>();
        for (size_t i = 0; i < kPhases.size(); ++i)
            engine.AddService(kPhases[i], [this, i] { ++ran[i]; });
        engine.RunFrames(3);
    }
    struct Snapshot {
        int updates, lateUpdates, fixedUpdates, routineFrames;
        double time;
        uint64_t fixedSteps;
        float y;
        std::array<int, kPhases.size()> ran;
    };
    Snapshot Take() const
    {
        return {probe->updates,  probe->lateUpdates, probe->fixedUpdates,
                probe->routineFrames, Time::Now(), Time::FixedStepCount(),
                body->GetGameObject()->GetWorldPosition().y, ran};
    }

    Engine engine;
    GameProbe* probe = nullptr;
    Rigidbody2D* body = nullptr;
    std::array<int, kPhases.size()> ran{};
};

TEST_F(ForegroundScreenTest, TheGameStandsStillBehindItWhileItsOwnServicesRun)
{
    engine.PushForegroundScreen();
    EXPECT_EQ(probe->pauses, std::vector<bool>{true});
    EXPECT_TRUE(engine.IsApplicationPaused());
    EXPECT_FALSE(engine.IsSuspended());
    const Snapshot before = Take();
    const uint64_t frame = Time::FrameCount();
    engine.RunFrames(10);
    const Snapshot during = Take();
    EXPECT_EQ(Time::FrameCount(), frame + 10) << "frames go on: scripted input and screenshots count them";
    EXPECT_EQ(during.updates, before.updates);
    EXPECT_EQ(during.lateUpdates, before.lateUpdates);
    EXPECT_EQ(during.fixedUpdates, before.fixedUpdates);
    EXPECT_EQ(during.routineFrames, before.routineFrames);
    EXPECT_EQ(during.time, before.time) << "game time stands still";
    EXPECT_EQ(during.fixedSteps, before.fixedSteps);
    EXPECT_EQ(during.y, before.y) << "the falling body stays where it was";
    // Foreground, Input, Render and EndFrame run; BeginFrame (tweens, HTTP completions) waits.
    const std::array<int, kPhases.size()> added{10, 0, 10, 10, 10};
    for (size_t i = 0; i < kPhases.size(); ++i)
        EXPECT_EQ(during.ran[i] - before.ran[i], added[i]) << "phase " << i;

    engine.PopForegroundScreen();
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    engine.Frame();
    const Snapshot after = Take();
    EXPECT_EQ(after.updates, during.updates + 1);
    EXPECT_EQ(after.routineFrames, during.routineFrames + 1);
    EXPECT_DOUBLE_EQ(after.time, during.time + 1.0 / 60.0);
    EXPECT_LT(after.y, during.y) << "the body falls again";
}

// A screen's own objects come and go while the game stands still: one destroyed in a foreground
// frame is gone for everyone at once (its handle reads empty, nothing finds it) and is freed by
// the first game frame, when the game's OnDestroy hooks may run again.
TEST_F(ForegroundScreenTest, AnObjectDestroyedBehindTheScreenIsGoneAtOnceAndFreedWithTheGame)
{
    struct Hooks : Component {
        int* destroyed = nullptr;
        void OnDestroy() override { ++*destroyed; }
    };
    int destroyed = 0;
    GameObject* doomed = GameObject::Create("doomed");
    doomed->AddComponent<Hooks>()->destroyed = &destroyed;
    Ref<GameObject> handle(doomed);
    engine.RunFrames(1);
    engine.PushForegroundScreen();
    GameObject::Destroy(doomed);
    EXPECT_FALSE(handle);
    EXPECT_EQ(engine.GetScene().FindByName("doomed"), nullptr);
    engine.RunFrames(3);
    EXPECT_EQ(destroyed, 0) << "no game hook runs behind the screen";
    engine.PopForegroundScreen();
    engine.Frame();
    EXPECT_EQ(destroyed, 1);
}

// One pause and one resume reach the game whatever order the host's pause (a minimised window)
// and a foreground screen come and go in; frames stop only while the host holds the pause.
TEST_F(ForegroundScreenTest, HostPauseAndScreenTogetherSendOnePauseAndOneResume)
{
    struct Case {
        const char* steps; // S push, s pop, H host pause, h host resume
        const char* framesRun; // per step: whether a frame advances the count after it
    };
    const Case cases[] = {
        {"SHhs", "1011"}, {"HSsh", "0001"}, {"SHsh", "1001"}, {"HShs", "0011"}, {"SSss", "1111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        probe->pauses.clear();
        const std::string steps = c.steps;
        for (size_t i = 0; i < steps.size(); ++i) {
            switch (steps[i]) {
            case 'S': engine.PushForegroundScreen(); break;
            case 's': engine.PopForegroundScreen(); break;
            case 'H': engine.SetApplicationPaused(true); break;
            case 'h': engine.SetApplicationPaused(false); break;
            }
            const uint64_t frame = Time::FrameCount();
            engine.Frame();
            EXPECT_EQ(Time::FrameCount() - frame, c.framesRun[i] == '1' ? 1u : 0u) << "after step " << i;
        }
        EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
        EXPECT_FALSE(engine.IsApplicationPaused());
    }
}

// The phone's own screens come and go in the Foreground phase: the frame they come up in is
// already theirs, the frame they go in is the game's again.
TEST_F(ForegroundScreenTest, APushOrPopInTheForegroundPhaseDecidesThatFrame)
{
    int action = 0; // 1: push in the next Foreground phase, -1: pop
    engine.AddService(FramePhase::Foreground, [&] {
        if (action > 0)
            engine.PushForegroundScreen();
        else if (action < 0)
            engine.PopForegroundScreen();
        action = 0;
    });
    int updates = probe->updates;
    action = 1;
    engine.Frame();
    EXPECT_EQ(probe->updates, updates) << "the frame a screen comes up in runs no game code";
    action = -1;
    engine.Frame();
    EXPECT_EQ(probe->updates, updates + 1) << "the frame a screen goes in is a game frame";
}

} // namespace
} // namespace bb
