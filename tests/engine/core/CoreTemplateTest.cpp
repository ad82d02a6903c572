/*
 * Follows JSON text on its way to live game objects, through templates instantiated by path and
 * through scenes loaded at once or over several frames. A test writes its JSON into a temporary
 * resource folder, builds it through Templates or Engine, and then checks the objects that came
 * out, the captured log, or both. Two small components, registered before each test, give the JSON
 * something to bind: plain values, references given as node paths, and a named action. Faulty
 * input has to leave a log line, and depending on the fault the result is null or an object
 * without the faulty part.
 */
#include "engine/core/CoreTestUtil.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoadOperation.h"
#include "engine/core/Templates.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

// Target for Holder's component reference. In kBall it sits on a child node, so binding mFace
// means resolving a path first and then finding the component there.
class Face : public Component {
    BB_COMPONENT(Face)
public:
    Color tint;
    void BindFields(FieldBinder& b) override { b.Bind("tint", tint); }
};

// Stands in for a game component: values, node and component references, and an action.
class Holder : public Component {
    BB_COMPONENT(Holder)
public:
    // The defaults matter: the test on refused numbers reads 0, a zero vector and an empty list as
    // proof that a rejected value was not stored.
    int mRank = 0;
    float mSpeed = 0;
    std::string mLabel;
    Vector2 mOffset;
    std::vector<int> mCounts;
    Ref<GameObject> mTarget;
    Ref<Face> mFace;
    std::vector<Ref<GameObject>> mPoints;
    Event<> onPress;
    // Not bound to JSON. Press counts here, so a rise from 0 to 1 shows that the action string
    // reached this very instance.
    int presses = 0;
    bool awakeSawFace = false;
    // The strings are the keys expected in the JSON. A key that is not bound here is logged as an
    // unknown field, which the misspelt 'mRnak' case relies on.
    void BindFields(FieldBinder& b) override
    {
        b.Bind("mRank", mRank);
        b.Bind("mSpeed", mSpeed);
        b.Bind("mLabel", mLabel);
        b.Bind("mOffset", mOffset);
        b.Bind("mCounts", mCounts);
        b.Bind("mTarget", mTarget);
        b.Bind("mFace", mFace);
        b.Bind("mPoints", mPoints);
        b.BindAction("onPress", onPress);
    }
    // Records the state of the reference at wake time, because looking at mFace after Instantiate
    // could not tell binding before Awake from binding after it.
    void Awake() override { awakeSawFace = static_cast<bool>(mFace); }
    void Press() { ++presses; }
};

class TemplateTest : public ::testing::Test {
protected:
    // Type names and action names in the JSON are looked up in this registry, so registration has
    // to come before a template or scene is built. The action is written in JSON as type and name
    // together, "Holder.Press".
    void SetUp() override
    {
        auto& r = ComponentRegistry::Get();
        r.Register<Face>();
        r.Register<Holder>();
        r.RegisterAction<Holder>("Press", &Holder::Press);
    }
    // Declared first and therefore destroyed last: the engine and the log capture are gone before
    // the old resource root is restored and the folder is deleted.
    test::TempResources res;
    Engine engine;
    LogCapture log;
};

// Paths are relative to the ball's own root, and "mFace" names the node that carries the
// component. The single scale number stands for all three axes. Points is inactive on purpose, so
// its children must be found by path even though they are not active.
constexpr const char* kBall = R"({
  "name": "Ball", "layer": 8, "position": [1, 2, 0], "scale": 1.5,
  "components": [ { "type": "Holder", "mRank": 3, "mSpeed": 2.5, "mLabel": "x", "mOffset": [1, -1],
                    "mCounts": [1, 2, 3], "mTarget": "Points/P1", "mFace": "Face",
                    "mPoints": ["Points/P0", "Points/P1"], "onPress": "Holder.Press" } ],
  "children": [
    { "name": "Face", "components": [ { "type": "Face", "tint": "#FF000080" } ] },
    { "name": "Points", "active": false, "children": [ { "name": "P0" }, { "name": "P1", "position": [5, 0] } ] }
  ]
})";

