/*
 * Loads a scene as a state machine that takes one step per Advance call. Read fetches the JSON and
 * makes an inactive holder, Build adds one top-level node per call under it, and Waiting swaps the
 * scenes once activation is allowed. The batch carries the field bindings and active flags still
 * owed from Build to the swap, where BindAll and Activate settle them. A failed Read, or a holder
 * lost during Build, ends in Done without replacing the current scene.
 */
#include "engine/core/SceneLoadOperation.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Templates.h"
#include "engine/physics/PhysicsWorld.h"

#include <nlohmann/json.hpp>

namespace bb {

using json = nlohmann::json;

struct SceneLoadOperation::Impl {
    enum class Stage { Read, Build, Waiting, Done } stage = Stage::Read;
    std::shared_ptr<const json> file;
    std::unique_ptr<Templates::Batch> batch;
    // Held as references, so a node destroyed before the swap reads as null and is skipped there.
    std::vector<Ref<GameObject>> built;
    size_t next = 0;
    size_t total = 0;
    GameObject* holder = nullptr; // inactive parent the new scene is built under
    Ref<GameObject> holderRef;
};

SceneLoadOperation::SceneLoadOperation(Engine& engine, std::string name)
    : mImpl(std::make_unique<Impl>()), mEngine(engine), mName(std::move(name))
{
}

// The swap resets holderRef, so this removes the holder, with the nodes still under it, of a load
// dropped before activation.
SceneLoadOperation::~SceneLoadOperation()
{
    if (GameObject* holder = mImpl->holderRef.Get())
        GameObject::Destroy(holder);
}

namespace {

void ApplyPhysicsSettings(PhysicsWorld& physics, const json& file, const std::string& source)
{
    // A const json must not be indexed with a missing key, so contains comes first here and for
    // the keys below.
    if (!file.contains("physics"))
        return;
    const json& p = file["physics"];
    if (!p.is_object()) {
        Log::Error("Scene: {}: 'physics' must be an object", source);
        return;
    }
    if (p.contains("gravity")) {
        const json& g = p["gravity"];
        if (g.is_array() && g.size() == 2 && g[0].is_number() && g[1].is_number())
            physics.SetGravity({g[0].get<float>(), g[1].get<float>()});
        else
            Log::Error("Scene: {}: 'physics.gravity' must be [x, y]", source);
    }
    if (p.contains("ignore")) {
        const json& ig = p["ignore"];
        if (!ig.is_array()) {
            Log::Error("Scene: {}: 'physics.ignore' must be a list of layer pairs", source);
            return;
        }
        for (const json& pair : ig) {
            // An entry such as [0, 3] turns off collisions between layers 0 and 3; a bad entry is
            // logged and the rest still apply.
            if (pair.is_array() && pair.size() == 2 && pair[0].is_number_integer() && pair[1].is_number_integer())
                physics.SetLayerCollision(pair[0].get<int>(), pair[1].get<int>(), false);
            else
                Log::Error("Scene: {}: 'physics.ignore' entries must be [layerA, layerB]", source);
        }
    }
}

} // namespace

void SceneLoadOperation::Advance()
{
    Impl& s = *mImpl;
    const std::string resource = "Scenes/" + mName;
    switch (s.stage) {
    case Impl::Stage::Read: {
        s.file = Templates::LoadJson(resource);
        if (!s.file || !s.file->contains("nodes") || !(*s.file)["nodes"].is_array()) {
            if (s.file)
                Log::Error("Scene: {}: a scene needs a \"nodes\" list", Templates::ResourceFile(resource));
            Log::Error("Scene: cannot load scene '{}'", mName);
            mFailed = mDone = true;
            s.stage = Impl::Stage::Done;
            return;
        }
        s.batch = Templates::BeginBatch(Templates::ResourceFile(resource));
        s.total = (*s.file)["nodes"].size();
        s.holder = GameObject::Create("(loading " + mName + ")");
        s.holder->SetActive(false);
        mEngine.GetScene().DontDestroyOnLoad(s.holder); // must outlive the scene it replaces
        s.holderRef = s.holder;
        s.stage = Impl::Stage::Build;
        mProgress = 0.1f;
        return;
    }
    case Impl::Stage::Build: {
        GameObject* holder = s.holderRef.Get();
        if (!holder) {
            mFailed = mDone = true;
            s.stage = Impl::Stage::Done;
            return;
        }
        if (s.next < s.total) {
            const json& nodes = (*s.file)["nodes"];
            // Points at one node but shares ownership of the whole file, so the entry stays valid
            // without being copied.
            auto entry = std::shared_ptr<const json>(s.file, &nodes[s.next]);
            if (GameObject* node = Templates::BuildInactive(*s.batch, entry, holder))
                s.built.emplace_back(node);
            // Advances even when the build returned null, so a bad node is left out instead of
            // being tried again each frame.
            ++s.next;
        }
        // With two of four nodes handled this gives 0.1 + 0.8 * 0.5 = 0.5. An empty list counts as
        // complete, which avoids dividing by zero.
        mProgress = 0.1f + 0.8f * (s.total ? static_cast<float>(s.next) / static_cast<float>(s.total) : 1.0f);
        if (s.next >= s.total) {
            mProgress = 0.9f;
            s.stage = Impl::Stage::Waiting;
        }
        return;
    }
    case Impl::Stage::Waiting: {
        if (!allowSceneActivation)
            return;
        Scene& scene = mEngine.GetScene();
        const int oldScene = scene.GetCurrentSceneId();
        // Destroying only queues the old objects. The flush finishes them off now, before the new
        // scene's physics settings are applied and its nodes wake.
        scene.DestroySceneObjects(oldScene);
        scene.FlushDestroys();
        scene.BeginNewScene();
        ApplyPhysicsSettings(scene.GetPhysics(), *s.file, Templates::ResourceFile(resource));
        // Move the built roots to the top level of the new scene, then bind and wake them.
        for (auto& ref : s.built)
            if (GameObject* node = ref.Get())
                node->SetParent(nullptr, GameObject::KeepWorld::No);
        // The nodes must have left the holder by now, because destroying it takes its children
        // along.
        if (GameObject* holder = s.holderRef.Get())
            GameObject::Destroy(holder);
        s.holderRef.Reset();
        Templates::BindAll(*s.batch);
        Templates::Activate(*s.batch);
        mEngine.mSceneName = mName;
        mProgress = 1.0f;
        mDone = true;
        s.stage = Impl::Stage::Done;
        Log::Info("Scene: '{}' loaded", mName);
        return;
    }
    case Impl::Stage::Done: return;
    }
}

} // namespace bb
