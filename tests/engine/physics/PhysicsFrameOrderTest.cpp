/*
 * Checks where physics events fall within a frame: after the fixed step that caused them, before
 * the routines waiting on that step, and before the per-frame work. A component on a falling ball
 * appends a word to one shared log from each hook and routine, and the tests compare the whole log
 * of the frame in which a chosen event occurred. Comparing whole logs also catches a phase that is
 * missing, repeated or out of place.
 */
#include "engine/physics/PhysicsTestHelpers.h"

#include "engine/core/Routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bb::test {
namespace {

// A falling ball that logs its hooks, its physics events and the phases of its routines, so the
// place of contact and trigger events within a frame can be read back.
class PhaseLog : public Component {
    BB_COMPONENT(PhaseLog)
public:
    std::vector<std::string> log;

    void Start() override
    {
        StartRoutine(Fixed());
        StartRoutine(Frame());
        StartRoutine(End());
    }
    void FixedUpdate() override { log.push_back("FixedUpdate"); }
    void Update() override { log.push_back("Update"); }
    void LateUpdate() override { log.push_back("LateUpdate"); }
    void OnTriggerEnter2D(Collider2D*) override { log.push_back("TriggerEnter"); }
    void OnCollisionEnter2D(const Collision2D&) override { log.push_back("CollisionEnter"); }

private:
    Routine Fixed()
    {
        // The wait comes before the entry, so starting the routine logs nothing and each later
        // resume adds exactly one word. The other two routines work the same way.
        for (;;) {
            co_await WaitFixedStep{};
            log.push_back("routine:fixed");
        }
    }
    Routine Frame()
    {
        for (;;) {
            co_await WaitFrame{};
            log.push_back("routine:frame");
        }
    }
    Routine End()
    {
        for (;;) {
            co_await WaitEndOfFrame{};
            log.push_back("routine:end");
        }
    }
};

// The ball's lower edge starts at 0.95, the gate's top is at 0.7 and the floor's at 0. It
// therefore enters the gate some frames after the start, and meets the floor in a later frame, so
// no frame holds both events.
struct FallingBall {
    Engine engine;
    PhaseLog* probe = nullptr;

    FallingBall()
    {
        engine.GetScene().GetPhysics().SetGravity({0, -9.81f});
        MakeBox("Floor", {0, -0.5f}, {4, 1});
        MakeBox("Gate", {0, 0.6f}, {4, 0.2f}, true);
        GameObject* ball = MakeBall("Ball", {0, 1.2f});
        BodyOf(ball)->SetVelocity({0, -3});
        probe = ball->AddComponent<PhaseLog>();
        engine.Frame(); // Start and the routines' first waits
    }

    // Runs frames until one holds `event`; that frame's log.
    std::vector<std::string> FrameWith(const std::string& event)
    {
        for (int i = 0; i < 120; ++i) {
            // Clearing before each frame keeps the result to a single frame. Frames passed over
            // are lost, so events must be asked for in the order they happen.
            probe->log.clear();
            engine.Frame();
            for (const std::string& e : probe->log)
                if (e == event)
                    return probe->log;
        }
        // ADD_FAILURE records the failure and carries on; the fatal macros return without a value
        // and cannot be used in a function that returns one.
        ADD_FAILURE() << "no frame had " << event;
        return {};
    }
};

TEST(PhysicsFrameOrder, ContactEventsComeAfterTheStepAndBeforeFixedStepRoutinesAndUpdate)
{
    FallingBall scene;
    const std::vector<std::string> expectedAround = {"FixedUpdate", "%", "routine:fixed", "Update", "routine:frame",
                                                     "LateUpdate", "routine:end"};
    // The gate lies above the floor, so the trigger has to be looked for first. The event's name
    // replaces the "%" in the second place.
    for (const char* event : {"TriggerEnter", "CollisionEnter"}) {
        std::vector<std::string> expected = expectedAround;
        expected[1] = event;
        EXPECT_EQ(scene.FrameWith(event), expected) << event;
    }
}

TEST(PhysicsFrameOrder, EachFixedStepDeliversItsOwnEventsBeforeTheNextStepBegins)
{
    FallingBall scene;
    Time::SetTargetFrameRate(30); // two physics steps per frame
    const std::vector<std::string> frame = scene.FrameWith("CollisionEnter");
    // The rate is set through a static call, not on this scene's engine, so it is put back before
    // any check.
    Time::SetTargetFrameRate(60);
    // FixedUpdate, its events, its routine phase; twice; then the per-frame work once.
    const std::vector<std::string> tail = {"Update", "routine:frame", "LateUpdate", "routine:end"};
    // Which of the two steps the ball lands in is left open, so both logs are accepted. In either
    // one the event sits between its own FixedUpdate and that step's routine.
    std::vector<std::string> inFirst = {"FixedUpdate", "CollisionEnter", "routine:fixed", "FixedUpdate", "routine:fixed"};
    std::vector<std::string> inSecond = {"FixedUpdate", "routine:fixed", "FixedUpdate", "CollisionEnter", "routine:fixed"};
    inFirst.insert(inFirst.end(), tail.begin(), tail.end());
    inSecond.insert(inSecond.end(), tail.begin(), tail.end());
    EXPECT_TRUE(frame == inFirst || frame == inSecond) << ::testing::PrintToString(frame);
}

} // namespace
} // namespace bb::test
