/*
 * Tests the life of objects and components: handles, creation, destruction, update passes, the
 * transform hierarchy, and pause and quit notices. Destruction has two stages that many tests lean
 * on: Destroy empties the handles at once, while the memory and the OnDestroy call wait for the
 * end of the frame. Components that count or log their hooks stand in for game code, and write to
 * variables of the test where the figures must outlive the component. Raw pointers are used only
 * while their target still exists; Ref is what tells whether it does.
 */
#include "engine/core/CoreTestUtil.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bb {
namespace {

using test::Probe;

struct Stats {
    int updates = 0, starts = 0, destroys = 0;
};

class Counter : public Component {
public:
    // Ties Probe::alive to the number of Counters still in memory, which a Ref cannot show because
    // it reads empty earlier.
    Probe probe;
    Stats own;
    Stats* stats = &own; // point elsewhere to read the figures after the component is freed
    // These three are bound to `own`, not to whatever `stats` points to. Once `stats` is
    // redirected they stop changing, and the counts must be read from the new target.
    int& updates = own.updates;
    int& starts = own.starts;
    int& destroys = own.destroys;
    void Start() override { ++stats->starts; }
    void Update() override { ++stats->updates; }
    void OnDestroy() override { ++stats->destroys; }
};

class Tag : public Component {};

TEST(HandleTest, RefsReadEmptyFromTheDestroyCallAndMemoryGoesAtTheFrameEnd)
{
    Engine engine;
    Probe::alive = 0;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent);
    Counter* counter = child->AddComponent<Counter>();
    Ref<GameObject> parentRef = parent, childRef = child;
    Ref<Counter> counterRef = counter;
    // A handle converts to one of a base type. As goes back down and checks the real type: Counter
    // gives the same pointer, Tag gives an empty handle.
    Ref<Component> asBase = counterRef;
    EXPECT_TRUE(childRef && counterRef && asBase);
    EXPECT_EQ(asBase.As<Counter>().Get(), counter);
    EXPECT_TRUE(asBase.As<Tag>().IsEmpty());

    GameObject::Destroy(parent);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_FALSE(counterRef) << "and so do their components";
    EXPECT_FALSE(asBase);
    EXPECT_EQ(Probe::alive, 1) << "memory stays until the end of the frame";
    Stats stats;
    // The raw pointer is still usable here because memory is kept until the frame ends. The
    // redirect has to come before Frame, since `own` is freed together with the component.
    counter->stats = &stats;
    engine.Frame();
    EXPECT_EQ(stats.destroys, 1);
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(engine.GetScene().GetObjectCount(), 0u);

    // A new object may take the freed slot; the old handle must not see it.
    GameObject* fresh = GameObject::Create("fresh");
    // Slot reuse is what could fool a handle: the old ones must stay empty even if `fresh` now
    // sits where their object was.
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(Ref<GameObject>(fresh));
    GameObject::Destroy(fresh);
    GameObject::Destroy(fresh); // twice is harmless
    engine.Frame();
}

TEST(HandleTest, DestroyingAComponentLeavesItsObject)
{
    Engine engine;
    GameObject* o = GameObject::Create("o");
    Counter* c = o->AddComponent<Counter>();
    Ref<Counter> ref = c;
    engine.Frame();
    // Given a component, Destroy removes only that one: the handle and GetComponent lose it at
    // once, and the object lives on with an empty component list.
    GameObject::Destroy(c);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o->GetComponent<Counter>(), nullptr);
    engine.Frame();
    EXPECT_TRUE(Ref<GameObject>(o));
    EXPECT_TRUE(o->GetAllComponents().empty());
}

class Spawner : public Component {
public:
    Ref<Counter> spawned;
    Ref<Counter> victim;
    void Update() override
    {
        // The handle is empty only until the first spawn, so this block runs in the first Update
        // and not again while the spawned component lives.
        if (!spawned) {
            spawned = GameObject::Create("spawned")->AddComponent<Counter>();
            if (Counter* v = victim.Get())
                GameObject::Destroy(v->GetGameObject());
        }
    }
};

TEST(PassTest, ObjectsMadeDuringUpdateStartNextFrameAndOnesDestroyedMidPassAreSkipped)
{
    Engine engine;
    // Made before the victim, so its Update comes first and can destroy the victim ahead of its
    // turn in the same pass.
    auto* spawner = GameObject::Create("spawner")->AddComponent<Spawner>();
    Counter* victim = GameObject::Create("victim")->AddComponent<Counter>(); // updates after the spawner
    Stats victimStats;
    // The victim is freed at the end of the frame below, so its figures must already be going to
    // the test's own variable.
    victim->stats = &victimStats;
    spawner->victim = victim;
    engine.Frame();
    Counter* spawned = spawner->spawned.Get();
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->starts, 0);
    EXPECT_EQ(spawned->updates, 0);
    EXPECT_EQ(victimStats.destroys, 1) << "destroyed during the pass, before its turn";
    EXPECT_EQ(victimStats.updates, 0);
    engine.Frame();
    EXPECT_EQ(spawned->starts, 1);
    EXPECT_EQ(spawned->updates, 1);
}

