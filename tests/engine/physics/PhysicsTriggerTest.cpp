#include "engine/physics/PhysicsTestHelpers.h"

#include "engine/physics/PolygonCollider2D.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(PhysicsTrigger, AConcaveAreaIsOnePairWhicheverOfItsPiecesABallTouches)
{
    Engine engine;
    // An L-shaped area: Box2D holds it as two convex pieces that meet along the diagonal from
    // (0, 0) to (1, 1).
    GameObject* area = GameObject::Create("Area");
    auto* shape = area->AddComponent<PolygonCollider2D>();
    shape->SetTrigger(true);
    shape->SetPoints({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}});
    ASSERT_EQ(shape->GetFixtureCount(), 2);
    auto* areaLog = area->AddComponent<ContactLog>();
    // A small ball on the seam touches both pieces at once...
    GameObject* ball = MakeBall("Ball", {0.5f, 0.5f}, 0.02f);
    BodyOf(ball)->SetGravityScale(0);
    auto* ballLog = ball->AddComponent<ContactLog>();
    RunFrames(engine, 2);
    // ...then code moves it from one piece to the other and back, so that within one step it
    // stops touching one piece and starts touching the other, never leaving the area.
    for (int hop = 0; hop < 8; ++hop) {
        ball->SetWorldPosition({hop % 2 == 0 ? 0.7f : 0.3f, 0.5f, 0});
        RunFrames(engine, 2);
    }
    // The area switched off and on again between two steps is the same touch too.
    shape->SetEnabled(false);
    shape->SetEnabled(true);
    RunFrames(engine, 2);
    const int steps = 2 + 8 * 2 + 2;
    for (ContactLog* log : {areaLog, ballLog}) {
        EXPECT_EQ(log->Count("TriggerEnter"), 1);
        EXPECT_EQ(log->Count("TriggerExit"), 0);
        EXPECT_EQ(log->Count("TriggerStay"), steps) << "one stay a step";
    }
    EXPECT_EQ(engine.GetScene().GetPhysics().GetTouchingTriggerPairCount(), 1u);

    // Out of the area: one exit, no more stays.
    ball->SetWorldPosition({3, 3, 0});
    RunFrames(engine, 2);
    for (ContactLog* log : {areaLog, ballLog}) {
        EXPECT_EQ(log->Count("TriggerExit"), 1);
        EXPECT_EQ(log->Count("TriggerStay"), steps);
    }
    EXPECT_EQ(engine.GetScene().GetPhysics().GetTouchingTriggerPairCount(), 0u);
}

TEST(PhysicsTrigger, WithinOneStepEntersComeFirstThenStaysThenExitsInTheSameOrderEveryRun)
{
    std::vector<std::string> runs[2];
    for (std::vector<std::string>& seen : runs) {
        Engine engine;
        RestingInArea s(4);
        GameObject* arriving[] = {MakeBall("New0", {2, 5}), MakeBall("New1", {3.5f, 5})};
        for (GameObject* b : arriving)
            BodyOf(b)->SetGravityScale(0);
        RunFrames(engine, 2);
        std::vector<std::string> before;
        for (const auto& e : s.areaLog->entries)
            if (e.hook == "TriggerStay" && e.step == Time::FixedStepCount())
                before.push_back(e.other);
        // In one step two balls leave the area while two others come in.
        for (int i : {0, 2})
            s.balls[static_cast<size_t>(i)]->SetWorldPosition({s.balls[static_cast<size_t>(i)]->GetWorldPosition().x, 20, 0});
        arriving[1]->SetWorldPosition({3.5f, 0, 0});
        arriving[0]->SetWorldPosition({2, 0, 0});
        const size_t first = s.areaLog->entries.size();
        RunFrames(engine, 1);
        std::vector<std::string> enters, stays, exits;
        int rank = 0;
        for (size_t i = first; i < s.areaLog->entries.size(); ++i) {
            const auto& e = s.areaLog->entries[i];
            seen.push_back(e.hook + " " + e.other);
            const int r = e.hook == "TriggerEnter" ? 0 : e.hook == "TriggerStay" ? 1 : 2;
            EXPECT_GE(r, rank) << e.hook << " " << e.other << " came after a later kind of event";
            rank = r;
            (r == 0 ? enters : r == 1 ? stays : exits).push_back(e.other);
        }
        std::vector<std::string> sortedEnters = enters, sortedExits = exits;
        std::sort(sortedEnters.begin(), sortedEnters.end());
        std::sort(sortedExits.begin(), sortedExits.end());
        EXPECT_EQ(sortedEnters, (std::vector<std::string>{"New0", "New1"}));
        EXPECT_EQ(sortedExits, (std::vector<std::string>{"Ball0", "Ball2"}));
        // The stays: the pairs still touching in the order they began, then the new ones.
        std::vector<std::string> expectedStays;
        for (const std::string& name : before)
            if (name != "Ball0" && name != "Ball2")
                expectedStays.push_back(name);
        expectedStays.insert(expectedStays.end(), enters.begin(), enters.end());
        EXPECT_EQ(stays, expectedStays);
        // The leaving balls hear of their own exits in the same step.
        EXPECT_EQ(s.ballLogs[0]->Count("TriggerExit", "Area"), 1);
        EXPECT_EQ(s.ballLogs[2]->Count("TriggerExit", "Area"), 1);
        EXPECT_EQ(s.ballLogs[1]->Count("TriggerExit", "Area"), 0);
    }
    EXPECT_EQ(runs[0], runs[1]);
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
