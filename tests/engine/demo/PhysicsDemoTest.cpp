/*
 * Runs the Demo scene twice from one seed and compares the scene hashes, so a simulation that
 * depends on more than the seed and the frame count shows up as a mismatch. The first run's counts
 * then check that the balls arrived.
 */
#include "engine/physics/PhysicsTestHelpers.h"

#include "engine/core/Random.h"
#include "engine/core/SceneHash.h"
#include "engine/demo/DemoMover.h"
#include "engine/demo/DemoSpawner.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

struct DemoRun {
    uint64_t hash = 0;
    int entered = 0;
    int through = 0;
    int legs = 0;
    int inBox = 0;
};

DemoRun RunDemo(uint64_t seed, int frames)
{
    DemoRun run;
    // Seeding comes before the engine and the scene exist, so random draws made while loading
    // repeat as well.
    Random::Seed(seed);
    Engine engine;
    EXPECT_TRUE(engine.LoadScene("Demo"));
    RunFrames(engine, frames);
    Scene& scene = engine.GetScene();
    run.hash = SceneHash::Compute(scene);
    if (auto* spawner = scene.FindComponent<DemoSpawner>())
    {
        run.entered = spawner->GetEntered();
        run.through = spawner->GetBallsThrough();
    }
    if (auto* mover = scene.FindComponent<DemoMover>())
        run.legs = mover->GetLegs();
    for (Rigidbody2D* body : scene.FindComponents<Rigidbody2D>()) {
        const Vector2 p = body->GetPosition();
        // The chain of comparisons yields 0 or 1, so a body strictly inside the bounds adds one.
        run.inBox += p.x > -2.8f && p.x < 2.8f && p.y > -5.4f && p.y < 1.0f;
    }
    return run;
}

TEST(PhysicsDemo, BallsFallThroughTheGateIntoTheBoxTheSameWayEveryRun)
{
    const DemoRun first = RunDemo(7, 600);
    const DemoRun second = RunDemo(7, 600);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.through, 40) << "every ball crossed the trigger area";
    EXPECT_GE(first.entered, 40);
    EXPECT_EQ(first.inBox, 40) << "and ended up in the box below it";
    EXPECT_GE(first.legs, 3) << "the paddle routine kept moving";
}

} // namespace
} // namespace bb::test