TEST_F(TemplateTest, InstantiateBindsValuesPathsAndActionsBeforeAwake)
{
    res.Write("Prefabs/Ball.json", kBall);
    GameObject* parent = GameObject::Create("parent");
    GameObject* ball = Templates::Instantiate("Prefabs/Ball", parent);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->GetParent(), parent);
    EXPECT_EQ(ball->GetLayer(), 8);
    EXPECT_EQ(ball->GetLocalScale(), (Vector3{1.5f, 1.5f, 1.5f}));
    auto* h = ball->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->mRank, 3);
    EXPECT_FLOAT_EQ(h->mSpeed, 2.5f);
    EXPECT_EQ(h->mLabel, "x");
    EXPECT_EQ(h->mOffset, (Vector2{1, -1}));
    EXPECT_EQ(h->mCounts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h->mTarget.Get(), ball->Find("Points/P1"));
    EXPECT_EQ(h->mFace.Get(), ball->Find("Face")->GetComponent<Face>());
    // The last two digits of "#FF000080" are the alpha: hex 80 is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(h->mFace->tint.a, 128.0f / 255.0f, 1e-6);
    ASSERT_EQ(h->mPoints.size(), 2u);
    EXPECT_TRUE(h->awakeSawFace) << "fields are bound before Awake";
    EXPECT_FALSE(ball->Find("Points")->ActiveSelf()) << "inner active flags are kept";
    EXPECT_TRUE(ball->ActiveInHierarchy());
    h->onPress.Invoke();
    EXPECT_EQ(h->presses, 1);
    EXPECT_TRUE(h->onPress.HasAction("Holder.Press"));
    EXPECT_FALSE(log.Contains("Template:")) << "a clean template logs nothing";
}

TEST_F(TemplateTest, InstancesOfTemplatesOverrideTheirRootAndComponents)
{
    res.Write("Prefabs/Ball.json", kBall);
    // The Holder entry changes the component that Ball already has: mRank goes from 3 to 9 while
    // mLabel stays "x". The children list adds Extra beside Face and does not replace it.
    res.Write("Prefabs/Big.json", R"({ "template": "Prefabs/Ball", "name": "Big", "scale": [2, 2, 1],
        "components": [ { "type": "Holder", "mRank": 9 } ], "children": [ { "name": "Extra" } ] })");
    GameObject* big = Templates::Instantiate("Prefabs/Big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetName(), "Big");
    EXPECT_EQ(big->GetComponent<Holder>()->mRank, 9);
    EXPECT_EQ(big->GetComponent<Holder>()->mLabel, "x") << "fields not overridden keep the template's values";
    EXPECT_NE(big->Find("Extra"), nullptr);
    EXPECT_NE(big->Find("Face"), nullptr);

    GameObject* clone = Templates::Clone(big, nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetComponent<Holder>()->mRank, 9);
    // A reference copied as it is would still point at big's Face, so the comparison is with the
    // node found below the clone.
    EXPECT_EQ(clone->GetComponent<Holder>()->mFace.Get(), clone->Find("Face")->GetComponent<Face>())
        << "a clone's paths point into the clone";
}

TEST_F(TemplateTest, BrokenTemplatesAreLoggedWithFileAndPathAndNeverFatal)
{
    struct Case {
        const char* file;
        const char* text;
        const char* expect; // a fragment of the log line
        bool builds;        // whether an object still comes out
    };
    // A fault inside a component costs that part alone and the node still comes out. Null is
    // expected where there is no usable root: malformed text, a top level array, and Bad8, which
    // names itself as its template and must be stopped by a depth limit.
    const Case cases[] = {
        {"Prefabs/Bad1.json", "{ not json", "malformed JSON", false},
        {"Prefabs/Bad2.json", R"({"name": "N", "components": [{"type": "NoSuchThing"}]})", "unknown component type 'NoSuchThing'", true},
        {"Prefabs/Bad3.json", R"({"name": "N", "components": [{"type": "Holder", "mTarget": "Missing/Node"}]})", "no node at path 'Missing/Node'", true},
        {"Prefabs/Bad4.json", R"({"name": "N", "components": [{"type": "Holder", "mFace": ""}]})", "has no Face", true},
        {"Prefabs/Bad5.json", R"({"name": "N", "components": [{"type": "Holder", "mRank": "three"}]})", "field 'mRank': expected an integer", true},
        {"Prefabs/Bad6.json", R"({"name": "N", "components": [{"type": "Holder", "onPress": "Holder.Nope"}]})", "unknown action 'Holder.Nope'", true},
        {"Prefabs/Bad7.json", R"({"name": "N", "components": [{"type": "Holder", "mRnak": 1}]})", "unknown field 'mRnak'", true},
        {"Prefabs/Bad8.json", R"({"template": "Prefabs/Bad8"})", "nested deeper", false},
        {"Prefabs/Bad9.json", R"([1, 2])", "top level must be an object", false},
    };
    for (const Case& c : cases) {
        res.Write(c.file, c.text);
        // Without this, a line left by an earlier case could satisfy the checks of the next one.
        log.Clear();
        // Instantiate takes the path without its extension, so the five characters of ".json" are
        // cut: "Prefabs/Bad1.json" becomes "Prefabs/Bad1".
        std::string path = std::string(c.file).substr(0, std::string(c.file).size() - 5);
        GameObject* o = Templates::Instantiate(path);
        EXPECT_EQ(o != nullptr, c.builds) << c.file;
        EXPECT_TRUE(log.Contains(c.expect)) << c.file << " should log '" << c.expect << "'";
        if (std::string(c.expect) != "nested deeper") {
            EXPECT_TRUE(log.Contains(c.file) || log.Contains(path)) << c.file << ": the line names the file";
        }
        if (o && std::string(c.file) == "Prefabs/Bad3.json") {
            EXPECT_TRUE(log.Contains("N (Holder)")) << "the line names the node path and the component";
        }
    }
    log.Clear();
    EXPECT_EQ(Templates::Instantiate("Prefabs/Missing"), nullptr);
    EXPECT_TRUE(log.Contains("Prefabs/Missing.json"));
}

