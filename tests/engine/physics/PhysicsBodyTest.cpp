/*
 * Runs small physics scenes frame by frame and checks how bodies and colliders respond to gravity
 * scaling, freezing, rescaling, deactivation, template loading and concave outlines. Each test
 * creates its own Engine before its objects, changes something through the components, and lets
 * the simulation advance before reading positions, velocities or contact counts back. The expected
 * numbers rest on one frame being one step of 1/60 second, so 30 frames are half a second. Where
 * messages matter, a LogCapture is created before the calls that should write them.
 */
#include "engine/core/CoreTestUtil.h"
#include "engine/physics/PhysicsTestHelpers.h"

#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/physics/ConvexDecomposition.h"
#include "engine/physics/PolygonCollider2D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bb::test {
namespace {

TEST(PhysicsBody, GravityScaleAgainstWorldGravity)
{
    struct Case {
        float gravityY, scale;
        int direction; // -1 falls down, +1 rises, 0 stays
    };
    // The pull on a body is world gravity times its own scale, so the sign of the product decides:
    // 9.81 x -1 and -9.81 x 1 both fall, and scale 0 cancels gravity whatever the world says.
    for (const Case c : {Case{9.81f, -1, -1}, Case{9.81f, 1, 1}, Case{-9.81f, 1, -1}, Case{-9.81f, 0, 0}}) {
        Engine engine;
        engine.GetScene().GetPhysics().SetGravity({0, c.gravityY});
        GameObject* ball = MakeBall("Ball", {0, 0});
        BodyOf(ball)->SetGravityScale(c.scale);
        RunFrames(engine, 30);
        const float y = PositionOf(ball).y;
        // Scale 0 must add no velocity at all, so that position is compared exactly. For the
        // others the stepped sum is 9.81 / 3600 x (1 + 2 + ... + 30), about 1.27, slightly more
        // than the formula's 1.23; the tolerance covers both.
        if (c.direction == 0)
            EXPECT_EQ(y, 0.0f);
        else // half a second of free fall: g t^2 / 2 is about 1.2 units
            EXPECT_NEAR(y, static_cast<float>(c.direction) * 1.2f, 0.1f) << c.gravityY << " x " << c.scale;
    }
}

TEST(PhysicsBody, FreezeHoldsStillAndUnfreezeRestoresTheExactVelocity)
{
    Engine engine;
    engine.GetScene().GetPhysics().SetGravity({0, 9.81f});
    GameObject* ball = MakeBall("Ball", {0, 0});
    Rigidbody2D* body = BodyOf(ball);
    body->SetGravityScale(-1);
    body->SetVelocity({1.25f, 3.5f});
    RunFrames(engine, 7);
    const Vector2 saved = body->GetVelocity();
    // Freeze as the game does: remember the velocity, zero it, switch gravity off.
    body->SetVelocity({0, 0});
    // Zero velocity alone would not hold the ball: the next step would add gravity again. Both
    // settings have to be put back to resume.
    body->SetGravityScale(0);
    const Vector2 frozenAt = PositionOf(ball);
    // 90 frames are 1.5 seconds, time enough for a motionless body to fall asleep, so the restore
    // below must also get it moving again.
    RunFrames(engine, 90);
    EXPECT_EQ(PositionOf(ball), frozenAt);
    EXPECT_EQ(body->GetVelocity(), Vector2(0, 0));
    body->SetVelocity(saved);
    body->SetGravityScale(-1);
    EXPECT_EQ(body->GetVelocity(), saved);
    engine.Frame();
    const Vector2 moved = PositionOf(ball) - frozenAt;
    EXPECT_NEAR(moved.x, saved.x / 60.0f, 1e-4) << "it carries on where it stopped";
    // The step adds gravity to the velocity first and then moves by the new velocity. The gravity
    // term is 9.81 / 3600, about 0.0027, well above the tolerance, so a step that moved before
    // accelerating would fail here.
    EXPECT_NEAR(moved.y, (saved.y - 9.81f / 60.0f) / 60.0f, 1e-4);
}

TEST(PhysicsBody, AddingAndRemovingTheBodyAtRunTime)
{
    Engine engine;
    MakeBox("Floor", {0, -3}, {10, 1});
    GameObject* ball = GameObject::Create("Ball");
    ball->SetWorldPosition({0, 0, 0});
    auto* circle = ball->AddComponent<CircleCollider2D>();
    circle->SetRadius(0.25f);
    RunFrames(engine, 10);
    EXPECT_EQ(PositionOf(ball), Vector2(0, 0)) << "a collider alone is static";
    EXPECT_EQ(circle->GetAttachedRigidbody(), nullptr);

    auto* body = ball->AddComponent<Rigidbody2D>();
    EXPECT_EQ(circle->GetAttachedRigidbody(), body) << "the collider moved onto the new body";
    // Ten steps of free fall cover 9.81 / 3600 x 55, about 0.15 units, and stay far above the
    // floor's top at -2.5.
    RunFrames(engine, 10);
    EXPECT_LT(PositionOf(ball).y, -0.1f);

    // Removing the body leaves a static collider where the ball was: another ball lands on it.
    const Vector2 stoppedAt = PositionOf(ball);
    // Only the component is destroyed; its GameObject and the collider live on. The checks that
    // follow run without a frame in between, so the collider must already have left the body.
    GameObject::Destroy(body);
    EXPECT_EQ(circle->GetAttachedRigidbody(), nullptr);
    EXPECT_TRUE(circle->IsInWorld());
    // Dropped from straight above, so it comes to rest balanced on top: the centres end up 0.25 +
    // 0.25 = 0.5 apart.
    GameObject* other = MakeBall("Other", {stoppedAt.x, stoppedAt.y + 2});
    RunFrames(engine, 90);
    EXPECT_EQ(PositionOf(ball), stoppedAt);
    EXPECT_NEAR(PositionOf(other).y, stoppedAt.y + 0.5f, 0.05f) << "resting on the static ball";
    // Only the second ball still has a Rigidbody2D; the floor and the first ball are static
    // colliders and are not counted.
    EXPECT_EQ(engine.GetScene().GetPhysics().GetBodyCount(), 1u);
}

TEST(PhysicsBody, ColliderFollowsTheWorldScaleWithoutRestartingContacts)
{
    Engine engine;
    // A canvas-like parent: 100 units per world unit.
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->SetLocalScale({0.01f, 0.01f, 1});
    MakeBox("Floor", {0, -0.5f}, {10, 1});
    // The trigger spans y from -1.5 to 1.5, so the ball is inside it from the first step and stays
    // inside through every resize.
    GameObject* area = MakeBox("Area", {0, 0}, {10, 3}, true);
    auto* areaLog = area->AddComponent<ContactLog>();
    GameObject* ball = MakeBall("Ball", {0, 1}, 25.0f, canvas); // 25 UI units = 0.25 world units
    RunFrames(engine, 60);
    EXPECT_NEAR(PositionOf(ball).y, 0.25f, 0.02f);
    // The radius grows from 0.25 to 0.325 while the ball lies on the floor, so it starts out 0.075
    // deep in it and has to be pushed up.
    ball->SetLocalScale({1.3f, 1.3f, 1});
    RunFrames(engine, 60);
    EXPECT_NEAR(PositionOf(ball).y, 0.25f * 1.3f, 0.02f) << "the bigger ball rests higher";
    EXPECT_EQ(areaLog->Count("TriggerEnter"), 1) << "reshaping kept the pair touching";
    EXPECT_EQ(areaLog->Count("TriggerExit"), 0);
    // One stay for each of the 2 x 60 frames so far, the entering one included. Contacts rebuilt
    // by the resize would show up as a second enter, an exit or a missing stay.
    EXPECT_EQ(areaLog->Count("TriggerStay"), 120);
    // Doubling the parent's scale doubles the child's world radius as well: 25 x 1.3 x 0.02 =
    // 0.65, which is 0.25 x 2.6.
    canvas->SetLocalScale({0.02f, 0.02f, 1});
    RunFrames(engine, 60);
    EXPECT_NEAR(PositionOf(ball).y, 0.25f * 2.6f, 0.03f);
}

// An object scaled to nothing (a hidden power-up before it grows) is a normal state: its
// collider sits out of the simulation without a word and is back as soon as the scale is,
// however often that happens. A collider whose own size is too small is reported, once.
TEST(PhysicsBody, AColliderScaledToNothingSitsOutQuietlyAndReturnsWithItsScale)
{
    Engine engine;
    // Without gravity the ball stays 0.2 from the area's centre, within reach each time the area
    // returns. In round 1 the scaled radius is 0.5 x 0.5 = 0.25, and 0.25 + 0.25 exceeds 0.2.
    engine.GetScene().GetPhysics().SetGravity({0, 0});
    LogCapture log;
    GameObject* tool = GameObject::Create("Tool");
    tool->SetLocalScale({0, 0, 1});
    auto* area = tool->AddComponent<CircleCollider2D>();
    area->SetRadius(0.5f);
    area->SetTrigger(true);
    auto* toolLog = tool->AddComponent<ContactLog>();
    MakeBall("Ball", {0.2f, 0}, 0.25f);

    // The log is never cleared, so the counts run on: before the area returns in round 3 there
    // have been 2 enters, afterwards 3.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        RunFrames(engine, 5);
        EXPECT_EQ(toolLog->Count("TriggerEnter"), round - 1) << "nothing to touch at scale 0";
        tool->SetLocalScale({0.5f * round, 0.5f * round, 1});
        RunFrames(engine, 2);
        EXPECT_EQ(toolLog->Count("TriggerEnter"), round) << "the area is back with its scale";
        tool->SetLocalScale({0, 0, 1});
        RunFrames(engine, 2);
        EXPECT_EQ(toolLog->Count("TriggerExit"), round) << "and gone again at scale 0";
    }
    EXPECT_EQ(log.Count("too small"), 0);

