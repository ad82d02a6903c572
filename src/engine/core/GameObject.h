#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace bb {

class Scene;

// Layout rectangle of a UI node, as anchors in the parent's rectangle plus offsets. The node's
// pivot sits at `anchoredPosition` from the anchor reference point; its size is the parent's size
// times (anchorMax - anchorMin) plus `sizeDelta`. Units are UI units (100 per world unit).
struct RectData {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};
};

// 2D affine transform (rotation, scale, translation) plus a depth.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    float z = 0;
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2D operator*(const Affine2D& o) const;
    Affine2D Inverse() const;
};

// A node of the scene tree. Owned by the scene; game code holds Ref<GameObject>. Every node has
// a transform (local position, scale and rotation about z, in its parent's space); UI nodes also
// carry a RectData. Children are ordered: later children draw on top and receive input first.
class GameObject final : public Object {
public:
    ~GameObject() override;

    // A new object under `parent` (or at the root of the current scene).
    static GameObject* Create(std::string name, GameObject* parent = nullptr);
    // Queues destruction of an object with its children and components (see Scene::Destroy).
    static void Destroy(GameObject* object);
    static void Destroy(Component* component);

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    std::string GetPath() const; // "Root/Child/Node"

    bool ActiveSelf() const { return mActiveSelf; }
    bool ActiveInHierarchy() const { return mActiveInHierarchy; }
    void SetActive(bool active);

    int GetLayer() const { return mLayer; }
    void SetLayer(int layer) { mLayer = layer; }

    // Hierarchy.
    GameObject* GetParent() const { return mParent; }
    enum class KeepWorld : bool { No, Yes };
    void SetParent(GameObject* parent, KeepWorld keep = KeepWorld::Yes);
    const std::vector<GameObject*>& GetChildren() const { return mChildren; }
    int GetChildCount() const { return static_cast<int>(mChildren.size()); }
    GameObject* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsDescendantOf(const GameObject* ancestor) const;
    // The descendant at a '/'-separated path of child names ("" or "." is this object, ".." the
    // parent); null when a step is missing.
    GameObject* Find(std::string_view path) const;
    // The first descendant (depth first, child order) with this name, including inactive ones.
    GameObject* FindDeep(std::string_view name) const;
    GameObject* GetRoot();

    // Transform.
    Vector3 GetLocalPosition() const { return mLocalPosition; }
    void SetLocalPosition(Vector3 p) { mLocalPosition = p, TransformsChanged(); }
    Vector3 GetLocalScale() const { return mLocalScale; }
    void SetLocalScale(Vector3 s) { mLocalScale = s, TransformsChanged(); }
    float GetLocalRotation() const { return mLocalRotation; } // degrees about z
    void SetLocalRotation(float degrees) { mLocalRotation = degrees, TransformsChanged(); }
    // Every change of this node's local position, rotation, scale or parent calls this: it ends
    // the cached world matrices of the node and of everything under it.
    void TransformsChanged() { mTransformStamp = ++sTransformEpoch; }
    // When this node's own transform or parent last changed; later changes carry larger stamps.
    uint64_t GetTransformStamp() const { return mTransformStamp; }
    // Asks for the memory of the fields every pass reads (see the block at mActiveSelf): a pass
    // over a thousand scattered objects calls it a few entries ahead of the one it works on.
    void PrefetchHot() const { __builtin_prefetch(&mActiveSelf); }
    // Moves on whenever the tree or its components change (an object made, reparented,
    // reordered or destroyed, a component added or destroyed): a list of components gathered
    // from the tree stays true while it does not move.
    static uint64_t StructureEpoch() { return sStructureEpoch; }
    static void StructureChanged() { ++sStructureEpoch; }
    Affine2D GetLocalMatrix() const;
    Affine2D GetWorldMatrix() const;
    Vector3 GetWorldPosition() const;
    void SetWorldPosition(Vector3 p);
    float GetWorldRotation() const;
    void SetWorldRotation(float degrees);
    Vector2 GetLossyScale() const;
    Vector2 TransformPoint(Vector2 local) const { return GetWorldMatrix().Apply(local); }
    Vector2 InverseTransformPoint(Vector2 world) const { return GetWorldMatrix().Inverse().Apply(world); }

    // UI rectangle. Any node can be given one; nodes without one count as a zero-size rect.
    bool HasRect() const { return mRect != nullptr; }
    RectData& GetRectData(); // creates one when missing
    const RectData* FindRectData() const { return mRect.get(); }
    Vector2 GetAnchoredPosition() const;
    void SetAnchoredPosition(Vector2 p);
    Vector2 GetSizeDelta() const { return mRect ? mRect->sizeDelta : Vector2{}; }
    void SetSizeDelta(Vector2 size) { GetRectData().sizeDelta = size; }
    // Makes the rect this size whatever its anchors stretch it by (the size delta takes the rest).
    void SetRectSize(Vector2 size) { GetRectData().sizeDelta = GetSizeDelta() + size - GetRectSize(); }
    // Changes this node's rect while every descendant keeps its anchored position, so nodes
    // pinned to an edge follow the edge (a screen's top bar stays at the top when the screen is
    // sized after its children were placed).
    void ResizeRect(const RectData& rect);
    // The node's rectangle in its own local space (pivot at the origin).
    Rect GetLocalRect() const;
    Vector2 GetRectSize() const { return GetLocalRect().Size(); }

