/*
 * Checks how Singleton's Instance finds or makes a manager component. It takes one already in the
 * scene, or else creates a persistent object for it, and gives null without an engine, after the
 * manager is destroyed or after SingletonRegistry::Shutdown. The registry's state outlasts an
 * Engine, so the fixture resets it around each test. Each Engine is local to its test and must
 * exist before Instance can succeed.
 */
#include "common/Singleton.h"

#include "common/SingletonRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

// Awake calls Instance while the component is still being set up. The registry must already know
// this one by then, or the request would lead to a second manager; awakes and self show whether it
// did.
class TestManager : public Component, public Singleton<TestManager> {
    BB_COMPONENT(TestManager)
public:
    static inline int awakes = 0;
    void Awake() override
    {
        ++awakes;
        // A manager that asks for itself while waking up gets itself.
        self = TestManager::Instance();
    }
    TestManager* self = nullptr;
};

class OtherManager : public Component, public Singleton<OtherManager> {
    BB_COMPONENT(OtherManager)
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SingletonRegistry::ResetForTests();
        // The count is static and would otherwise carry over from the test before.
        TestManager::awakes = 0;
    }
    void TearDown() override { SingletonRegistry::ResetForTests(); }
};

TEST_F(SingletonTest, FirstUseCreatesAPersistentObjectNamedAfterTheClass)
{
    Engine engine;
    TestManager* first = TestManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetGameObject()->GetName(), "(singleton) TestManager");
    EXPECT_EQ(first->self, first);
    EXPECT_EQ(TestManager::awakes, 1);
    EXPECT_EQ(TestManager::Instance(), first);
    EXPECT_EQ(TestManager::awakes, 1);
    EXPECT_EQ(engine.GetScene().FindComponents<TestManager>(GameObject::Inactive::Include).size(), 1u);
    EXPECT_NE(OtherManager::Instance(), nullptr);
    // The two managers have unrelated types, so both pointers are cast to their common base to be
    // compared.
    EXPECT_NE(static_cast<Component*>(OtherManager::Instance()), static_cast<Component*>(first));
}

TEST_F(SingletonTest, TakesTheInstanceAlreadyInTheScene)
{
    Engine engine;
    GameObject* holder = GameObject::Create("Managers");
    GameObject* child = GameObject::Create("Sound", holder);
    // The manager sits on an inactive child, so the search has to look below the top level and
    // include inactive objects.
    child->SetActive(false);
    TestManager* placed = child->AddComponent<TestManager>();
    EXPECT_EQ(TestManager::Instance(), placed);
    EXPECT_EQ(engine.GetScene().FindByName("(singleton) TestManager"), nullptr);
    EXPECT_EQ(placed->GetGameObject()->GetParent(), holder) << "a placed manager stays where it is";
}

TEST_F(SingletonTest, SurvivesSceneLoadsAndGivesNoneOnceDestroyed)
{
    Engine engine;
    TestManager* manager = TestManager::Instance();
    const Ref<TestManager> ref(manager);
    // Taken before the new scene begins, so that DestroySceneObjects is given the old scene's id.
    const int scene = engine.GetScene().GetCurrentSceneId();
    engine.GetScene().BeginNewScene();
    engine.GetScene().DestroySceneObjects(scene);
    // A frame runs before the check, so a destruction left for later would show here.
    engine.Frame();
    EXPECT_TRUE(ref) << "the created object is persistent";
    EXPECT_EQ(TestManager::Instance(), manager);

    GameObject::Destroy(manager->GetGameObject());
    // Null comes as soon as Destroy is called, before a frame has run, and stays after it.
    EXPECT_EQ(TestManager::Instance(), nullptr);
    engine.Frame();
    EXPECT_EQ(TestManager::Instance(), nullptr) << "no second instance after the first is gone";
    EXPECT_EQ(engine.GetScene().FindComponent<TestManager>(GameObject::Inactive::Include), nullptr);
}

TEST_F(SingletonTest, NoneAfterShutdownAndNoneWithoutAnEngine)
{
    LogCapture log;
    EXPECT_EQ(TestManager::Instance(), nullptr);
    EXPECT_TRUE(log.Contains("Singleton TestManager requested before the engine exists"));
    {
        Engine engine;
        ASSERT_NE(TestManager::Instance(), nullptr) << "a failed early request does not block a later one";
        // The engine is still alive here, so the null results come from the shutdown alone.
        // OtherManager was never requested before, and it is not created now either.
        SingletonRegistry::Shutdown();
        EXPECT_EQ(TestManager::Instance(), nullptr);
        EXPECT_EQ(OtherManager::Instance(), nullptr);
    }
}

} // namespace
} // namespace bb
