#include "PhysicsTestHelpers.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

// Balls held still (no gravity) inside a trigger area from the start.
struct RestingInArea {
    GameObject* area;
    ContactLog* areaLog;
    std::vector<GameObject*> balls;
    std::vector<ContactLog*> ballLogs;

    explicit RestingInArea(int count)
    {
        area = MakeBox("Area", {0, 0}, {10, 2}, true);
        areaLog = area->AddComponent<ContactLog>();
        for (int i = 0; i < count; ++i) {
            GameObject* ball = MakeBall("Ball" + std::to_string(i), {-4.0f + 1.0f * static_cast<float>(i), 0});
            BodyOf(ball)->SetGravityScale(0);
            balls.push_back(ball);
            ballLogs.push_back(ball->AddComponent<ContactLog>());
        }
    }
};

TEST(PhysicsTrigger, EnterOnceThenStayEveryStepForEveryTouchingPair)
{
    for (int count : {1, 3, 8}) {
        Engine engine;
        RestingInArea s(count);
        const int frames = 12;
        RunFrames(engine, frames);
        EXPECT_EQ(s.areaLog->Count("TriggerEnter"), count);
        EXPECT_EQ(s.areaLog->Count("TriggerStay"), count * frames) << "one stay per pair per step, from the first";
        for (int i = 0; i < count; ++i) {
            const std::string name = "Ball" + std::to_string(i);
            EXPECT_EQ(s.areaLog->Count("TriggerStay", name), frames);
            // Both objects of a pair hear about it.
            EXPECT_EQ(s.ballLogs[static_cast<size_t>(i)]->Count("TriggerEnter", "Area"), 1);
            EXPECT_EQ(s.ballLogs[static_cast<size_t>(i)]->Count("TriggerStay", "Area"), frames);
        }
        EXPECT_EQ(engine.GetScene().GetPhysics().GetTouchingTriggerPairCount(), static_cast<size_t>(count));

        // Every step's stays name each pair once, in the order the pairs began.
        for (uint64_t step = 1; step <= static_cast<uint64_t>(frames); ++step) {
            std::vector<std::string> order;
            for (const auto& e : s.areaLog->entries)
                if (e.hook == "TriggerStay" && e.step == step)
                    order.push_back(e.other);
            std::vector<std::string> entered;
            for (const auto& e : s.areaLog->entries)
                if (e.hook == "TriggerEnter")
                    entered.push_back(e.other);
            EXPECT_EQ(order, entered) << "step " << step;
        }

        // Moving the balls away by code ends every pair with one exit and no more stays.
        for (GameObject* b : s.balls)
            b->SetWorldPosition({b->GetWorldPosition().x, 20, 0});
        const int staysBefore = s.areaLog->Count("TriggerStay");
        RunFrames(engine, 5);
        EXPECT_EQ(s.areaLog->Count("TriggerExit"), count);
        EXPECT_EQ(s.areaLog->Count("TriggerStay"), staysBefore);
        EXPECT_EQ(engine.GetScene().GetPhysics().GetTouchingTriggerPairCount(), 0u);
    }
}

TEST(PhysicsTrigger, FallingBallEntersStaysAndLeavesInOrder)
{
    Engine engine;
    GameObject* area = MakeBox("Area", {0, 0}, {4, 0.5f}, true);
    auto* log = area->AddComponent<ContactLog>();
    MakeBall("Ball", {0, 2});
    RunFrames(engine, 120);
    ASSERT_EQ(log->Count("TriggerEnter"), 1);
    ASSERT_EQ(log->Count("TriggerExit"), 1);
    EXPECT_GT(log->Count("TriggerStay"), 0);
    uint64_t enter = 0, exit = 0;
    for (const auto& e : log->entries) {
        if (e.hook == "TriggerEnter")
            enter = e.step;
        if (e.hook == "TriggerExit")
            exit = e.step;
    }
    for (const auto& e : log->entries)
        if (e.hook == "TriggerStay") {
            EXPECT_GE(e.step, enter);
            EXPECT_LT(e.step, exit);
        }
    EXPECT_EQ(static_cast<uint64_t>(log->Count("TriggerStay")), exit - enter);
}

TEST(PhysicsTrigger, DisabledOrDestroyedCollidersGetNoMoreEvents)
{
    Engine engine;
    RestingInArea s(3);
    RunFrames(engine, 2);
    // One ball's collider switched off, one ball destroyed: neither side hears of them again.
    s.balls[0]->GetComponent<CircleCollider2D>()->SetEnabled(false);
    GameObject::Destroy(s.balls[1]);
    const auto before = s.areaLog->entries.size();
    RunFrames(engine, 4);
    for (size_t i = before; i < s.areaLog->entries.size(); ++i)
        EXPECT_EQ(s.areaLog->entries[i].other, "Ball2");
    EXPECT_EQ(s.areaLog->Count("TriggerStay", "Ball2"), 6);
    EXPECT_EQ(s.ballLogs[0]->Count("TriggerStay"), 2);
    // Switched on again, the pair starts over with an enter.
    s.balls[0]->GetComponent<CircleCollider2D>()->SetEnabled(true);
    RunFrames(engine, 2);
    EXPECT_EQ(s.areaLog->Count("TriggerEnter", "Ball0"), 2);
    EXPECT_EQ(s.ballLogs[0]->Count("TriggerStay"), 4);
}

TEST(PhysicsTrigger, StayHandlersMayDestroyAndCreateBodies)
{
    Engine engine;
    RestingInArea s(6);
    int created = 0;
    // Each stay destroys the ball it names and drops a new one into the area: the next pairs of
    // the same dispatch still arrive, the destroyed ones never again.
    std::vector<ObjectId> destroyed;
    s.areaLog->onEvent = [&](const ContactLog::Entry& e) {
        if (e.hook != "TriggerStay" || created >= 30)
            return;
        for (ObjectId id : destroyed)
            EXPECT_FALSE(id == e.otherId) << "event for a destroyed ball";
        GameObject* other = static_cast<GameObject*>(ObjectTable::Resolve(e.otherId));
        ASSERT_NE(other, nullptr);
        destroyed.push_back(e.otherId);
        GameObject::Destroy(other);
        const float x = -4.0f + 0.3f * static_cast<float>(created);
        GameObject* fresh = MakeBall("New" + std::to_string(created++), {x, 0});
        BodyOf(fresh)->SetGravityScale(0);
    };
    RunFrames(engine, 20);
    EXPECT_EQ(created, 30);
    EXPECT_EQ(s.areaLog->Count("TriggerEnter"), 6 + 30);
}

} // namespace
} // namespace bb::test
