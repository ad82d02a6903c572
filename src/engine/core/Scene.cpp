/*
 * Owns the game objects and drives the life of their components: Awake and OnEnable on activation,
 * Start from a pending list, then the per-frame hooks through one serial-ordered list per pass.
 * Destruction has two stages. Destroy revokes ids and queues the target at once, and FlushDestroys
 * later runs OnDisable and OnDestroy and frees the memory, which is why raw pointers stay usable
 * while hooks run in between. mOwned holds the objects themselves; mRoots and the child lists are
 * plain pointers that must be unlinked before an object is freed.
 */
#include "engine/core/Scene.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

namespace bb {

namespace {
constexpr size_t kPrefetchAhead = 16;
} // namespace

Scene::Scene() : mPhysics(std::make_unique<PhysicsWorld>(*this)) {}

Scene::~Scene()
{
    mShuttingDown = true;
    // A copy is walked because the OnDestroyRequested hooks called from Destroy may change mRoots.
    for (GameObject* root : std::vector<GameObject*>(mRoots))
        Destroy(root);
    // The hooks run by this flush may still reach for physics, so the world is released after it.
    FlushDestroys();
    mPhysics.reset();
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent)
{
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject* raw = object.get();
    mOwned.push_back(std::move(object));
    ++mObjectCount;
    // Children get an id too, but DestroySceneObjects reads it on roots; a child goes with its
    // root.
    raw->mSceneId = mCurrentSceneId;
    GameObject::StructureChanged();
    if (parent) {
        raw->mParent = parent;
        raw->TransformsChanged();
        parent->mChildren.push_back(raw);
        raw->mActiveInHierarchy = parent->mActiveInHierarchy && raw->mActiveSelf;
    } else {
        mRoots.push_back(raw);
        raw->mActiveInHierarchy = raw->mActiveSelf;
    }
    return raw;
}

void Scene::OnRootsChanged(GameObject* object, bool isRoot)
{
    if (isRoot) {
        mRoots.push_back(object);
        // An object that becomes a root joins the scene that is current now, which may be later
        // than the one it was created in, and is removed with that scene.
        object->mSceneId = mCurrentSceneId;
    } else {
        mRoots.erase(std::remove(mRoots.begin(), mRoots.end(), object), mRoots.end());
    }
}

void Scene::DontDestroyOnLoad(GameObject* object)
{
    if (!object || !object->IsAlive())
        return;
    // Scene unloading looks at the persistent flag of roots alone, so a child has to be detached
    // to outlive its old root.
    if (object->GetParent())
        object->SetParent(nullptr);
    object->mPersistent = true;
}

GameObject* Scene::Find(std::string_view path) const
{
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (GameObject* root : mRoots) {
        if (!root->IsAlive() || root->GetName() != first)
            continue;
        if (slash == std::string_view::npos)
            return root;
        // For "A/B/C" a root named A is asked for "B/C". If it has no such child, later roots with
        // the same name are tried.
        if (GameObject* found = root->Find(path.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

GameObject* Scene::FindByName(std::string_view name) const
{
    for (GameObject* root : mRoots) {
        if (!root->IsAlive())
            continue;
        if (root->GetName() == name)
            return root;
        if (GameObject* found = root->FindDeep(name))
            return found;
    }
    return nullptr;
}

Component* Scene::FindComponentByClassName(std::string_view className) const
{
    for (const Registered& r : mComponents)
        if (r.component && r.component->IsAlive() && className == r.component->GetClassName())
            return r.component;
    return nullptr;
}

// Existing objects keep their old id, so the previous scene can be destroyed by number after the
// next one has begun to fill.
int Scene::BeginNewScene() { return ++mCurrentSceneId; }

void Scene::DestroySceneObjects(int sceneId)
{
    for (GameObject* root : std::vector<GameObject*>(mRoots))
        if (root->IsAlive() && !root->mPersistent && root->mSceneId == sceneId)
            Destroy(root);
}

void Scene::RegisterComponent(Component* component)
{
    // Serials only grow and entries are appended, which keeps mComponents sorted for the binary
    // search in Unregister.
    component->mSerial = mNextSerial++;
    component->mClassSkipHooks = Component::ClassSkipHooksOf(*component);
    mComponents.push_back({component->mSerial, component});
}

void Scene::EnterPasses(Component* component)
{
    // In creation order, as a walk over every component would meet it: a component that starts
    // after later ones (its object was switched on later) goes in among them by its serial.
    static constexpr std::array<Component::HookBits, kPassCount> kHooks{
        Component::kHookFixedUpdate, Component::kHookUpdate, Component::kHookLateUpdate};
    const Registered entry{component->mSerial, component};
    for (size_t pass = 0; pass < kPassCount; ++pass) {
        if (!component->WantsHook(kHooks[pass]))
            continue;
        std::vector<Registered>& list = mPassLists[pass];
        // With serials 2, 5 and 9 in the list, serial 7 is inserted before 9.
        auto at = std::upper_bound(list.begin(), list.end(), entry.serial,
                                   [](uint64_t serial, const Registered& r) { return serial < r.serial; });
        list.insert(at, entry);
    }
}

void Scene::Unregister(Component* component)
{
    // The entry is nulled, not erased, so a pass walking the list by index does not shift under
    // it, and its serial stays so the order still holds. RunPass drops nulls from the pass lists,
    // FlushDestroys from mComponents.
    auto mark = [component](std::vector<Registered>& list) {
        auto it = std::lower_bound(list.begin(), list.end(), component->mSerial,
                                   [](const Registered& r, uint64_t serial) { return r.serial < serial; });
        if (it != list.end() && it->serial == component->mSerial && it->component == component) {
            it->component = nullptr;
            return true;
        }
        return false;
    };
    if (mark(mComponents))
        ++mNullComponents;
    for (auto& list : mPassLists)
        mark(list);
}

void Scene::QueueStart(Component* component)
{
    // A component turned off and on again before its Start is still listed, and must not be listed
    // twice.
    if (component->mStarted || component->mPendingStart)
        return;
    component->mPendingStart = true;
    mPendingStarts.push_back(component);
}

void Scene::ActivateComponent(Component* c)
{
    if (!c->IsAlive())
        return;
    if (!c->mAwoken) {
        // Set before the call, so an activation triggered from inside Awake does not run it again.
        c->mAwoken = true;
        c->Awake();
        // Awake may have destroyed the component or switched its object off; in the second case
        // OnEnable waits for the next activation.
        if (!c->IsAlive() || !c->mGameObject->ActiveInHierarchy())
            return;
    }
    // A disabled component on an active object has had Awake but gets neither OnEnable nor Start
    // until it is enabled.
    if (c->mEnabled && !c->mEnabledNotified) {
        c->mEnabledNotified = true;
        c->OnEnable();
        if (!c->IsAlive())
            return;
        QueueStart(c);
    }
}

void Scene::DeactivateComponent(Component* c)
{
    const bool objectInactive = !c->mGameObject->ActiveInHierarchy();
    if (objectInactive)
        c->StopAllRoutines(); // routines end with their object's activity, not the component's
    // The flag pairs the hooks: OnDisable runs just for a component whose OnEnable was called, and
    // once for each such call.
    if (c->mEnabledNotified) {
        c->mEnabledNotified = false;
        c->OnDisable();
    }
}

void Scene::RunPendingStarts()
{
    // A Start may activate further components, which land in the emptied list; looping lets them
    // start in this same call.
    while (!mPendingStarts.empty()) {
        std::vector<Component*> batch;
        batch.swap(mPendingStarts);
        for (Component* c : batch) {
            // Cleared even when the component is skipped below, so that enabling it later can
            // queue it again.
            c->mPendingStart = false;
            if (!c->IsAlive() || c->mStarted || !c->IsActiveAndEnabled())
                continue;
            c->mStarted = true;
            EnterPasses(c);
            c->Start();
        }
    }
}

template<typename Fn>
void Scene::RunPass(Pass pass, Component::HookBits hook, Fn&& call)
{
    // A snapshot: components added during the pass wait for the next frame; ones destroyed
    // during it are skipped (their memory lives until the end of the frame). Entries of freed
    // components and of ones that do not take the hook are dropped on the way, in place (the
    // list may grow while a hook runs, so it is walked by index).
    std::vector<Registered>& list = mPassLists[static_cast<size_t>(pass)];
    const size_t count = list.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        // With a thousand balls the pass is a walk over components and objects scattered on the
        // heap, and waiting for their memory is most of its time: ask for the component a few
        // entries ahead, and for the object of one nearer (whose component has arrived by then).
        if (i + kPrefetchAhead < count) {
            // The engine's fields and, past them, the component's own (a trail's state). An
            // entry of a freed component is null: no address to ask for.
            if (const char* ahead = reinterpret_cast<const char*>(list[i + kPrefetchAhead].component)) {
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 128);
                __builtin_prefetch(ahead + 192);
            }
        }
        if (i + kPrefetchAhead / 2 < count)
            if (const Component* next = list[i + kPrefetchAhead / 2].component; next && next->mGameObject)
                next->mGameObject->PrefetchHot();
        // Copied, because the hook may grow the list and move its storage.
        const Registered entry = list[i];
        Component* c = entry.component;
        if (!c || !c->WantsHook(hook))
            continue;
        // Disabled components are kept, since EnterPasses runs once per component and nothing
        // would put them back. Survivors slide down over dropped entries: A, null, C becomes A, C
        // with kept at 2. As kept never passes i, no unread entry is overwritten.
        list[kept++] = entry;
        if (!c->mStarted || !c->IsActiveAndEnabled())
            continue;
        call(c);
    }
    // With count 5 and kept 3, entries 3 and 4 go; those added behind the snapshot move down and
    // stay.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(count));
}

void Scene::RunFixedUpdate()
{
    RunPass(kPassFixedUpdate, Component::kHookFixedUpdate, [](Component* c) { c->FixedUpdate(); });
}

void Scene::RunUpdate()
{
    RunPass(kPassUpdate, Component::kHookUpdate, [](Component* c) { c->Update(); });
}

void Scene::RunLateUpdate()
{
    RunPass(kPassLateUpdate, Component::kHookLateUpdate, [](Component* c) { c->LateUpdate(); });
}

void Scene::BroadcastApplicationPause(bool paused)
{
    // The count is fixed first, so components created by a hook are not told. Disabled ones are,
    // as long as they are awake and their object is active.
    const size_t count = mComponents.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = mComponents[i].component;
        if (c && c->IsAlive() && c->mAwoken && c->mGameObject->ActiveInHierarchy())
            c->OnApplicationPause(paused);
    }
}

void Scene::BroadcastApplicationQuit()
{
    const size_t count = mComponents.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = mComponents[i].component;
        if (c && c->IsAlive() && c->mAwoken && c->mGameObject->ActiveInHierarchy())
            c->OnApplicationQuit();
    }
}

void Scene::RevokeTree(GameObject* object)
{
    for (auto& c : object->mComponents) {
        if (!c->IsAlive())
            continue;
        // Routines stop and the request hook runs before Revoke, while handles to this component
        // still resolve.
        c->StopAllRoutines();
        c->OnDestroyRequested();
        c->Revoke();
    }
    for (GameObject* child : object->mChildren)
        if (child->IsAlive())
            RevokeTree(child);
    object->Revoke();
}

void Scene::Destroy(GameObject* object)
{
    // Revoking clears the alive flag, so a second Destroy returns here and the object is queued
    // once.
    if (!object || !object->IsAlive())
        return;
    GameObject::StructureChanged();
    RevokeTree(object);
    mDestroyQueue.push_back(object);
}

void Scene::Destroy(Component* component)
{
    if (!component || !component->IsAlive())
        return;
    GameObject::StructureChanged();
    component->StopAllRoutines();
    component->OnDestroyRequested();
    component->Revoke();
    mComponentDestroyQueue.push_back(component);
}

void Scene::CollectForDestroy(GameObject* object)
{
    // OnDisable then OnDestroy for every component that got that far, children after parents.
    for (size_t i = 0; i < object->mComponents.size(); ++i) {
        Component* c = object->mComponents[i].get();
        if (c->mEnabledNotified) {
            // Flags are cleared before their hooks, so neither hook can run twice for one
            // component.
            c->mEnabledNotified = false;
            c->OnDisable();
        }
        if (c->mAwoken) {
            c->mAwoken = false;
            c->OnDestroy();
        }
    }
    for (size_t i = 0; i < object->mChildren.size(); ++i)
        CollectForDestroy(object->mChildren[i]);
}

void Scene::FreeObject(GameObject* object)
{
    GameObject::StructureChanged();
    for (GameObject* child : object->mChildren) {
        // Unlinked before the recursive call, so the child holds no pointer to a parent about to
        // go. The child list itself is left alone until the loop ends.
        child->mParent = nullptr;
        child->TransformsChanged();
        FreeObject(child);
    }
    object->mChildren.clear();
    for (auto& c : object->mComponents) {
        // mPendingStarts holds raw pointers, so the component has to leave it before its memory
        // goes.
        if (c->mPendingStart)
            std::erase(mPendingStarts, c.get());
        Unregister(c.get());
    }
    object->mComponents.clear();
    auto it = std::find_if(mOwned.begin(), mOwned.end(), [object](const auto& p) { return p.get() == object; });
    if (it != mOwned.end()) {
        // Order in mOwned does not matter, so the last entry fills the gap. The pop frees the
        // object, and the pointer must not be used after it.
        std::iter_swap(it, mOwned.end() - 1);
        mOwned.pop_back();
        --mObjectCount;
    }
}

void Scene::FlushDestroys()
{
    // OnDisable and OnDestroy may destroy more, which goes to the emptied queues and is handled in
    // another round.
    while (!mDestroyQueue.empty() || !mComponentDestroyQueue.empty()) {
        std::vector<Component*> components;
        components.swap(mComponentDestroyQueue);
        // Single components go before objects, because their owner may be queued as well and must
        // still exist when it is unlinked from here.
        for (Component* c : components) {
            if (c->mEnabledNotified) {
                c->mEnabledNotified = false;
                c->OnDisable();
            }
            if (c->mAwoken) {
                c->mAwoken = false;
                c->OnDestroy();
            }
            GameObject* owner = c->mGameObject;
            if (c->mPendingStart)
                std::erase(mPendingStarts, c);
            Unregister(c);
            auto& list = owner->mComponents;
            auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
            if (it != list.end())
                list.erase(it);
            GameObject::StructureChanged();
        }

        std::vector<GameObject*> objects;
        objects.swap(mDestroyQueue);
        // Skip objects whose ancestor is also queued: freeing the ancestor frees them.
        std::vector<GameObject*> tops;
        for (GameObject* o : objects) {
            bool covered = false;
            // If a child was destroyed first and its parent afterwards, both are queued; just the
            // parent becomes a top, so the child is not freed twice.
            for (GameObject* p = o->mParent; p; p = p->mParent)
                if (std::find(objects.begin(), objects.end(), p) != objects.end())
                    covered = true;
            if (!covered && std::find(tops.begin(), tops.end(), o) == tops.end())
                tops.push_back(o);
        }
        // Hooks run for all tops before any of them is freed, so an OnDestroy can still touch
        // another object dying in the same round.
        for (GameObject* o : tops)
            CollectForDestroy(o);
        for (GameObject* o : tops) {
            // FreeObject does not unlink the top it is given, so the pointer is taken out of the
            // parent or the root list here.
            if (o->mParent) {
                auto& siblings = o->mParent->mChildren;
                siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
                o->mParent = nullptr;
                o->TransformsChanged();
            } else {
                mRoots.erase(std::remove(mRoots.begin(), mRoots.end(), o), mRoots.end());
            }
            FreeObject(o);
        }
    }
    // Compacting waits until nulls are over a quarter of the list: 100 nulls among 300 entries
    // trigger it, 100 among 500 do not. Erasing keeps the serial order.
    if (mNullComponents > 64 && mNullComponents * 4 > mComponents.size()) {
        std::erase_if(mComponents, [](const Registered& r) { return r.component == nullptr; });
        mNullComponents = 0;
    }
}

} // namespace bb