    // Components.
    template<typename T, typename... Args>
    T* AddComponent(Args&&... args)
    {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        AttachComponent(std::move(component));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component) { return AttachComponent(std::move(component)); }

    template<typename T>
    T* GetComponent() const
    {
        for (const auto& c : mComponents)
            if (c->IsAlive())
                if (auto* t = dynamic_cast<T*>(c.get()))
                    return t;
        return nullptr;
    }
    template<typename T>
    std::vector<T*> GetComponents() const
    {
        std::vector<T*> out;
        for (const auto& c : mComponents)
            if (c->IsAlive())
                if (auto* t = dynamic_cast<T*>(c.get()))
                    out.push_back(t);
        return out;
    }
    enum class Inactive : bool { Skip, Include };
    template<typename T>
    T* GetComponentInChildren(Inactive inactive = Inactive::Skip) const
    {
        if (inactive == Inactive::Skip && !mActiveInHierarchy)
            return nullptr;
        if (T* t = GetComponent<T>())
            return t;
        for (GameObject* child : mChildren)
            if (T* t = child->GetComponentInChildren<T>(inactive))
                return t;
        return nullptr;
    }
    template<typename T>
    std::vector<T*> GetComponentsInChildren(Inactive inactive = Inactive::Skip) const
    {
        std::vector<T*> out;
        CollectInChildren<T>(out, inactive);
        return out;
    }
    template<typename T>
    T* GetComponentInParent() const
    {
        for (const GameObject* o = this; o; o = o->mParent)
            if (T* t = o->GetComponent<T>())
                return t;
        return nullptr;
    }
    Component* GetComponentByClassName(std::string_view className) const;
    const std::vector<std::unique_ptr<Component>>& GetAllComponents() const { return mComponents; }

    Scene& GetScene() const { return *mScene; }

    // The template entry this object was built from, if any (used to clone it).
    const std::shared_ptr<const nlohmann::json>& GetSource() const { return mSource; }
    void SetSource(std::shared_ptr<const nlohmann::json> source) { mSource = std::move(source); }

private:
    friend class Scene;
    GameObject(Scene& scene, std::string name);

    Component* AttachComponent(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy(bool parentActive);
    Vector2 AnchorReference() const; // where anchoredPosition is measured from, in parent space
    Affine2D ComputeWorldMatrix() const; // the walk up the parents, multiplying
    // Whether mWorldCache still holds; a node that moved itself (a ball in flight) says no at
    // once, without the walk.
    bool HasCachedWorldMatrix() const;
    template<typename T>
    void CollectInChildren(std::vector<T*>& out, Inactive inactive) const
    {
        if (inactive == Inactive::Skip && !mActiveInHierarchy)
            return;
        for (const auto& c : mComponents)
            if (c->IsAlive())
                if (auto* t = dynamic_cast<T*>(c.get()))
                    out.push_back(t);
        for (GameObject* child : mChildren)
            child->CollectInChildren<T>(out, inactive);
    }

    Scene* mScene;
    std::string mName;
    // What the per-frame passes read of every object (the physics sync, the trails, the component
    // passes): activity, layer, parent, local transform and its stamps, together in one cache
    // line (the object is aligned to one, and this block starts it) that PrefetchHot asks for.
    alignas(64) bool mActiveSelf = true;
    bool mActiveInHierarchy = false;
    bool mPersistent = false; // survives scene loads (roots only)
    int mLayer = 0;
    GameObject* mParent = nullptr;
    Vector3 mLocalPosition;
    Vector3 mLocalScale{1, 1, 1};
    float mLocalRotation = 0;
    uint64_t mTransformStamp = 0;
    // The world matrix as last worked out, good while neither this node nor any node above it
    // has changed its local transform or parent since: every change takes a new number from the
    // epoch (mTransformStamp), and the cache holds while no stamp up the chain is newer than it.
    // A frame reads far more world positions than it moves nodes (path points, anchors, the
    // balls' common parent), and checking the stamps is a walk without arithmetic. A hit
    // returns the very matrix the walk with the multiplications would give.
    mutable uint64_t mWorldCacheEpoch = 0; // 0: none
    mutable Affine2D mWorldCache;
    int mSceneId = 0;
    std::vector<GameObject*> mChildren;
    static inline uint64_t sTransformEpoch = 1;
    static inline uint64_t sStructureEpoch = 1;
    std::unique_ptr<RectData> mRect;
    std::shared_ptr<const nlohmann::json> mSource;
    std::vector<std::unique_ptr<Component>> mComponents;
};

template<typename T>
T* Component::GetComponent() const
{
    return mGameObject ? mGameObject->GetComponent<T>() : nullptr;
}

} // namespace bb