// A long pass (the game's thousand balls) walks past the entries its freed components leave
// until the pass drops them; every other component still gets its call, once a frame.
TEST(PassTest, ALongPassWalksPastTheEntriesOfFreedComponents)
{
    Engine engine;
    std::vector<Counter*> counters;
    for (int i = 0; i < 60; ++i)
        counters.push_back(GameObject::Create("c" + std::to_string(i))->AddComponent<Counter>());
    engine.Frame();
    std::vector<Stats> freed(3);
    for (int k = 0; k < 3; ++k) {
        // Picks the components at 20, 35 and 50, spread through the list so that live entries lie
        // before, between and after the gaps.
        Counter* gone = counters[static_cast<size_t>(20 + 15 * k)];
        gone->stats = &freed[static_cast<size_t>(k)];
        GameObject::Destroy(gone);
    }
    engine.Frame(); // freed at this frame's end
    // The first frame to start after the three were freed, so this pass is the one that has to
    // cope with their entries.
    engine.Frame();
    for (int i = 0; i < 60; ++i) {
        if (i == 20 || i == 35 || i == 50)
            continue;
        // Frames run before, during and after the destruction, so a survivor has exactly 3
        // updates: fewer means it was skipped, more means it was called twice.
        EXPECT_EQ(counters[static_cast<size_t>(i)]->updates, 3) << i;
    }
    for (const Stats& s : freed)
        EXPECT_EQ(s.destroys, 1);
}

// Records each pass it takes, by its object's name.
class PassLog : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void FixedUpdate() override { log->push_back(GetGameObject()->GetName() + ".fixed"); }
    void Update() override { log->push_back(GetGameObject()->GetName() + ".update"); }
    void LateUpdate() override { log->push_back(GetGameObject()->GetName() + ".late"); }
};

// A component whose object is switched on later than others starts later, yet takes every pass
// in creation order among them, as does one switched off and on again; one that never started
// takes none.
TEST(PassTest, ComponentsSwitchedOnLateTakeThePassesInCreationOrder)
{
    Engine engine;
    std::vector<std::string> log;
    auto make = [&](const char* name, bool active) {
        GameObject* o = GameObject::Create(name);
        // The flag is set before the component is added, so one on an inactive object is not
        // started until its object is switched on.
        o->SetActive(active);
        o->AddComponent<PassLog>()->log = &log;
        return o;
    };
    make("a", true);
    GameObject* b = make("b", false);
    make("c", true);
    GameObject* d = make("d", false);
    make("e", false); // never switched on
    // The log of frames in which `names` take every pass, frame after frame.
    using Log = std::vector<std::string>;
    // Builds the expected log pass by pass, not object by object: {"a", "c"} becomes a.fixed,
    // c.fixed, a.update, c.update, a.late, c.late. It counts on one fixed step in a frame.
    auto frames = [](std::initializer_list<std::initializer_list<const char*>> each) {
        Log out;
        for (const auto& names : each)
            for (const char* pass : {".fixed", ".update", ".late"})
                for (const char* name : names)
                    out.push_back(std::string(name) + pass);
        return out;
    };
    engine.Frame();
    EXPECT_EQ(log, frames({{"a", "c"}}));

    log.clear();
    d->SetActive(true); // d starts before b
    engine.Frame();
    // b starts a frame after d but was created before c and d, so it must slot in between a and c
    // rather than join at the end.
    b->SetActive(true);
    engine.Frame();
    EXPECT_EQ(log, frames({{"a", "c", "d"}, {"a", "b", "c", "d"}}));

    log.clear();
    // The same must hold for a component that has already started: it misses the frame in which it
    // is off, then takes its old place again.
    b->SetActive(false);
    engine.Frame();
    b->SetActive(true);
    engine.Frame();
    EXPECT_EQ(log, frames({{"a", "c", "d"}, {"a", "b", "c", "d"}}));
}