    // A collider too small at its own size: one line, however often it is reshaped.
    GameObject* speck = GameObject::Create("Speck");
    speck->SetWorldPosition({3, 0, 0});
    speck->AddComponent<CircleCollider2D>()->SetRadius(1e-6f);
    // Even at scale 3 the radius is only 3e-6, so each reshape meets the same problem again and
    // must not repeat the message.
    for (const float scale : {2.0f, 0.5f, 3.0f}) {
        speck->SetLocalScale({scale, scale, 1});
        RunFrames(engine, 2);
    }
    EXPECT_EQ(log.Count("CircleCollider2D: 'Speck': a collider piece is too small to simulate; left out"), 1);
}

TEST(PhysicsBody, MovedStaticColliderCarriesRestingBalls)
{
    Engine engine;
    GameObject* paddle = MakeBox("Paddle", {0, 0}, {2, 0.2f});
    GameObject* ball = MakeBall("Ball", {0, 0.5f});
    RunFrames(engine, 120); // long enough for the ball to fall asleep
    EXPECT_FALSE(BodyOf(ball)->IsAwake());
    // Code moves the paddle away: the ball wakes and falls.
    paddle->SetWorldPosition({5, 0, 0});
    // The ball rested at about 0.1 + 0.25 = 0.35, and half a second of falling takes it to roughly
    // -0.9. A ball left asleep would not be simulated and would hang in the air.
    RunFrames(engine, 30);
    EXPECT_LT(PositionOf(ball).y, -0.5f);
}

