#pragma once

#include "engine/core/GameObject.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bb {

class PhysicsWorld;

// The live world: owns every game object (and through them every component), runs the hook
// passes in the order the engine's frame loop calls them, and frees destroyed objects at the end
// of the frame. Objects belong to the scene that was loaded when they were made; persistent roots
// (DontDestroyOnLoad) outlive scene loads.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Revokes every handle to the object, its children and their components at once, ends their
    // routines and takes their bodies out of the physics world; OnDisable, OnDestroy and the
    // freeing of memory follow at the end of the frame. Destroying twice is harmless.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);

    const std::vector<GameObject*>& GetRoots() const { return mRoots; }
    // "Root/Child/Grandchild" from the scene roots; null when missing.
    GameObject* Find(std::string_view path) const;
    // The first object with this name anywhere (depth first from the roots, inactive included).
    GameObject* FindByName(std::string_view name) const;
    template<typename T>
    T* FindComponent(GameObject::Inactive inactive = GameObject::Inactive::Skip) const
    {
        for (GameObject* root : mRoots)
            if (T* t = root->GetComponentInChildren<T>(inactive))
                return t;
        return nullptr;
    }
    template<typename T>
    std::vector<T*> FindComponents(GameObject::Inactive inactive = GameObject::Inactive::Skip) const
    {
        std::vector<T*> out;
        for (GameObject* root : mRoots) {
            auto part = root->GetComponentsInChildren<T>(inactive);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    Component* FindComponentByClassName(std::string_view className) const;

    PhysicsWorld& GetPhysics() { return *mPhysics; }
    size_t GetObjectCount() const { return mObjectCount; }

    // Scene bookkeeping used by scene loading.
    int GetCurrentSceneId() const { return mCurrentSceneId; }
    int BeginNewScene();                 // objects made from now on belong to a new scene id
    void DestroySceneObjects(int sceneId); // every non-persistent root of that scene

    // Frame passes, called by the engine's frame loop.
    void RunPendingStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void FlushDestroys();
    void BroadcastApplicationPause(bool paused);
    void BroadcastApplicationQuit();

    // Engine-internal bookkeeping for objects and components.
    void OnRootsChanged(GameObject* object, bool isRoot);
    void RegisterComponent(Component* component);
    void QueueStart(Component* component);
    void ActivateComponent(Component* component);
    void DeactivateComponent(Component* component);

private:
    // A component in creation order; `component` is null once it has been freed (the serial
    // stays, so a list of them can be searched by serial).
    struct Registered {
        uint64_t serial;
        Component* component;
    };
    enum Pass { kPassFixedUpdate, kPassUpdate, kPassLateUpdate, kPassCount };

    template<typename Fn>
    void RunPass(Pass pass, Component::HookBits hook, Fn&& call);
    // Marks a freed component's entries (found by serial) in every list.
    void Unregister(Component* component);
    // Puts a component that has just started into the lists of the passes it may take.
    void EnterPasses(Component* component);
    void FreeObject(GameObject* object);
    void CollectForDestroy(GameObject* object);
    void RevokeTree(GameObject* object);

    std::vector<GameObject*> mRoots;
    std::vector<std::unique_ptr<GameObject>> mOwned; // every object, any depth
    std::vector<Registered> mComponents; // every component
    // Per pass, the started components that may still take it: a component joins the lists when
    // it starts (most never do: the widgets of screens not shown, the balls still in the pool),
    // and one that turns out not to override the hook (the base hook marks it) leaves the list at
    // the next pass, so a pass walks only those that do, in creation order, as a walk over every
    // component would.
    std::array<std::vector<Registered>, kPassCount> mPassLists;
    std::vector<Component*> mPendingStarts;
    std::vector<GameObject*> mDestroyQueue;
    std::vector<Component*> mComponentDestroyQueue;
    std::unique_ptr<PhysicsWorld> mPhysics;
    uint64_t mNextSerial = 1;
    size_t mObjectCount = 0;
    size_t mNullComponents = 0;
    int mCurrentSceneId = 1;
    bool mShuttingDown = false;
};

} // namespace bb
