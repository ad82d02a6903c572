/*
 * Drives bodies into each other frame by frame and checks what the contact hooks report to both
 * sides. Each test makes its Engine first, builds boxes and balls with the shared helpers, runs
 * frames, and then compares the outcome. The first three attach ContactLog components. Two of
 * those also set the log's onEvent callback, so bodies are destroyed or created while contact
 * events are still being handed out. The last test uses no log and judges the collision by the
 * velocities alone.
 */
#include "PhysicsTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bb::test {
namespace {

TEST(PhysicsContact, CollisionEnterSeesTheVelocityAfterTheBounce)
{
    Engine engine;
    GameObject* floor = MakeBox("Floor", {0, 0}, {10, 1});
    auto bouncy = PhysicsMaterial2D::Load("Materials/Bouncy");
    ASSERT_TRUE(bouncy);
    EXPECT_EQ(bouncy->GetBounciness(), 1.0f);
    EXPECT_EQ(PhysicsMaterial2D::Load("Materials/Bouncy"), bouncy) << "materials are shared, not copied";
    floor->GetComponent<BoxCollider2D>()->SetMaterial(bouncy);
    auto* floorLog = floor->AddComponent<ContactLog>();
    GameObject* ball = MakeBall("Ball", {0, 3});
    ball->GetComponent<CircleCollider2D>()->SetMaterial(bouncy);
    auto* ballLog = ball->AddComponent<ContactLog>();
    Vector2 before;
    // Reading the velocity ahead of each frame leaves the last value from before the impact,
    // because the loop ends after the frame that reports the hit. The limit of 120 frames makes a
    // missing event fail the assertion below instead of looping for ever.
    for (int i = 0; i < 120 && ballLog->Count("CollisionEnter") == 0; ++i) {
        before = BodyOf(ball)->GetVelocity();
        engine.Frame();
    }
    ASSERT_EQ(ballLog->Count("CollisionEnter"), 1);
    ASSERT_EQ(floorLog->Count("CollisionEnter"), 1);
    const auto& hit = ballLog->entries[0];
    EXPECT_LT(before.y, -5.0f);
    // Already bounced when the handler runs: moving up at about the impact speed.
    EXPECT_GT(hit.ownVelocity.y, 0.8f * -before.y);
    EXPECT_EQ(hit.other, "Floor");
    EXPECT_NEAR(hit.collision.normal.x, 0, 1e-4);
    EXPECT_NEAR(hit.collision.normal.y, 1, 1e-4) << "from the floor towards the ball";
    EXPECT_EQ(hit.collision.rigidbody, nullptr) << "the floor is static";
    EXPECT_GE(hit.collision.pointCount, 1);
    EXPECT_NEAR(hit.collision.points[0].y, 0.5f, 0.05f);
    // This is the other side's velocity minus the receiver's, taken before the bounce. With the
    // ball falling at 6, the ball is told 0 - (-6) = 6 and the floor -6 - 0 = -6.
    EXPECT_GT(hit.collision.relativeVelocity.y, 5.0f) << "the floor approaches the ball from below";
    const auto& seen = floorLog->entries[0];
    // Each side gets the normal that points towards itself, so the floor sees the ball's normal
    // with its sign turned.
    EXPECT_NEAR(seen.collision.normal.y, -1, 1e-4);
    EXPECT_LT(seen.collision.relativeVelocity.y, -5.0f);
    EXPECT_EQ(seen.collision.rigidbody, BodyOf(ball));
    // It leaves again, and the exit reaches both sides.
    RunFrames(engine, 10);
    EXPECT_EQ(ballLog->Count("CollisionExit"), 1);
    EXPECT_EQ(floorLog->Count("CollisionExit"), 1);
}

TEST(PhysicsContact, HandlersDestroyAndCreateBodiesSafely)
{
    Engine engine;
    GameObject* floor = MakeBox("Floor", {0, 0}, {20, 1});
    auto* floorLog = floor->AddComponent<ContactLog>();
    std::vector<ObjectId> destroyed;
    int spawned = 0;
    for (int i = 0; i < 12; ++i)
        MakeBall("Ball" + std::to_string(i), {-5.0f + 0.9f * static_cast<float>(i), 1.0f + 0.2f * static_cast<float>(i)});
    // Every ball that lands is destroyed and replaced by one dropped from above, from inside the
    // contact handler; the handler also toggles another ball's collider.
    floorLog->onEvent = [&](const ContactLog::Entry& e) {
        for (ObjectId id : destroyed)
            ASSERT_FALSE(id == e.otherId) << "an event named a destroyed ball";
        // Only the first 40 landings spawn a replacement. The 12 balls still alive at that point
        // land without one, which ends the chain and gives the 12 + 40 = 52 enters expected below.
        if (e.hook != "CollisionEnter" || spawned >= 40)
            return;
        auto* ball = static_cast<GameObject*>(ObjectTable::Resolve(e.otherId));
        ASSERT_NE(ball, nullptr);
        destroyed.push_back(e.otherId);
        GameObject::Destroy(ball);
        GameObject* fresh = MakeBall("Spawn" + std::to_string(spawned), {-5.0f + 0.25f * static_cast<float>(spawned % 40), 2.5f});
        // Every third new ball (0, 3, up to 39) has its collider switched off and on during the
        // dispatch. It must still report just one landing, or the total of 52 would be off.
        if (spawned % 3 == 0) {
            fresh->GetComponent<CircleCollider2D>()->SetEnabled(false);
            fresh->GetComponent<CircleCollider2D>()->SetEnabled(true);
        }
        ++spawned;
    };
    RunFrames(engine, 400);
    EXPECT_EQ(spawned, 40);
    EXPECT_EQ(floorLog->Count("CollisionEnter"), 52) << "12 first balls and 40 spawned ones each land once";
    for (const auto& e : floorLog->entries) {
        if (e.hook == "CollisionExit") {
            EXPECT_NE(ObjectTable::Resolve(e.otherId), nullptr) << "destroyed balls send no exits";
        }
    }
}

TEST(PhysicsContact, DestroyingTheOtherSideStopsDeliveryToIt)
{
    Engine engine;
    GameObject* a = MakeBall("A", {-1, 0});
    GameObject* b = MakeBall("B", {1, 0});
    for (GameObject* o : {a, b})
        BodyOf(o)->SetGravityScale(0);
    BodyOf(a)->SetVelocity({4, 0});
    BodyOf(b)->SetVelocity({-4, 0});
    auto* logA = a->AddComponent<ContactLog>();
    auto* logB = b->AddComponent<ContactLog>();
    // The logs die with their objects: count outside them.
    int heardA = 0, heardB = 0;
    Ref<GameObject> refA(a), refB(b);
    logA->onEvent = [&](const ContactLog::Entry& e) {
        // Any hook other than the enter adds 100, so a final sum of 1 proves a single enter and no
        // other event on either side.
        heardA += e.hook == "CollisionEnter" ? 1 : 100;
        GameObject::Destroy(refB.Get());
    };
    logB->onEvent = [&](const ContactLog::Entry& e) {
        heardB += e.hook == "CollisionEnter" ? 1 : 100;
        GameObject::Destroy(refA.Get());
    };
    RunFrames(engine, 40);
    // Exactly one side heard of the collision (whichever Box2D names first), and the other died.
    EXPECT_EQ(heardA + heardB, 1);
    EXPECT_EQ(refA.IsEmpty() + refB.IsEmpty(), 1);
}

TEST(PhysicsContact, HeadOnHitOfTwoMasslessBallsSwapsTheirVelocities)
{
    Engine engine;
    GameObject* a = MakeBall("A", {-1, 0});
    GameObject* b = MakeBall("B", {1, 0});
    auto bouncy = PhysicsMaterial2D::Load("Materials/Bouncy");
    // Both balls need full bounciness for the speeds to swap. With equal masses and a bounciness
    // of 0.5, a speed of 3 would split into 0.75 and 2.25 instead of 0 and 3.
    for (GameObject* o : {a, b}) {
        BodyOf(o)->SetGravityScale(0);
        o->GetComponent<CircleCollider2D>()->SetMaterial(bouncy);
    }
    BodyOf(a)->SetVelocity({3, 0});
    RunFrames(engine, 60);
    // Mass 0 means the same tiny mass for both: an elastic hit hands the speed over.
    EXPECT_NEAR(BodyOf(a)->GetVelocity().x, 0, 0.05);
    EXPECT_NEAR(BodyOf(b)->GetVelocity().x, 3, 0.05);
    EXPECT_EQ(BodyOf(a)->GetMass(), 0.0f);
}

} // namespace
} // namespace bb::test