TEST(PhysicsBody, DeactivationKeepsTheVelocityAndStopsContacts)
{
    Engine engine;
    GameObject* ball = MakeBall("Ball", {0, 0});
    Rigidbody2D* body = BodyOf(ball);
    // With gravity off, the velocity must read exactly (2, 0) after the pause.
    body->SetGravityScale(0);
    body->SetVelocity({2, 0});
    RunFrames(engine, 5);
    ball->SetActive(false);
    EXPECT_FALSE(body->IsInWorld());
    const Vector2 at = PositionOf(ball);
    RunFrames(engine, 5);
    EXPECT_EQ(PositionOf(ball), at);
    // Moved while out of the world: on return the body must start from this position, not from
    // where it was last simulated, and still carry its old velocity.
    ball->SetWorldPosition({-3, 0, 0});
    ball->SetActive(true);
    engine.Frame();
    EXPECT_EQ(body->GetVelocity(), Vector2(2, 0));
    EXPECT_NEAR(PositionOf(ball).x, -3.0f + 2.0f / 60.0f, 1e-4) << "re-activated where code put it";
}

TEST(PhysicsBody, TemplatesBindBodyAndColliderFields)
{
    TempResources res;
    res.Write("Materials/Ball.json", R"({"friction": 0.1, "bounciness": 0.7})");
    res.Write("Materials/Bad.json", R"({"friction": "slippery"})");
    res.Write("Prefabs/Ball.json", R"({
        "name": "Ball", "layer": 8,
        "components": [
          {"type": "CircleCollider2D", "radius": 0.3, "offset": [0.1, 0], "material": "Materials/Ball"},
          {"type": "Rigidbody2D", "mass": 0, "linearDrag": 0.5, "angularDrag": 0, "gravityScale": -1,
           "collisionDetection": "Continuous", "interpolation": "Interpolate", "velocity": [1, 2]}
        ]})");
    res.Write("Prefabs/Odd.json", R"({
        "name": "Odd",
        "components": [
          {"type": "BoxCollider2D", "size": [2, 1], "isTrigger": true, "material": "Materials/Missing"},
          {"type": "Rigidbody2D", "bodyType": "Floaty", "collisionDetection": "Sometimes"}
        ]})");
    // Loaded materials are cached and shared, so one left by an earlier test could hide the files
    // written above. The clear at the end keeps these materials from later tests.
    PhysicsMaterial2D::ClearCache();
    Engine engine;
    LogCapture log;
    GameObject* a = Templates::Instantiate("Prefabs/Ball");
    GameObject* b = Templates::Instantiate("Prefabs/Ball");
    ASSERT_TRUE(a && b);
    auto* circle = a->GetComponent<CircleCollider2D>();
    auto* body = a->GetComponent<Rigidbody2D>();
    ASSERT_TRUE(circle && body);
    EXPECT_FLOAT_EQ(circle->GetRadius(), 0.3f);
    EXPECT_EQ(circle->GetOffset(), Vector2(0.1f, 0));
    EXPECT_FLOAT_EQ(circle->GetMaterial()->GetBounciness(), 0.7f);
    EXPECT_EQ(circle->GetMaterial(), b->GetComponent<CircleCollider2D>()->GetMaterial()) << "one shared material";
    EXPECT_EQ(body->GetMass(), 0.0f);
    EXPECT_FLOAT_EQ(body->GetLinearDrag(), 0.5f);
    EXPECT_EQ(body->GetGravityScale(), -1.0f);
    EXPECT_EQ(body->GetCollisionDetection(), CollisionDetectionMode2D::Continuous);
    EXPECT_EQ(body->GetInterpolation(), RigidbodyInterpolation2D::Interpolate);
    EXPECT_EQ(body->GetVelocity(), Vector2(1, 2));
    EXPECT_EQ(circle->GetAttachedRigidbody(), body);

    auto bad = PhysicsMaterial2D::Load("Materials/Bad");
    ASSERT_TRUE(bad);
    // A value of the wrong type does not fail the load: the material is still returned, with the
    // default friction and a message naming the field.
    EXPECT_FLOAT_EQ(bad->GetFriction(), PhysicsMaterial2D::kDefaultFriction);
    EXPECT_TRUE(log.Contains("PhysicsMaterial2D: Materials/Bad: 'friction'"));

    // Every bad value here is reported, yet the object is still built: the collider gets the
    // default material and the body stays Dynamic.
    GameObject* odd = Templates::Instantiate("Prefabs/Odd");
    ASSERT_TRUE(odd);
    EXPECT_TRUE(log.Contains("no material 'Materials/Missing'"));
    EXPECT_TRUE(log.Contains("'Floaty' is not one of Dynamic, Kinematic, Static"));
    EXPECT_TRUE(log.Contains("'Sometimes' is not one of Discrete, Continuous"));
    EXPECT_EQ(odd->GetComponent<BoxCollider2D>()->GetMaterial(), PhysicsMaterial2D::Default());
    EXPECT_TRUE(odd->GetComponent<BoxCollider2D>()->IsTrigger());
    EXPECT_EQ(odd->GetComponent<Rigidbody2D>()->GetBodyType(), RigidbodyType2D::Dynamic);
    PhysicsMaterial2D::ClearCache();
}

