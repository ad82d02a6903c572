/*
 * Drops balls onto boxes under different layer settings and judges from logged contacts and final
 * heights whether the two collided. The settings come into play at three moments: before the fall,
 * while the ball is in the air or at rest through a change of its own layer, and under a resting
 * ball through a change of the matrix. Each run creates its Engine first, then places objects with
 * the shared helpers, steps frames and reads the results.
 */
#include "engine/physics/PhysicsTestHelpers.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

constexpr int kBall = 8, kFlyBall = 9, kProperty = 10;

TEST(PhysicsLayer, MatrixDecidesWhichLayersCollide)
{
    struct Case {
        int ballLayer, floorLayer;
        std::vector<std::pair<int, int>> ignore;
        bool collides;
    };
    const std::vector<Case> cases = {
        {kBall, kBall, {}, true},
        {kFlyBall, kProperty, {{kFlyBall, kProperty}}, false},
        {kFlyBall, kProperty, {{kProperty, kFlyBall}}, false}, // the matrix is symmetric
        {kFlyBall, kBall, {{kFlyBall, kProperty}}, true},
        {kBall, kBall, {{kBall, kBall}}, false},
    };
    for (const Case& c : cases) {
        Engine engine;
        for (auto [x, y] : c.ignore)
            engine.GetScene().GetPhysics().SetLayerCollision(x, y, false);
        // The top is at y 0.5, so a ball of radius 0.25 rests at 0.75. A ball that was not stopped
        // is far below 0 after 90 frames, which is why the sign of y is enough.
        GameObject* floor = MakeBox("Floor", {0, 0}, {10, 1});
        floor->SetLayer(c.floorLayer);
        auto* log = floor->AddComponent<ContactLog>();
        GameObject* trigger = MakeBox("Area", {0, -3}, {10, 1}, true);
        // Layer 0 appears in none of the ignore lists, so this area still notices a ball that the
        // floor ignores.
        trigger->SetLayer(0); // collides with every layer
        auto* areaLog = trigger->AddComponent<ContactLog>();
        GameObject* ball = MakeBall("Ball", {0, 2});
        ball->SetLayer(c.ballLayer);
        RunFrames(engine, 90);
        EXPECT_EQ(log->Count("CollisionEnter") == 1, c.collides) << c.ballLayer << " on " << c.floorLayer;
        EXPECT_EQ(PositionOf(ball).y > 0, c.collides);
        if (!c.collides) {
            EXPECT_EQ(areaLog->Count("TriggerEnter"), 1) << "it fell through the floor into the area below";
        }
    }
}

TEST(PhysicsLayer, BallChangingLayerInFlightStartsAndStopsColliding)
{
    Engine engine;
    engine.GetScene().GetPhysics().SetLayerCollision(kFlyBall, kProperty, false);
    GameObject* wall = MakeBox("Wall", {0, 0}, {10, 0.5f});
    wall->SetLayer(kProperty);
    auto* log = wall->AddComponent<ContactLog>();

    // Falling on an ignored layer, switched to a colliding one just above the wall: it lands.
    GameObject* ball = MakeBall("Ball", {0, 3});
    ball->SetLayer(kFlyBall);
    // The wall's top is at 0.25 and contact starts at y 0.5, so just under 1.0 the ball has not
    // touched yet.
    while (PositionOf(ball).y > 1.0f)
        engine.Frame();
    ball->SetLayer(kBall);
    RunFrames(engine, 60);
    EXPECT_EQ(log->Count("CollisionEnter"), 1);
    EXPECT_NEAR(PositionOf(ball).y, 0.25f + 0.25f, 0.05f) << "resting on the wall";

    // Resting on the wall, switched to the ignored layer: the existing contact ends and it falls.
    ball->SetLayer(kFlyBall);
    RunFrames(engine, 30);
    EXPECT_EQ(log->Count("CollisionExit"), 1);
    // The wall's underside is at -0.25; below -0.5 the whole ball has passed it.
    EXPECT_LT(PositionOf(ball).y, -0.5f);
}

TEST(PhysicsLayer, ChangingTheMatrixEndsExistingContacts)
{
    Engine engine;
    GameObject* floor = MakeBox("Floor", {0, 0}, {10, 1});
    floor->SetLayer(kProperty);
    GameObject* ball = MakeBall("Ball", {0, 1});
    ball->SetLayer(kBall);
    RunFrames(engine, 60);
    // The ball must be resting at 0.5 + 0.25 first, otherwise there would be no contact for the
    // matrix change to end.
    ASSERT_NEAR(PositionOf(ball).y, 0.75f, 0.05f);
    engine.GetScene().GetPhysics().SetLayerCollision(kBall, kProperty, false);
    // Set as (kBall, kProperty) and asked the other way round, since the order of the layers must
    // not matter.
    EXPECT_FALSE(engine.GetScene().GetPhysics().GetLayerCollision(kProperty, kBall));
    RunFrames(engine, 30);
    EXPECT_LT(PositionOf(ball).y, 0.0f);
}

} // namespace
} // namespace bb::test