// JSON numbers have no range, the fields and transforms do: a number past a float's range would
// become infinite (and the physics world refuses bodies at infinite positions by aborting), one
// past an int's would wrap. Such a value is refused like a value of the wrong type.
TEST_F(TemplateTest, NumbersAFieldOrTransformCannotHoldAreRefused)
{
    struct Case {
        const char* text;
        const char* expect; // a fragment of the log line
    };
    // A float ends near 3.4e38, so 3.5e38 is just past it; an int ends at 2147483647. Cut to 32
    // bits, 4294967296 would become 0 and 18446744073709551615 would become -1, both looking like
    // valid values.
    const Case cases[] = {
        {R"({"name": "N", "position": [0, 6.7e38], "components": [{"type": "BoxCollider2D"}]})", "'position' must be"},
        {R"({"name": "N", "position": [0, 0, -1e39]})", "'position' must be"},
        {R"({"name": "N", "rotation": -4e38, "components": [{"type": "BoxCollider2D"}]})", "'rotation' must be"},
        {R"({"name": "N", "scale": 1e39})", "'scale' must be"},
        {R"({"name": "N", "scale": [1, 1e39]})", "'scale' must be"},
        {R"({"name": "N", "rect": {"sizeDelta": [1e39, 1]}})", "bad value in 'rect'"},
        {R"({"name": "N", "components": [{"type": "Holder", "mSpeed": 3.5e38}]})", "field 'mSpeed'"},
        {R"({"name": "N", "components": [{"type": "Holder", "mOffset": [1, -1e39]}]})", "field 'mOffset'"},
        {R"({"name": "N", "components": [{"type": "Holder", "mRank": 3000000000}]})", "field 'mRank'"},
        {R"({"name": "N", "components": [{"type": "Holder", "mRank": -1e300}]})", "field 'mRank'"},
        {R"({"name": "N", "components": [{"type": "Holder", "mRank": 18446744073709551615}]})", "field 'mRank'"},
        {R"({"name": "N", "components": [{"type": "Holder", "mCounts": [1, 4294967296]}]})", "field 'mCounts'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        res.Write("Prefabs/Huge.json", c.text);
        // The cases share one file name, so a cached template from the previous case would hide
        // the new text.
        Templates::ClearCache();
        log.Clear();
        GameObject* o = Templates::Instantiate("Prefabs/Huge");
        ASSERT_NE(o, nullptr) << "the node is still made";
        EXPECT_TRUE(log.Contains(c.expect)) << "should log '" << c.expect << "'";
        // One bad element refuses the whole value: [1, -1e39] leaves mOffset at (0, 0), and [1,
        // 4294967296] leaves mCounts empty, not holding the 1.
        EXPECT_EQ(o->GetLocalPosition(), (Vector3{0, 0, 0}));
        EXPECT_EQ(o->GetLocalRotation(), 0.0f);
        EXPECT_EQ(o->GetLocalScale(), (Vector3{1, 1, 1}));
        if (auto* h = o->GetComponent<Holder>()) {
            EXPECT_EQ(h->mRank, 0);
            EXPECT_EQ(h->mSpeed, 0.0f);
            EXPECT_EQ(h->mOffset, (Vector2{0, 0}));
            EXPECT_TRUE(h->mCounts.empty());
        }
        // The first frame runs the engine with the collider in place, and the one after Destroy
        // runs it with the object given up, before the next case starts.
        engine.Frame();
        GameObject::Destroy(o);
        engine.Frame();
    }

    // The scene the fuzzer found (fuzz/regressions/templates): a collider below a node whose
    // position is past the float range.
    res.Write("Scenes/Huge.json",
              R"({"nodes":[{"children": [{"position":[0,666666666666666666666666666666666666666],)"
              R"("components":[{"type":"BoxCollider2D"}]}]}]})");
    log.Clear();
    // A refused position does not fail the load; the scene still comes up and the fault is only
    // logged.
    ASSERT_TRUE(engine.LoadScene("Huge"));
    engine.Frame();
    EXPECT_TRUE(log.Contains("'position' must be"));
}

TEST_F(TemplateTest, AsyncSceneLoadHoldsAtNinetyPercentUntilActivationIsAllowed)
{
    // The leading slash starts the path at the scene's roots. A refers to C, which is listed after
    // it, so the path can be resolved only once the later root exists.
    res.Write("Scenes/Next.json", R"({ "name": "Next", "physics": { "gravity": [0, 9.81] },
        "nodes": [ { "name": "A", "components": [{"type": "Holder", "mTarget": "/C"}] }, { "name": "B" }, { "name": "C" } ] })");
    GameObject* old = GameObject::Create("OldSceneObject");
    GameObject* keeper = GameObject::Create("Keeper");
    engine.GetScene().DontDestroyOnLoad(keeper);

    auto op = engine.LoadSceneAsync("Next");
    // Set before the first frame runs, so the load has no chance to activate early.
    op->allowSceneActivation = false;
    std::vector<float> progress;
    for (int i = 0; i < 10; ++i) {
        engine.Frame();
        progress.push_back(op->GetProgress());
        EXPECT_TRUE(Ref<GameObject>(old)) << "the old scene stays while activation is held";
        EXPECT_EQ(engine.GetScene().Find("A"), nullptr);
    }
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);
    // Together with the next check this shows that loading is spread over frames: the first is
    // still short of 0.9, and ten are enough to reach it.
    EXPECT_LT(progress.front(), 0.9f);
    EXPECT_FLOAT_EQ(progress.back(), 0.9f);
    EXPECT_FALSE(op->IsDone());

    // Taken while the object still lives. After activation the raw pointer must not be used,
    // whereas the Ref turns false.
    Ref<GameObject> oldRef = old;
    op->allowSceneActivation = true;
    engine.Frame();
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
    EXPECT_FALSE(oldRef);
    EXPECT_TRUE(Ref<GameObject>(keeper)) << "persistent objects survive";
    GameObject* a = engine.GetScene().Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->ActiveInHierarchy());
    EXPECT_EQ(a->GetComponent<Holder>()->mTarget.Get(), engine.GetScene().Find("C")) << "scene paths bind across roots";
    EXPECT_EQ(engine.GetActiveSceneName(), "Next");
}

