/*
 * Implements a tree of nodes, each with a local position, rotation and scale, and derives world
 * values by walking up the parents. World matrices are cached and checked on reading against the
 * change stamps of the node and its ancestors, so code that writes a local value must call
 * TransformsChanged afterwards. Active state runs the other way, from a node down to its
 * components and children. Rectangles add only size and anchors: the place itself stays in the
 * local position, and anchored positions are worked out from it. Creation, destruction and
 * component activation are handed to the scene.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>

namespace bb {

// The right-hand matrix acts first, so parent * child takes a child's point to the parent's space.
// With a parent of scale 2 at x 10 and a child at x 3, tx is 2 * 3 + 10 = 16. Depth is only added,
// never scaled.
Affine2D Affine2D::operator*(const Affine2D& o) const
{
    Affine2D r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    r.z = z + o.z;
    return r;
}

Affine2D Affine2D::Inverse() const
{
    const float det = a * d - b * c;
    Affine2D r;
    // The determinant is about the product of the two scales, so a uniform scale of 0.0000005
    // (2.5e-13) already counts as zero.
    if (std::fabs(det) < 1e-12f) {
        // A node scaled to zero has no inverse; map everything onto its origin.
        r.a = r.b = r.c = r.d = 0;
        r.tx = -tx;
        r.ty = -ty;
        r.z = -z;
        return r;
    }
    const float inv = 1.0f / det;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // Uses the inverted r.a to r.d, so it must come after them. For scale 2 at x 10, r.a is 0.5
    // and tx is -5, which takes 16 back to 0.5 * 16 - 5 = 3.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    r.z = -z;
    return r;
}

GameObject::GameObject(Scene& scene, std::string name) : mScene(&scene), mName(std::move(name))
{
    TransformsChanged(); // a stamp of its own from the start: no cache is good for a new node
}

GameObject::~GameObject() = default;

// With a parent, the node joins the parent's scene. Without one it goes to the current engine's
// scene, so an engine must be running.
GameObject* GameObject::Create(std::string name, GameObject* parent)
{
    Scene& scene = parent ? parent->GetScene() : Engine::Current().GetScene();
    return scene.CreateObject(std::move(name), parent);
}

void GameObject::Destroy(GameObject* object)
{
    if (object)
        object->GetScene().Destroy(object);
}

// Does nothing for null or for a component that was never attached to a node, since the scene is
// reached through the node.
void GameObject::Destroy(Component* component)
{
    if (component && component->GetGameObject())
        component->GetGameObject()->GetScene().Destroy(component);
}

std::string GameObject::GetPath() const
{
    std::string path = mName;
    for (const GameObject* p = mParent; p; p = p->mParent)
        path = p->mName + "/" + path;
    return path;
}

void GameObject::SetActive(bool active)
{
    if (mActiveSelf == active)
        return;
    mActiveSelf = active;
    // A root has no parent to switch it off, so it counts as having an active one.
    UpdateActiveInHierarchy(mParent ? mParent->mActiveInHierarchy : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive)
{
    if (!IsAlive())
        return;
    const bool nowActive = parentActive && mActiveSelf;
    // Also ends the walk for the whole branch: the children depend on this state, which did not
    // change. A node switched off by itself thus stays off, with no hooks run, when its parent is
    // switched on.
    if (nowActive == mActiveInHierarchy)
        return;
    // Set before the hooks run, so that a hook which asks for the state, attaches a component or
    // calls SetActive works from the new one.
    mActiveInHierarchy = nowActive;
    // Index loops: hooks may add components or children while we walk.
    for (size_t i = 0; i < mComponents.size(); ++i) {
        Component* c = mComponents[i].get();
        if (!c->IsAlive())
            continue;
        if (nowActive)
            mScene->ActivateComponent(c);
        else
            mScene->DeactivateComponent(c);
        if (mActiveInHierarchy != nowActive)
            return; // a hook flipped us back; that call finished the job
    }
    // The flag is read again for each child rather than taken from nowActive: if a child's hook
    // flips this node, the remaining children get the current state.
    for (size_t i = 0; i < mChildren.size(); ++i)
        mChildren[i]->UpdateActiveInHierarchy(mActiveInHierarchy);
}

// Moves the node to the end of the new parent's children, or of the scene's roots for null. Giving
// the present parent changes nothing, not even the order.
void GameObject::SetParent(GameObject* parent, KeepWorld keep)
{
    if (parent == mParent)
        return;
    // A loop in the tree would make every walk up the parents endless. The node itself is tested
    // separately because IsDescendantOf does not count it.
    if (parent && (parent == this || parent->IsDescendantOf(this))) {
        Log::Error("GameObject: cannot parent '{}' under its own descendant '{}'", GetPath(), parent->GetPath());
        return;
    }
    // These go through the old parent, so they must be read before the links change.
    const Affine2D world = GetWorldMatrix();
    const float worldRotation = GetWorldRotation();
    const Vector2 lossy = GetLossyScale();
    if (mParent) {
        auto& siblings = mParent->mChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else {
        mScene->OnRootsChanged(this, false);
    }
    mParent = parent;
    TransformsChanged();
    StructureChanged();
    if (parent) {
        parent->mChildren.push_back(this);
        // The flag is dropped as soon as the node gets a parent, and becoming a root again does
        // not restore it.
        mPersistent = false;
    } else {
        mScene->OnRootsChanged(this, true);
    }
    // Without KeepWorld the local values stay and the node moves along with its new parent. With
    // it they are solved from the saved world values: world x 16 under a parent of scale 2 at x 10
    // becomes local x 3, and a world scale of 4 becomes 2.
    if (keep == KeepWorld::Yes) {
        const Affine2D parentWorld = parent ? parent->GetWorldMatrix() : Affine2D{};
        const Vector2 local = parentWorld.Inverse().Apply({world.tx, world.ty});
        mLocalPosition = {local.x, local.y, world.z - parentWorld.z};
        const float parentRotation = parent ? parent->GetWorldRotation() : 0.0f;
        mLocalRotation = worldRotation - parentRotation;
        const Vector2 parentScale = parent ? parent->GetLossyScale() : Vector2{1, 1};
        // A parent scaled to zero cannot be divided out, so the world scale is taken over as the
        // local one.
        mLocalScale.x = parentScale.x != 0 ? lossy.x / parentScale.x : lossy.x;
        mLocalScale.y = parentScale.y != 0 ? lossy.y / parentScale.y : lossy.y;
        TransformsChanged();
    }
    // Comes last because it can run hooks, which should find the node fully linked and placed.
    UpdateActiveInHierarchy(parent ? parent->mActiveInHierarchy : true);
}

GameObject* GameObject::GetChild(int index) const
{
    if (index < 0 || index >= static_cast<int>(mChildren.size()))
        return nullptr;
    return mChildren[static_cast<size_t>(index)];
}

int GameObject::GetSiblingIndex() const
{
    const auto& list = mParent ? mParent->mChildren : mScene->GetRoots();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The index counts places after the node has been taken out: in A, B, C, moving A to 1 gives B, A,
// C. Values outside the list are clamped to its ends.
void GameObject::SetSiblingIndex(int index)
{
    if (!mParent) {
        mScene->OnRootsChanged(this, false);
        mScene->OnRootsChanged(this, true); // roots: to the end
        return;
    }
    auto& list = mParent->mChildren;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    StructureChanged();
}

// Far beyond a real child count; the clamp turns it into the last place.
void GameObject::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool GameObject::IsDescendantOf(const GameObject* ancestor) const
{
    for (const GameObject* p = mParent; p; p = p->mParent)
        if (p == ancestor)
            return true;
    return false;
}

// Walks one step at a time and returns null when a step fails, including ".." at a root. Empty
// steps and "." are skipped, so "Board//Image" equals "Board/Image" and an empty path gives the
// node itself. Among children of the same name only the first live one is entered; there is no
// going back to try the next.
GameObject* GameObject::Find(std::string_view path) const
{
    const GameObject* node = this;
    while (!path.empty() && node) {
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            node = node->mParent;
            continue;
        }
        const GameObject* next = nullptr;
        for (const GameObject* child : node->mChildren)
            if (child->IsAlive() && child->mName == step) {
                next = child;
                break;
            }
        node = next;
    }
    return const_cast<GameObject*>(node);
}

// Searches depth first, without the node itself. A match deep under the first child is therefore
// found before a direct second child of that name, and branches under a dead node are passed over.
GameObject* GameObject::FindDeep(std::string_view name) const
{
    for (GameObject* child : mChildren) {
        if (!child->IsAlive())
            continue;
        if (child->mName == name)
            return child;
        if (GameObject* found = child->FindDeep(name))
            return found;
    }
    return nullptr;
}

GameObject* GameObject::GetRoot()
{
    GameObject* o = this;
    while (o->mParent)
        o = o->mParent;
    return o;
}

Affine2D GameObject::GetLocalMatrix() const
{
    // Most nodes are not rotated; skipping the trigonometry there is exact and saves the bulk of
    // the cost of world positions, which every frame asks for many times.
    const float rad = mLocalRotation * math::kDeg2Rad;
    const float cs = mLocalRotation == 0.0f ? 1.0f : std::cos(rad);
    const float sn = mLocalRotation == 0.0f ? 0.0f : std::sin(rad);
    Vector3 p = mLocalPosition;
    // Scale acts first, then rotation, then the move. At 90 degrees with scale (2, 1) the matrix
    // has a = 0, b = 2, c = -1 and d = 0, so the point (1, 0) lands at (0, 2) plus the position.
    Affine2D m;
    m.a = cs * mLocalScale.x;
    m.b = sn * mLocalScale.x;
    m.c = -sn * mLocalScale.y;
    m.d = cs * mLocalScale.y;
    m.tx = p.x;
    m.ty = p.y;
    m.z = p.z;
    return m;
}

Affine2D GameObject::GetWorldMatrix() const
{
    if (HasCachedWorldMatrix())
        return mWorldCache;
    mWorldCache = ComputeWorldMatrix();
    mWorldCacheEpoch = sTransformEpoch;
    return mWorldCache;
}

// The cache is good while neither the node nor an ancestor has a stamp later than the epoch it was
// filled in; epoch 0 means never filled. If it was filled at 7 and the grandparent then gets stamp
// 8, 8 <= 7 fails and the matrix is rebuilt. A change thus need not visit the descendants.
bool GameObject::HasCachedWorldMatrix() const
{
    bool valid = mWorldCacheEpoch != 0 && mTransformStamp <= mWorldCacheEpoch;
    for (const GameObject* p = mParent; valid && p; p = p->mParent)
        valid = p->mTransformStamp <= mWorldCacheEpoch;
    return valid;
}

Affine2D GameObject::ComputeWorldMatrix() const
{
    Affine2D m = GetLocalMatrix();
    // Each parent is multiplied in from the left, nearest first, because its matrix acts after
    // those below it.
    for (const GameObject* p = mParent; p; p = p->mParent)
        m = p->GetLocalMatrix() * m;
    return m;
}

Vector3 GameObject::GetWorldPosition() const
{
    if (!mParent)
        return mLocalPosition;
    if (mLocalPosition.x == 0.0f && mLocalPosition.y == 0.0f) {
        // A node at its parent's origin (a ball's trail, say) is where the parent's matrix puts
        // (0, 0): its translation. That part of the product up the parents takes only the
        // translations and the ancestors' own matrices, the same operations in the same order,
        // so it is worked out alone when the parent has no cached matrix (a moving parent). An
        // ancestor that is not rotated (the canvas, the field, the balls' anchor) scales and moves
        // its children; the full step would give the same, give or take the sign of a zero.
        const GameObject* parent = mParent;
        if (!parent->HasCachedWorldMatrix()) {
            // The point carried upwards is the parent's own position: for a parent at x 3 under an
            // unrotated node of scale 2 at x 10, t.x becomes 2 * 3 + 10 = 16.
            Vector2 t{parent->mLocalPosition.x, parent->mLocalPosition.y};
            float z = parent->mLocalPosition.z;
            for (const GameObject* p = parent->mParent; p; p = p->mParent) {
                if (p->mLocalRotation == 0.0f) {
                    t = {p->mLocalScale.x * t.x + p->mLocalPosition.x, p->mLocalScale.y * t.y + p->mLocalPosition.y};
                    z = p->mLocalPosition.z + z;
                    continue;
                }
                const Affine2D m = p->GetLocalMatrix();
                t = m.Apply(t);
                z = m.z + z;
            }
            return {t.x, t.y, z + mLocalPosition.z};
        }
    }
    // This fills the parent's cache, so its other children can use the matrix without rebuilding
    // it.
    const Affine2D parent = mParent->GetWorldMatrix();
    const Vector2 p = parent.Apply(mLocalPosition.XY());
    return {p.x, p.y, parent.z + mLocalPosition.z};
}

void GameObject::SetWorldPosition(Vector3 p)
{
    if (!mParent) {
        mLocalPosition = p;
        TransformsChanged();
        return;
    }
    const Affine2D parent = mParent->GetWorldMatrix();
    // Only the parent's matrix is undone, since the node's own rotation and scale do not affect
    // where its origin lies. Depth is a plain difference.
    const Vector2 local = parent.Inverse().Apply(p.XY());
    mLocalPosition = {local.x, local.y, p.z - parent.z};
    TransformsChanged();
}

// The sum is not wrapped: 270 under 180 gives 450.
float GameObject::GetWorldRotation() const
{
    float r = mLocalRotation;
    for (const GameObject* p = mParent; p; p = p->mParent)
        r += p->mLocalRotation;
    return r;
}

void GameObject::SetWorldRotation(float degrees)
{
    mLocalRotation = degrees - (mParent ? mParent->GetWorldRotation() : 0.0f);
    TransformsChanged();
}

// Multiplies the scales axis by axis and ignores rotation, so under a rotated ancestor with uneven
// scale it is an approximation of the true shape.
Vector2 GameObject::GetLossyScale() const
{
    Vector2 s{mLocalScale.x, mLocalScale.y};
    for (const GameObject* p = mParent; p; p = p->mParent) {
        s.x *= p->mLocalScale.x;
        s.y *= p->mLocalScale.y;
    }
    return s;
}

// Creates the data on first use, which turns a plain node into one with a rectangle. GetLocalRect
// only reads and gives an empty rectangle for plain nodes.
RectData& GameObject::GetRectData()
{
    if (!mRect)
        mRect = std::make_unique<RectData>();
    return *mRect;
}

Rect GameObject::GetLocalRect() const
{
    if (!mRect)
        return {};
    Vector2 size = mRect->sizeDelta;
    // Anchors that differ stretch the node with its parent, and sizeDelta is added on top. In a
    // parent 400 wide, anchors 0 to 1 with a sizeDelta of -20 give 380, and a pivot of 0.5 puts
    // the left edge at -190, since the pivot is the local origin.
    if (mParent && mRect->anchorMin != mRect->anchorMax) {
        const Vector2 parentSize = mParent->GetLocalRect().Size();
        size.x += parentSize.x * (mRect->anchorMax.x - mRect->anchorMin.x);
        size.y += parentSize.y * (mRect->anchorMax.y - mRect->anchorMin.y);
    }
    return {-mRect->pivot.x * size.x, -mRect->pivot.y * size.y, size.x, size.y};
}

Vector2 GameObject::AnchorReference() const
{
    if (!mParent || !mRect)
        return {};
    // The pivot's place inside the anchor rectangle, in the parent's local space.
    const Rect parentRect = mParent->GetLocalRect();
    const RectData& r = *mRect;
    // For a parent rectangle from -200 with width 400, anchors 0.25 to 0.75 and pivot 0, x is -200
    // + 400 * 0.25 = -100.
    return {parentRect.x + parentRect.width * (r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x),
            parentRect.y + parentRect.height * (r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y)};
}

// Gives this node a new rectangle and keeps the anchored positions of all its descendants. They
// must be read before the change, as they depend on the parents' sizes: a child 10 inside the
// right edge of a centred parent 400 wide is at 190, and must move to 290 when the width becomes
// 600.
void GameObject::ResizeRect(const RectData& rect)
{
    // Descendants in pre-order, parents before children, so that each one is re-placed inside
    // a parent whose own place and size are already final.
    std::vector<std::pair<GameObject*, Vector2>> placed;
    // Pushed in reverse so that the first child is popped first. Nodes without a rectangle are not
    // placed again, but their children are still visited.
    std::vector<GameObject*> stack(mChildren.rbegin(), mChildren.rend());
    while (!stack.empty()) {
        GameObject* node = stack.back();
        stack.pop_back();
        if (node->mRect)
            placed.emplace_back(node, node->GetAnchoredPosition());
        stack.insert(stack.end(), node->mChildren.rbegin(), node->mChildren.rend());
    }
    GetRectData() = rect;
    for (auto& [node, anchored] : placed)
        node->SetAnchoredPosition(anchored);
}

Vector2 GameObject::GetAnchoredPosition() const { return mLocalPosition.XY() - AnchorReference(); }

void GameObject::SetAnchoredPosition(Vector2 p)
{
    // The data must exist first: without it AnchorReference returns zero and the anchors would be
    // ignored.
    GetRectData();
    const Vector2 ref = AnchorReference();
    mLocalPosition.x = ref.x + p.x;
    mLocalPosition.y = ref.y + p.y;
    TransformsChanged();
}

// Takes ownership. The back pointer and the list entry are set before the scene hears of the
// component, so code run on activation can reach its node and the components beside it. On an
// inactive node activation waits for UpdateActiveInHierarchy.
Component* GameObject::AttachComponent(std::unique_ptr<Component> component)
{
    Component* raw = component.get();
    raw->mGameObject = this;
    mComponents.push_back(std::move(component));
    StructureChanged();
    mScene->RegisterComponent(raw);
    if (mActiveInHierarchy)
        mScene->ActivateComponent(raw);
    return raw;
}

Component* GameObject::GetComponentByClassName(std::string_view className) const
{
    // The first live match in order of attachment wins; components already marked dead but still
    // listed are skipped.
    for (const auto& c : mComponents)
        if (c->IsAlive() && className == c->GetClassName())
            return c.get();
    return nullptr;
}

} // namespace bb
