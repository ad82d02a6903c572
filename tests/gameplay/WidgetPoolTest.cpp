/*
 * Checks the pool of bounce effects by stepping a real engine frame by frame. Init fills
 * hitEffects with inactive effects, PopHitEffect hands one out active, and frames alone bring it
 * back to the pool. Each test has to call Init first, because the fixture resets the singletons
 * around every test.
 */
#include "gameplay/WidgetPool.h"

#include "gameplay/GameComponents.h"

#include "common/SingletonRegistry.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include <set>

namespace bb::test {
namespace {

class WidgetPoolTest : public ::testing::Test {
protected:
    WidgetPoolTest()
    {
        // The engine member is already constructed when this body runs, and the destructor body
        // runs before the engine is destroyed, so both resets happen while an engine exists.
        SingletonRegistry::ResetForTests();
        RegisterEngineComponents();
        RegisterGameComponents();
    }
    ~WidgetPoolTest() override { SingletonRegistry::ResetForTests(); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }
    Engine engine;
};

TEST_F(WidgetPoolTest, InitMakesTenIdleParticleEffects)
{
    WidgetPool* pool = WidgetPool::Instance();
    pool->Init();
    ASSERT_EQ(pool->hitEffects.size(), 10u);
    for (const Ref<GameObject>& effect : pool->hitEffects) {
        EXPECT_FALSE(effect->ActiveSelf());
        EXPECT_FALSE(effect->GetComponentsInChildren<ParticleSystem>(GameObject::Inactive::Include).empty());
    }
}

TEST_F(WidgetPoolTest, ElevenBouncesWithinFourSecondsMakeAnEleventhThatJoinsThePool)
{
    WidgetPool* pool = WidgetPool::Instance();
    pool->Init();
    std::set<GameObject*> served;
    GameObject* firstOut = nullptr;
    // The eleventh pop comes after 10 * 6 = 60 frames, one second in, so no effect is back yet and
    // the pool of ten has to create another.
    for (int i = 0; i < 11; ++i) {
        GameObject* effect = pool->PopHitEffect();
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(effect->ActiveSelf());
        served.insert(effect);
        if (firstOut == nullptr)
            firstOut = effect;
        Frames(6); // 0.1 s between bounces
    }
    EXPECT_EQ(served.size(), 11u);
    EXPECT_EQ(pool->GetCreatedCount(), 11);
    EXPECT_TRUE(pool->hitEffects.empty());

    Frames(60 * 4);
    ASSERT_EQ(pool->hitEffects.size(), 11u);
    for (const Ref<GameObject>& effect : pool->hitEffects)
        EXPECT_FALSE(effect->ActiveSelf());
    // The first one handed out is the first one back, and is reused next.
    EXPECT_EQ(pool->PopHitEffect(), firstOut);
    EXPECT_EQ(pool->GetCreatedCount(), 11);
}

TEST_F(WidgetPoolTest, AnEffectStaysOutForFourSeconds)
{
    WidgetPool* pool = WidgetPool::Instance();
    pool->Init();
    GameObject* effect = pool->PopHitEffect();
    // 238 frames leave the effect out and 241 have brought it back, which brackets the 240 frames
    // of four seconds without depending on the exact frame.
    Frames(60 * 4 - 2);
    EXPECT_TRUE(effect->ActiveSelf());
    Frames(3);
    EXPECT_FALSE(effect->ActiveSelf());
    // A returning effect goes to the back of the list, which keeps reuse in the order of return.
    EXPECT_EQ(pool->hitEffects.back().Get(), effect);
}

} // namespace
} // namespace bb::test