TEST(SceneGraphTest, ActiveFlagsFollowTheHierarchy)
{
    Engine engine;
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b", a);
    GameObject* c = GameObject::Create("c", b);
    // c is switched off on its own before its ancestor is. Switching a back on must therefore
    // bring back b, whose own flag stayed on, but not c.
    c->SetActive(false);
    a->SetActive(false);
    EXPECT_FALSE(b->ActiveInHierarchy());
    EXPECT_TRUE(b->ActiveSelf());
    a->SetActive(true);
    EXPECT_TRUE(b->ActiveInHierarchy());
    EXPECT_FALSE(c->ActiveInHierarchy()) << "its own flag is still off";
    c->SetActive(true);
    EXPECT_TRUE(c->ActiveInHierarchy());
}

TEST(SceneGraphTest, FindByPathAndNameAndComponentsUpAndDown)
{
    Engine engine;
    GameObject* root = GameObject::Create("Canvas");
    GameObject* game = GameObject::Create("UIGame", root);
    GameObject* board = GameObject::Create("Board", game);
    GameObject* image = GameObject::Create("Image", board);
    image->AddComponent<Tag>();
    game->AddComponent<Counter>();
    Scene& scene = engine.GetScene();
    EXPECT_EQ(scene.Find("Canvas/UIGame/Board/Image"), image);
    EXPECT_EQ(scene.Find("Canvas/Nope"), nullptr);
    // A search from an object starts among its children, so its own name is left out, whereas the
    // scene's path begins with the root's name. Each ".." climbs one level: from Image to Board,
    // then to UIGame.
    EXPECT_EQ(game->Find("Board/Image"), image);
    EXPECT_EQ(image->Find("../.."), game);
    EXPECT_EQ(scene.FindByName("Image"), image);
    EXPECT_EQ(image->GetComponentInParent<Counter>(), game->GetComponent<Counter>());
    EXPECT_NE(root->GetComponentInChildren<Tag>(), nullptr);
    image->SetActive(false);
    // Inactive objects are left out of the search unless the caller asks for them, as the next
    // line does.
    EXPECT_EQ(root->GetComponentInChildren<Tag>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Tag>(GameObject::Inactive::Include), nullptr);
    EXPECT_EQ(image->GetPath(), "Canvas/UIGame/Board/Image");
}

TEST(SceneGraphTest, SiblingOrderAndReparenting)
{
    Engine engine;
    GameObject* p = GameObject::Create("p");
    GameObject* a = GameObject::Create("a", p);
    GameObject* b = GameObject::Create("b", p);
    GameObject* c = GameObject::Create("c", p);
    a->SetAsLastSibling();
    EXPECT_EQ(p->GetChildren(), (std::vector<GameObject*>{b, c, a}));
    EXPECT_EQ(a->GetSiblingIndex(), 2);
    c->SetSiblingIndex(0);
    EXPECT_EQ(p->GetChildren(), (std::vector<GameObject*>{c, b, a}));

    p->SetLocalPosition({1, 2, 0});
    p->SetLocalScale({2, 2, 1});
    a->SetLocalPosition({1, 0, 0});
    // The parent's scale applies before its offset: x is 1 + 2 * 1 = 3 and y is 2 + 2 * 0 = 2.
    EXPECT_EQ(a->GetWorldPosition(), (Vector3{3, 2, 0}));
    GameObject* q = GameObject::Create("q");
    a->SetParent(q); // keeps its world position
    EXPECT_EQ(a->GetWorldPosition(), (Vector3{3, 2, 0}));
    // Under q, which sits at the origin, the local position had become (3, 2). Kept as it is under
    // p, it gives 1 + 2 * 3 = 7 and 2 + 2 * 2 = 6.
    a->SetParent(p, GameObject::KeepWorld::No);
    EXPECT_EQ(a->GetWorldPosition(), (Vector3{7, 6, 0})) << "its local (3, 2) now under p";
    // An object that were its own parent would make a loop in the tree, so the call leaves the
    // parent as it was.
    a->SetParent(a); // refused
    EXPECT_EQ(a->GetParent(), p);
}

TEST(SceneGraphTest, WorldPositionThroughScaledAndRotatedParents)
{
    Engine engine;
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->SetLocalScale({0.01f, 0.01f, 1});
    GameObject* node = GameObject::Create("node", canvas);
    node->SetLocalPosition({100, -200, 0});
    EXPECT_NEAR(node->GetWorldPosition().x, 1.0f, 1e-5);
    EXPECT_NEAR(node->GetWorldPosition().y, -2.0f, 1e-5);
    node->SetWorldPosition({0.5f, 0.25f, 0});
    // Setting a world position divides the parent's scale out again: 0.5 / 0.01 = 50.
    EXPECT_NEAR(node->GetLocalPosition().x, 50.0f, 1e-3);
    EXPECT_NEAR(node->GetLocalPosition().y, 25.0f, 1e-3);

    GameObject* spun = GameObject::Create("spun");
    // Rotation is in degrees and anticlockwise, so a quarter turn carries the arm from (1, 0) to
    // (0, 1).
    spun->SetLocalRotation(90);
    GameObject* arm = GameObject::Create("arm", spun);
    arm->SetLocalPosition({1, 0, 0});
    EXPECT_NEAR(arm->GetWorldPosition().x, 0.0f, 1e-5);
    EXPECT_NEAR(arm->GetWorldPosition().y, 1.0f, 1e-5);
}

