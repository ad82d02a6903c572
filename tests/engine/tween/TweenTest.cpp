/*
 * Steps an engine frame by frame and checks where animated values stand after an exact number of
 * frames. Time advances by 1/60 s a frame, so a duration turns into a frame count, such as 0.3 s
 * into 18 frames, and the tests look just before and just after the last one. One-shot Tween calls
 * come first, then the TweenAnimation component with its keys, delay and loops, then PathTween,
 * which moves a node along points. Callbacks bump local counters, which shows that an end is
 * reported once and in the right frame.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "engine/render/CanvasGroup.h"
#include "engine/tween/PathTween.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenAnimation.h"

#include "engine/core/CoreTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace bb::test {
namespace {

class TweenTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no tween or node is carried over from one
    // test to the next.
    Engine engine;
};

// Compares axis by axis, so a failure names the axis that is off.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(TweenTest, ScaleTweenCompletesExactlyOnTimeWithItsCallback)
{
    GameObject* tool = GameObject::Create("Tool");
    tool->SetLocalScale({0, 0, 0});
    engine.Frame();
    const uint64_t started = Time::FrameCount();
    std::vector<uint64_t> completedAt;
    Tween::ScaleTo(tool, {1, 1, 1}, 0.3f, [&] { completedAt.push_back(Time::FrameCount()); });
    // The node starts at scale 0 and must already be larger after the first frame, so a tween
    // started between frames advances in the very next one. Frames 1 to 17 grow strictly and stay
    // below 1; frame 18 lands on the target.
    float previous = 0;
    for (int i = 0; i < 17; ++i) {
        engine.Frame();
        const float s = tool->GetLocalScale().x;
        EXPECT_GT(s, previous);
        EXPECT_LT(s, 1);
        previous = s;
    }
    EXPECT_TRUE(completedAt.empty());
    engine.Frame();
    ASSERT_EQ(completedAt, std::vector<uint64_t>{started + 18}); // 0.3 s = 18 frames at 60 Hz
    EXPECT_EQ(tool->GetLocalScale(), Vector3(1, 1, 1));
    // Further frames show that the callback does not fire again and that the finished tween has
    // left the active list.
    engine.RunFrames(5);
    EXPECT_EQ(completedAt.size(), 1u);
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, TweensEndingInTheSameFrameCompleteInStartOrderAndMayChain)
{
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    std::vector<std::string> order;
    // B is created second but its tween starts first, so the expected order "b", "a" can come only
    // from the start order, not from the creation order. Both tweens take 0.1 s, which is 6
    // frames.
    Tween::ScaleTo(b, {2, 2, 2}, 0.1f, [&] {
        order.push_back("b");
        // Started from a callback: it runs from the next frame, for its full time.
        Tween::ScaleTo(b, {0, 0, 0}, 0.05f, [&] { order.push_back("b2"); });
    });
    Tween::ScaleTo(a, {3, 3, 3}, 0.1f, [&] { order.push_back("a"); });
    engine.RunFrames(6);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    // The chained tween lasts 0.05 s, or 3 frames. It is still running after two, which shows that
    // it did not also advance in the frame whose callback started it.
    engine.RunFrames(2);
    EXPECT_EQ(order.size(), 2u);
    engine.Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "b2"}));
    EXPECT_EQ(b->GetLocalScale(), Vector3(0, 0, 0));
}

TEST_F(TweenTest, ATweenDiesWithItsNodeOrWhenKilled)
{
    GameObject* gone = GameObject::Create("Gone");
    GameObject* kept = GameObject::Create("Kept");
    int calls = 0;
    Tween::ScaleTo(gone, {2, 2, 2}, 0.1f, [&] { ++calls; });
    const TweenHandle h = Tween::ScaleTo(kept, {2, 2, 2}, 0.1f, [&] { ++calls; });
    engine.Frame();
    GameObject::Destroy(gone);
    Tween::Kill(h);
    EXPECT_FALSE(Tween::IsActive(h));
    // One frame of the tween has already moved the scale. Killing it must leave that half-way
    // value in place, neither jumping to the target nor going back.
    const Vector3 where = kept->GetLocalScale();
    engine.RunFrames(20);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(kept->GetLocalScale(), where);
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, AnimationDurationCountsDelayAndLoops)
{
    struct Case {
        float delay, duration;
        int loops;
        float expected;
    };
    // The delay counts once and the duration once per loop: 0.1 + 4 * 0.25 = 1.1. A loop count of
    // -1 means endless, so the duration is infinite.
    const Case cases[] = {{0, 0.3f, 1, 0.3f}, {0.2f, 0.3f, 1, 0.5f}, {0.1f, 0.25f, 4, 1.1f}, {0, 1, -1, INFINITY}};
    for (const Case& c : cases) {
        auto* anim = GameObject::Create("A")->AddComponent<TweenAnimation>();
        anim->delay = c.delay;
        anim->duration = c.duration;
        anim->loops = c.loops;
        EXPECT_FLOAT_EQ(anim->GetDuration(), c.expected);
    }
}

TEST_F(TweenTest, AnimationPlaysForwardsThenBackwardsOverTheSameTime)
{
    GameObject* panel = GameObject::Create("Panel");
    panel->GetRectData();
    auto* anim = panel->AddComponent<TweenAnimation>();
    anim->property = TweenAnimation::Property::AnchoredPosition;
    // Keys pair a time from 0 to 1 with a value; the time is a share of the duration, not seconds.
    anim->SetKeys({{0, {0, -400, 0}}, {1, {0, 0, 0}}});
    anim->delay = 0.1f;
    anim->duration = 0.4f;
    anim->ease = Ease::Linear;
    int completes = 0, rewinds = 0;
    anim->onComplete.AddListener([&] { ++completes; });
    anim->onRewind.AddListener([&] { ++rewinds; });
    engine.Frame();
    EXPECT_EQ(panel->GetAnchoredPosition(), Vector2(0, 0)); // untouched until played

    anim->PlayForward();
    engine.RunFrames(6); // the delay: held at the first key
    EXPECT_NEAR(panel->GetAnchoredPosition().y, -400, 1e-3);
    engine.RunFrames(12); // 0.3 s: half way
    EXPECT_NEAR(panel->GetAnchoredPosition().y, -200, 1e-2);
    EXPECT_TRUE(anim->IsPlaying());
    // 6 + 12 + 11 = 29 frames, one short of the 0.1 s delay plus 0.4 s of movement.
    engine.RunFrames(11);
    EXPECT_EQ(completes, 0);
    engine.Frame(); // 30 frames = 0.5 s
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_NEAR(panel->GetAnchoredPosition().y, 0, 1e-4);

    anim->PlayForward(); // already at the end: nothing
    EXPECT_FALSE(anim->IsPlaying());
    anim->PlayBackwards();
    // Backwards, the movement comes first and the delay last: 12 frames cover 0.2 s of the 0.4 s
    // and reach the middle at once. The position is back at -400 after 24 frames, but onRewind
    // waits for frame 30.
    engine.RunFrames(12);
    EXPECT_NEAR(panel->GetAnchoredPosition().y, -200, 1e-2);
    engine.RunFrames(17);
    EXPECT_EQ(rewinds, 0);
    engine.Frame();
    EXPECT_EQ(rewinds, 1);
    EXPECT_NEAR(panel->GetAnchoredPosition().y, -400, 1e-4);

    anim->Restart();
    // Restart() puts the first key in place at once, before a frame has run.
    EXPECT_NEAR(panel->GetAnchoredPosition().y, -400, 1e-4);
    engine.RunFrames(30);
    EXPECT_EQ(completes, 2);
}

TEST_F(TweenTest, TemplateAnimationWithKeysYoyoLoopsAndFade)
{
    TempResources res;
    res.Write("Prefabs/Tip.json", R"({"name": "Tip", "components": [
        {"type": "CanvasGroup"},
        {"type": "TweenAnimation", "property": "alpha", "from": 1, "to": 0, "duration": 0.5, "ease": "Linear"},
        {"type": "TweenAnimation", "property": "scale", "duration": 0.2, "loops": 2, "loopType": "Yoyo",
         "ease": "Linear", "autoPlay": true,
         "keys": [{"t": 0, "value": [1, 1, 1]}, {"t": 0.5, "value": [1.5, 1.5, 1]}, {"t": 1, "value": [1.2, 1.2, 1]}]}
    ]})");
    GameObject* tip = Templates::Instantiate("Prefabs/Tip");
    ASSERT_NE(tip, nullptr);
    auto anims = tip->GetComponents<TweenAnimation>();
    // The components come back in template order: the fade is index 0, the scale index 1.
    ASSERT_EQ(anims.size(), 2u);
    EXPECT_FLOAT_EQ(anims[0]->GetDuration(), 0.5f);
    EXPECT_FLOAT_EQ(anims[1]->GetDuration(), 0.4f);

    // The fade has no autoPlay and is started by hand, while the scale starts by itself. Both then
    // share the same frame count.
    anims[0]->PlayForward();
    engine.RunFrames(6); // 0.1 s: first loop half way, at the middle key
    ExpectNear(tip->GetLocalScale(), {1.5f, 1.5f, 1});
    engine.RunFrames(6); // 0.2 s: end of the first loop
    ExpectNear(tip->GetLocalScale(), {1.2f, 1.2f, 1});
    engine.RunFrames(12); // 0.4 s: the yoyo came back to the start
    ExpectNear(tip->GetLocalScale(), {1, 1, 1});
    EXPECT_FALSE(anims[1]->IsPlaying());
    // 24 frames have passed, so the fade is 0.4 s into its 0.5 s and alpha is 0.2.
    EXPECT_NEAR(tip->GetComponent<CanvasGroup>()->alpha, 1 - 0.4f / 0.5f, 1e-4);
    engine.RunFrames(6);
    EXPECT_NEAR(tip->GetComponent<CanvasGroup>()->alpha, 0, 1e-6);
}

TEST_F(TweenTest, EndlessAnimationKeepsPlaying)
{
    auto* anim = GameObject::Create("Spin")->AddComponent<TweenAnimation>();
    anim->property = TweenAnimation::Property::Rotation;
    // The angle is carried in the x part of the key value.
    anim->SetKeys({{0, {0, 0, 0}}, {1, {360, 0, 0}}});
    anim->duration = 0.5f;
    anim->loops = -1;
    anim->ease = Ease::Linear;
    anim->Restart();
    engine.RunFrames(75); // 1.25 s: a quarter into the third turn
    EXPECT_TRUE(anim->IsPlaying());
    // 1.25 s / 0.5 s = 2.5 turns, so the third turn is half done and the angle is half of 360.
    EXPECT_NEAR(anim->GetGameObject()->GetLocalRotation(), 180, 1e-2);
    EXPECT_TRUE(std::isinf(anim->GetDuration()));
}

TEST_F(TweenTest, PathSamplesTenPointsWithoutTheEnd)
{
    GameObject* ball = GameObject::Create("Ball");
    auto* path = ball->AddComponent<PathTween>();
    const auto samples = path->GetPathPoints({{0, 0, 0}, {10, 5, 0}});
    // The samples lie at factors 0, 0.1 and so on up to 0.9, so sample 5 is the middle of the line
    // and the end point is missing.
    ASSERT_EQ(samples.size(), 10u);
    ExpectNear(samples.front(), {0, 0, 0});
    ExpectNear(samples[5], {5, 2.5f, 0});
    ExpectNear(samples.back(), {9, 4.5f, 0}); // factor 0.9
    EXPECT_TRUE(path->IsPlaying());
}

TEST_F(TweenTest, PathFactorMeasuresTheWayByLength)
{
    GameObject* parent = GameObject::Create("Parent");
    // The parent is shifted by 100, so a path applied in local space would miss the expected
    // points by that much.
    parent->SetLocalPosition({100, 0, 0});
    GameObject* ball = GameObject::Create("Ball", parent);
    auto* path = ball->AddComponent<PathTween>();
    // Two legs: 2 long, then 6 long. A quarter of the way is the corner.
    path->SetPath({{0, 0, 0}, {2, 0, 0}, {2, 6, 0}});
    struct Case {
        float factor;
        Vector3 expected;
    };
    // The path is 8 long. Factor 0.5 is 4 along it: 2 for the first leg and 2 up the second,
    // giving (2, 2, 0). Factors outside 0 to 1 stop at the ends.
    for (const Case& c : {Case{0, {0, 0, 0}}, Case{0.25f, {2, 0, 0}}, Case{0.5f, {2, 2, 0}}, Case{1, {2, 6, 0}},
                          Case{1.5f, {2, 6, 0}}, Case{-1, {0, 0, 0}}}) {
        path->Goto(c.factor);
        ExpectNear(ball->GetWorldPosition(), c.expected); // world points, whatever the parent
    }

    path->duration = 0.5f;
    int done = 0;
    path->onComplete.AddListener([&] { ++done; });
    path->ResetPath();
    ExpectNear(ball->GetWorldPosition(), {0, 0, 0});
    // 15 of 30 frames is factor 0.5 again, so by default the ball moves at an even pace.
    engine.RunFrames(15);
    ExpectNear(ball->GetWorldPosition(), {2, 2, 0}, 1e-3f);
    engine.RunFrames(15);
    EXPECT_EQ(done, 1);
    ExpectNear(ball->GetWorldPosition(), {2, 6, 0});
}

} // namespace
} // namespace bb::test