TEST_F(TemplateTest, AMissingSceneFailsAndLeavesTheCurrentOne)
{
    GameObject* old = GameObject::Create("Old");
    // The failure must show before the current scene is torn down, which is why an object made
    // beforehand has to survive the call.
    EXPECT_FALSE(engine.LoadScene("NoSuchScene"));
    EXPECT_TRUE(log.Contains("NoSuchScene"));
    EXPECT_TRUE(Ref<GameObject>(old));
}

TEST_F(TemplateTest, ASceneCanvasKeepsEdgeAnchoredNodesAtTheirEdges)
{
    // The root canvas takes the screen's size only once it wakes, after its nodes are placed.
    res.Write("Scenes/Edges.json", R"({ "name": "Edges", "nodes": [ { "name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [
          { "name": "Top", "rect": { "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                                     "anchoredPosition": [0, -20], "sizeDelta": [720, 100] },
            "children": [ { "name": "Label", "rect": { "anchorMin": [0, 0], "anchorMax": [0, 0],
                                                       "anchoredPosition": [30, 10], "sizeDelta": [40, 40] } } ] },
          { "name": "Bar", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                     "anchoredPosition": [0, 0], "sizeDelta": [0, 120] } } ] } ] })");
    ASSERT_TRUE(engine.LoadScene("Edges"));
    engine.Frame();
    GameObject* top = engine.GetScene().Find("Canvas/Top");
    GameObject* label = engine.GetScene().Find("Canvas/Top/Label");
    GameObject* bar = engine.GetScene().Find("Canvas/Bar");
    ASSERT_TRUE(top && label && bar);
    // In canvas units: the top edge is +640, the bottom edge -640, the left edge -360.
    EXPECT_FLOAT_EQ(top->GetLocalPosition().y, 620.0f);
    // Placement moves the local position to 640 - 20 = 620, but the anchored offset has to stay as
    // the JSON gave it.
    EXPECT_EQ(top->GetAnchoredPosition(), (Vector2{0, -20}));
    // Label hangs from the lower left corner of Top, which is 720 by 100 with its pivot at the
    // middle of its upper edge. Seen from that pivot the corner is at (-360, -100), so the label
    // lands at (-330, -90).
    EXPECT_FLOAT_EQ(label->GetLocalPosition().x, -360.0f + 30.0f);
    EXPECT_FLOAT_EQ(label->GetLocalPosition().y, -100.0f + 10.0f);
    EXPECT_FLOAT_EQ(bar->GetLocalPosition().y, -640.0f);
    // Bar's anchors span the full width and its sizeDelta adds 0, so it is as wide as the canvas.
    // A size taken before the canvas had its own would show here.
    EXPECT_FLOAT_EQ(bar->GetRectSize().x, 720.0f);
}

} // namespace
} // namespace bb
