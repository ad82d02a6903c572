/*
 * Steps an engine frame by frame on queued input, then checks the camera's coordinate maths, the
 * random ranges and the clock's conversions. Events go in through the Input instance an Engine
 * owns, take effect at the next Frame and are read back through Input's static getters, so a test
 * needs an Engine before it reads anything. Random and Clock are used without an engine and keep
 * static state, which their tests set before they read.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/platform/Clock.h"
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <set>

namespace bb {
namespace {

TEST(InputTest, AClickWithinOneFrameReadsAsDownThenUpAndEmulatesATouch)
{
    Engine engine;
    Input& in = engine.GetInput();
    in.QueuePointerButton(0, true, {100, 200});
    // Both edges arrive before one Frame. The release is held for the second frame, so even so
    // short a click shows one frame of down and then one of up.
    in.QueuePointerButton(0, false, {100, 200});
    engine.Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    ASSERT_EQ(Input::GetTouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    engine.Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    engine.Frame();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouchCount(), 0);
}

TEST(InputTest, DragPhasesAndTheBackKey)
{
    Engine engine;
    Input& in = engine.GetInput();
    in.QueuePointerButton(0, true, {10, 10});
    engine.Frame();
    in.QueuePointerMove({30, 10});
    engine.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the move since the previous frame: 30 - 10 = 20 in x.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{20, 0}));
    engine.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetMousePosition(), (Vector2{30, 10}));

    in.QueueKey(KeyCode::Escape, true);
    in.QueueKey(KeyCode::Escape, false);
    engine.Frame();
    EXPECT_TRUE(Input::BackKeyDown());
    engine.Frame();
    EXPECT_FALSE(Input::BackKeyDown()) << "one press is one frame of key-down";
}

TEST(CameraTest, ScreenAndWorldMeetAtTheCentreWithTwelvePointEightUnitsOfHeight)
{
    Engine engine;
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    ASSERT_EQ(Camera::Main(), cam);
    // The view is 720 x 1280 pixels and 12.8 units high, so a pixel is 0.01 units: the corner lies
    // at 360 * 0.01 = 3.6 and 640 * 0.01 = 6.4. Going back, x is 360 - 150 = 210 and y is 640 +
    // 200 = 840.
    const Vector3 centre = cam->ScreenToWorldPoint({360, 640, 0});
    EXPECT_NEAR(centre.x, 0, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);
    const Vector3 top = cam->ScreenToWorldPoint({720, 1280, 0});
    EXPECT_NEAR(top.x, 3.6f, 1e-5);
    EXPECT_NEAR(top.y, 6.4f, 1e-5);
    const Vector3 back = cam->WorldToScreenPoint({-1.5f, 2.0f, 0});
    EXPECT_NEAR(back.x, 210, 1e-3);
    EXPECT_NEAR(back.y, 840, 1e-3);
}

TEST(RandomTest, SeededSequencesRepeatAndStayInRange)
{
    Random::Seed(7);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i)
        first.push_back(Random::Range(10));
    Random::Seed(7);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Random::Range(10), first[static_cast<size_t>(i)]);

    std::set<int> seen;
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 20000; ++i) {
        const int v = Random::Range(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        seen.insert(v);
        const float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        // Each end band is 0.001 of a range 2 wide, so 20000 even draws should land in it about
        // ten times.
        sawMin |= f < -0.999f;
        sawMax |= f > 0.999f;
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_TRUE(sawMin && sawMax);
    // An empty or negative range gives 0 and a range of equal ends gives that end.
    EXPECT_EQ(Random::Range(0), 0);
    EXPECT_EQ(Random::Range(-3), 0);
    EXPECT_EQ(Random::Range(4, 4), 4);
}

TEST(ClockTest, UtcConversionsAndAFixedNow)
{
    Clock::SetFixedNow(1700000000); // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(Clock::UtcNow().ToString(), "2023-11-14 22:13:20");
    EXPECT_EQ(Clock::ToUnixUtc(Clock::UtcNow()), 1700000000);
    // One hour is left of 28 February, then come 24 of the 29th and one of 1 March: 26.
    EXPECT_EQ(Clock::SecondsBetween({2024, 2, 28, 23, 0, 0}, {2024, 3, 1, 1, 0, 0}), 26 * 3600) << "leap day";
    // Clearing the fixed time brings the real clock back, also for tests that run later in this
    // process.
    Clock::SetFixedNow(std::nullopt);
    EXPECT_GT(Clock::UnixSeconds(), 1700000000);
}

} // namespace
} // namespace bb
