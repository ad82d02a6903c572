/*
 * Checks that the scene hash is repeatable and that it notices small changes of state. HashScene
 * builds a fixed scene and runs ten frames, so motion is under way before the first hash.
 * HashOfRun compares whole runs, each in a fresh scene, while the parameterised test hashes one
 * scene before and after a single change with no frame in between.
 */
#include "engine/physics/PhysicsTestHelpers.h"

#include "engine/TestCaseName.h"
#include "engine/core/SceneHash.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace bb::test {
namespace {

// The fingerprint behind `--summary`: two balls in flight, a resting child and a switched-off
// marker, stepped for a few frames.
struct HashScene {
    Engine engine;
    GameObject* left = nullptr;
    GameObject* right = nullptr;
    GameObject* marker = nullptr;

    HashScene()
    {
        engine.GetScene().GetPhysics().SetGravity({0, -9.81f});
        left = MakeBall("Left", {-1, 2});
        right = MakeBall("Right", {1, 2});
        BodyOf(left)->SetVelocity({0.5f, 1});
        BodyOf(right)->SetAngularVelocity(90);
        // Marker is off by its own flag, so switching Holder off later leaves Marker just as
        // inactive as before. Holder's own state is what the hash must pick up in that case.
        GameObject* holder = GameObject::Create("Holder");
        marker = GameObject::Create("Marker", holder);
        marker->SetActive(false);
        RunFrames(engine, 10);
    }
    uint64_t Hash() { return SceneHash::Compute(engine.GetScene()); }
};

// One engine at a time: each run builds its scene, applies `change`, steps and hashes.
uint64_t HashOfRun(int extraFrames, const std::function<void(HashScene&)>& change = {})
{
    HashScene scene;
    // The default is an empty std::function, which would throw std::bad_function_call if called.
    if (change)
        change(scene);
    RunFrames(scene.engine, extraFrames);
    return scene.Hash();
}

TEST(SceneHash, IdenticalRunsGiveIdenticalHashes)
{
    const uint64_t first = HashOfRun(20);
    EXPECT_EQ(HashOfRun(20), first);
    EXPECT_NE(HashOfRun(21), first) << "one more frame of flight shows";
    // A 64-bit value takes 16 hex digits, so leading zeros have to be kept.
    EXPECT_EQ(SceneHash::ToHex(first).size(), 16u);
}

struct Change {
    const char* name;
    std::function<void(HashScene&)> apply;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of the struct's raw bytes.
void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class SceneHashChange : public ::testing::TestWithParam<Change> {};

// Each change leaves everything else, the objects' poses included, as it was: a hash that misses
// one of these reads a drifted run as a good one.
TEST_P(SceneHashChange, ShowsInTheHash)
{
    HashScene scene;
    // No frame runs between the two hashes, so any difference comes from the change alone.
    const uint64_t before = scene.Hash();
    GetParam().apply(scene);
    EXPECT_NE(scene.Hash(), before) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneHashChange,
    ::testing::Values(
        Change{"linear velocity x",
               [](HashScene& s) {
                   // One component is nudged and the other written back unchanged, so x and y must
                   // each count towards the hash by themselves.
                   const Vector2 v = BodyOf(s.left)->GetVelocity();
                   BodyOf(s.left)->SetVelocity({v.x + 0.001f, v.y});
               }},
        Change{"linear velocity y",
               [](HashScene& s) {
                   const Vector2 v = BodyOf(s.right)->GetVelocity();
                   BodyOf(s.right)->SetVelocity({v.x, v.y - 0.001f});
               }},
        Change{"angular velocity",
               [](HashScene& s) { BodyOf(s.right)->SetAngularVelocity(BodyOf(s.right)->GetAngularVelocity() + 1); }},
        Change{"position",
               [](HashScene& s) {
                   const Vector3 p = s.left->GetWorldPosition();
                   s.left->SetWorldPosition({p.x + 0.001f, p.y, p.z});
               }},
        Change{"inactive object switched on", [](HashScene& s) { s.marker->SetActive(true); }},
        Change{"body switched off", [](HashScene& s) { s.right->SetActive(false); }},
        Change{"parent switched off", [](HashScene& s) { s.marker->GetParent()->SetActive(false); }}),
    [](const ::testing::TestParamInfo<Change>& i) { return CaseName(i.index, i.param.name); });

TEST(SceneHash, BodiesAtRestHashTheSameWhateverTheSignOfZero)
{
    // 0.0f and -0.0f compare equal but differ in their sign bit, so a hash over the raw bits would
    // tell these two runs apart. With no extra frames, the velocities are hashed just as they were
    // set.
    const uint64_t plus = HashOfRun(0, [](HashScene& s) { BodyOf(s.left)->SetVelocity({0.0f, 0.0f}); });
    const uint64_t minus = HashOfRun(0, [](HashScene& s) { BodyOf(s.left)->SetVelocity({-0.0f, -0.0f}); });
    EXPECT_EQ(plus, minus);
}

} // namespace
} // namespace bb::test