TEST(PhysicsBody, ConcaveOutlinesBecomeConvexPiecesThatHoldBalls)
{
    // A U-shaped bin, given clockwise.
    const std::vector<Vector2> bin = {{-2, 1}, {-1.8f, 1}, {-1.8f, -0.8f}, {1.8f, -0.8f}, {1.8f, 1}, {2, 1}, {2, -1}, {-2, -1}};
    // The 8 is the largest number of corners a piece may have, which is also Box2D's default limit
    // for a polygon.
    auto pieces = ConvexDecomposition::Decompose(bin, 8);
    ASSERT_GE(pieces.size(), 3u);
    float area = 0;
    for (const auto& p : pieces) {
        EXPECT_LE(p.size(), 8u);
        EXPECT_TRUE(ConvexDecomposition::IsConvex(p));
        // SignedArea2 is twice the area, positive for counter-clockwise order. The outline went in
        // clockwise, so the pieces must come out turned round.
        EXPECT_GT(ConvexDecomposition::SignedArea2(p), 0) << "counter-clockwise";
        area += ConvexDecomposition::SignedArea2(p) / 2;
    }
    // Outer box minus hollow: 8 - 6.48 = 1.52. A gap alone would lower the sum, an overlap alone
    // would raise it.
    EXPECT_NEAR(area, 4 * 2 - 3.6f * 1.8f, 1e-4) << "the pieces cover the outline exactly";
    // A convex outline of 12 points splits into pieces of at most 8.
    std::vector<Vector2> round;
    // 0.5236 radians is about 30 degrees, so 12 points go once round the circle.
    for (int i = 0; i < 12; ++i)
        round.push_back({std::cos(static_cast<float>(i) * 0.5236f), std::sin(static_cast<float>(i) * 0.5236f)});
    for (const auto& p : ConvexDecomposition::Decompose(round, 8))
        EXPECT_LE(p.size(), 8u);

    Engine engine;
    GameObject* holder = GameObject::Create("Bin");
    auto* poly = holder->AddComponent<PolygonCollider2D>();
    poly->SetPoints(bin);
    EXPECT_EQ(poly->GetFixtureCount(), static_cast<int>(pieces.size()));
    GameObject* ball = MakeBall("Ball", {-1.0f, 3});
    // The ball drops through the open top while drifting right, so both the floor and the right
    // wall have to hold it.
    BodyOf(ball)->SetVelocity({2.5f, 0});
    RunFrames(engine, 240);
    const Vector2 p = PositionOf(ball);
    EXPECT_GT(p.x, -1.8f);
    EXPECT_LT(p.x, 1.8f);
    EXPECT_NEAR(p.y, -0.8f + 0.25f, 0.05f) << "lying on the bin's floor";

    LogCapture log;
    poly->SetPoints({{0, 0}, {1, 1}, {1, 0}, {0, 1}}); // a bow tie
    EXPECT_TRUE(log.Contains("PolygonCollider2D: 'Bin': the outline crosses itself"));
    // The bin gave at least 3 fixtures, so a count of 1 shows that the old pieces were replaced
    // even though the new outline is faulty.
    EXPECT_EQ(poly->GetFixtureCount(), 1);
}

} // namespace
} // namespace bb::test