TEST(SceneGraphTest, RectAnchorsPivotAndSizeDelta)
{
    Engine engine;
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->SetSizeDelta({720, 1280});
    GameObject* bar = GameObject::Create("TopBar", canvas);
    RectData& r = bar->GetRectData();
    r.anchorMin = {0, 1};
    r.anchorMax = {1, 1}; // stretched across the top
    r.pivot = {0.5f, 1};
    // The size delta is added to the span between the anchors. The width is 720 - 40 = 680; the
    // anchors share the same y, so the height is just 100.
    r.sizeDelta = {-40, 100};
    bar->SetAnchoredPosition({0, -10});
    EXPECT_EQ(bar->GetRectSize(), (Vector2{680, 100}));
    EXPECT_EQ(bar->GetLocalPosition().XY(), (Vector2{0, 630})) << "10 below the top edge at 640";
    EXPECT_EQ(bar->GetAnchoredPosition(), (Vector2{0, -10}));

    GameObject* corner = GameObject::Create("Corner", canvas);
    RectData& c = corner->GetRectData();
    c.anchorMin = c.anchorMax = {0, 0};
    c.pivot = {0, 0};
    c.sizeDelta = {50, 50};
    corner->SetAnchoredPosition({50, 100});
    // The canvas's bottom left corner is (-360, -640) from its centre, and adding (50, 100) gives
    // (-310, -540).
    EXPECT_EQ(corner->GetLocalPosition().XY(), (Vector2{-310, -540}));
}

class PauseListener : public Component {
public:
    std::vector<bool> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused); }
    void Update() override { ++updates; }
    int updates = 0;
};

TEST(EngineTest, ApplicationPauseReachesActiveComponentsAndFreezesTheLoop)
{
    Engine engine;
    auto* on = GameObject::Create("on")->AddComponent<PauseListener>();
    GameObject* offObject = GameObject::Create("off");
    auto* off = offObject->AddComponent<PauseListener>();
    offObject->SetActive(false);
    engine.Frame();
    engine.SetApplicationPaused(true);
    const uint64_t frame = Time::FrameCount();
    // Paused frames must change neither the frame count nor the update count, which stays at the
    // one update made before the pause.
    engine.RunFrames(5);
    EXPECT_EQ(Time::FrameCount(), frame) << "nothing advances while in the background";
    EXPECT_EQ(on->updates, 1);
    engine.SetApplicationPaused(false);
    engine.Frame();
    EXPECT_EQ(on->seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(off->seen.empty());
    EXPECT_EQ(on->updates, 2);
}

class QuitListener : public Component {
public:
    // Must be set before the quit notice, as the hook writes through it unchecked; `order` may
    // stay null.
    int* quits = nullptr;
    std::vector<std::string>* order = nullptr;
    void OnApplicationQuit() override
    {
        ++*quits;
        if (order)
            order->push_back(GetGameObject()->GetName());
    }
};

// The end of the run reaches every active component once, in creation order, also while the
// application is in the background; inactive objects and destroyed components are left out,
// and a second notice does nothing.
TEST(EngineTest, ApplicationQuitReachesActiveComponentsOnceWhateverEndedTheRun)
{
    Engine engine;
    int quits = 0;
    std::vector<std::string> order;
    auto add = [&](const char* name) {
        auto* c = GameObject::Create(name)->AddComponent<QuitListener>();
        c->quits = &quits;
        c->order = &order;
        return c;
    };
    add("first");
    GameObject* child = GameObject::Create("child", add("second")->GetGameObject());
    auto* childListener = child->AddComponent<QuitListener>();
    childListener->quits = &quits;
    childListener->order = &order;
    add("hidden")->GetGameObject()->SetActive(false);
    // Destroyed before the frame below and freed at its end, so no listener is left there to be
    // told.
    GameObject::Destroy(add("gone")->GetGameObject());
    engine.Frame();
    engine.SetApplicationPaused(true);

    engine.NotifyApplicationQuit();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "child"}));
    engine.NotifyApplicationQuit();
    // Three listeners were told once each: neither the hidden nor the destroyed one adds to the
    // count, nor does the second notice.
    EXPECT_EQ(quits, 3);
}

} // namespace
} // namespace bb
