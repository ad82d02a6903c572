#include "engine/physics/PhysicsTestHelpers.h"

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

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
    EXPECT_GT(hit.collision.relativeVelocity.y, 5.0f) << "the floor approaches the ball from below";
    const auto& seen = floorLog->entries[0];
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
        if (e.hook != "CollisionEnter" || spawned >= 40)
            return;
        auto* ball = static_cast<GameObject*>(ObjectTable::Resolve(e.otherId));
        ASSERT_NE(ball, nullptr);
        destroyed.push_back(e.otherId);
        GameObject::Destroy(ball);
        GameObject* fresh = MakeBall("Spawn" + std::to_string(spawned), {-5.0f + 0.25f * static_cast<float>(spawned % 40), 2.5f});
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

// The recorder's touching pairs against Box2D's own contacts, every frame, while 160 balls fall
// through a trigger band into a box and pile up: hundreds of pairs begin and end each second and
// the pile holds several hundred at once, so the pair table grows, and pairs leave it while
// others that probed past them stay.
TEST(PhysicsContact, TouchingPairsMatchBox2DThroughAFillingPile)
{
    Engine engine;
    std::vector<GameObject*> objects{MakeBox("Floor", {0, -0.25f}, {8, 0.5f}), MakeBox("Left", {-4.25f, 4}, {0.5f, 9}),
                                     MakeBox("Right", {4.25f, 4}, {0.5f, 9}), MakeBox("Band", {0, 3}, {8, 0.6f}, true)};
    for (int i = 0; i < 160; ++i)
        objects.push_back(MakeBall("Ball" + std::to_string(i),
                                   {-3.6f + 0.45f * static_cast<float>(i % 16) + (i / 16 % 2 ? 0.1f : -0.1f),
                                    4.5f + 0.5f * static_cast<float>(i / 16)},
                                   0.2f));
    PhysicsWorld& world = engine.GetScene().GetPhysics();
    using Pair = std::pair<const Collider2D*, const Collider2D*>;
    auto ordered = [](const Collider2D* a, const Collider2D* b) { return a < b ? Pair{a, b} : Pair{b, a}; };
    size_t mostTouching = 0;
    for (int frame = 0; frame < 360; ++frame) {
        engine.Frame();
        std::set<Pair> truth, triggers;
        for (b2Contact* c = world.GetB2World().GetContactList(); c; c = c->GetNext()) {
            if (!c->IsTouching())
                continue;
            const auto* a = reinterpret_cast<const Collider2D*>(c->GetFixtureA()->GetUserData().pointer);
            const auto* b = reinterpret_cast<const Collider2D*>(c->GetFixtureB()->GetUserData().pointer);
            truth.insert(ordered(a, b));
            if (a->IsTrigger() || b->IsTrigger())
                triggers.insert(ordered(a, b));
        }
        mostTouching = std::max(mostTouching, truth.size());
        ASSERT_EQ(world.GetTouchingTriggerPairCount(), triggers.size()) << "frame " << frame;
        for (const Pair& p : truth)
            ASSERT_TRUE(world.IsTouching(*p.first, *p.second)) << "frame " << frame;
        if (frame % 5 != 0)
            continue; // every pair, touching or not, now and then
        for (size_t i = 0; i < objects.size(); ++i)
            for (size_t j = i + 1; j < objects.size(); ++j) {
                const Collider2D* a = objects[i]->GetComponent<Collider2D>();
                const Collider2D* b = objects[j]->GetComponent<Collider2D>();
                ASSERT_EQ(world.IsTouching(*a, *b), truth.count(ordered(a, b)) == 1)
                    << objects[i]->GetName() << " and " << objects[j]->GetName() << ", frame " << frame;
            }
    }
    EXPECT_GT(mostTouching, 300u) << "the pile holds hundreds of touching pairs at once";
}

} // namespace
} // namespace bb::test
