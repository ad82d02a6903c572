/*
 * Turns raw mouse state into down, drag, up and click calls on UI components. Once a frame Process
 * compares the button with the press in progress and runs OnPress, OnHeld or OnRelease. These
 * share mPress, which OnPress fills with targets and event data and OnRelease clears. What the
 * pointer hits comes from a fresh walk of the scene tree that collects the graphics under the
 * point and sorts them front to back. The static helpers find controls by action, test their reach
 * with the same raycast, and queue synthetic clicks.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/CanvasGroup.h"
#include "engine/render/Graphic.h"
#include "engine/render/RectMask2D.h"
#include "engine/render/SortingLayer.h"
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <tuple>

namespace bb {

namespace {

// The live event system belongs to the engine's service list: the service keeps it alive and
// the engine's destructor ends it. Only one engine exists at a time.
std::weak_ptr<EventSystem>& Slot()
{
    // Weak, so this static does not outlive the engine as an owner: once the service is gone the
    // slot expires and Ensure makes a new system.
    static std::weak_ptr<EventSystem> slot;
    return slot;
}

// The nearest node from `from` upwards with an active component implementing I.
template<typename I>
GameObject* FindHandler(GameObject* from)
{
    // The search includes the hit node itself, so a press on a label inside a button resolves to
    // the button.
    for (GameObject* node = from; node; node = node->GetParent())
        for (const auto& c : node->GetAllComponents())
            if (c->IsAlive() && c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get()))
                return node;
    return nullptr;
}

// Calls `fn` on every active component of `node` implementing I. The list is taken first: a
// handler may add or destroy components (or the node).
template<typename I, typename Fn>
void Execute(const Ref<GameObject>& target, Fn&& fn)
{
    GameObject* node = target.Get();
    if (!node)
        return;
    std::vector<Ref<Component>> handlers;
    for (const auto& c : node->GetAllComponents())
        if (c->IsAlive() && dynamic_cast<I*>(c.get()))
            handlers.emplace_back(c.get());
    // Checked again before each call, because an earlier handler may have destroyed or disabled a
    // later one.
    for (const Ref<Component>& h : handlers) {
        Component* c = h.Get();
        if (c && c->IsActiveAndEnabled())
            fn(*dynamic_cast<I*>(c));
    }
}

// State inherited down the tree. Walk takes it by value, so what a canvas, group or mask changes
// reaches its own subtree but not its siblings.
struct RayWalk {
    int layer = SortingLayer::kDefault;
    int order = 0;
    int canvas = -1; // sequence of the sorting canvas, -1 outside any
    bool blocks = true;
    bool clipped = false;
    Vector2 clipMin, clipMax; // world-space clip of the rect masks above
};

// A hit with its draw-order key, compared field by field; the larger key lies in front. Order 5 on
// canvas 0 beats order 0 on canvas 3 within the same layer.
struct RayHit {
    int layer, order, canvas, index;
    Graphic* graphic;
    auto Key() const { return std::tie(layer, order, canvas, index); }
};

// The counters run on across all roots of one raycast, so a later root gets higher numbers and
// wins ties of layer and order.
struct RayCollector {
    Vector2 world;
    int canvasCount = 0;
    int graphicCount = 0;
    std::vector<RayHit> hits;

    void Walk(GameObject* node, RayWalk walk)
    {
        // Canvas, group and mask settings are gathered before the node's graphics are tested, so
        // the order of components on the node does not matter and a mask clips graphics on its own
        // node too.
        for (const auto& owned : node->GetAllComponents()) {
            Component* c = owned.get();
            if (!c->IsAlive())
                continue;
            if (auto* canvas = dynamic_cast<Canvas*>(c)) {
                if (!canvas->IsEnabled())
                    return; // a switched-off canvas shows nothing and catches nothing
                if (canvas->IsSortingRoot()) {
                    walk.layer = canvas->GetSortingLayer();
                    walk.order = canvas->sortingOrder;
                    walk.canvas = canvasCount++;
                }
            } else if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
                // Blocking is only ever switched off on the way down; a nested group with
                // blocksRaycasts set does not restore it.
                if (group->IsEnabled() && !group->blocksRaycasts)
                    walk.blocks = false;
            } else if (dynamic_cast<RectMask2D*>(c) && c->IsEnabled() && node->HasRect()) {
                const Rect r = node->GetLocalRect();
                const Affine2D m = node->GetWorldMatrix();
                const Vector2 a = m.Apply(r.Min()), b = m.Apply(r.Max());
                // Sorted per axis, since a negative scale swaps the corners.
                const Vector2 lo{std::min(a.x, b.x), std::min(a.y, b.y)}, hi{std::max(a.x, b.x), std::max(a.y, b.y)};
                if (!walk.clipped) {
                    walk.clipped = true;
                    walk.clipMin = lo;
                    walk.clipMax = hi;
                } else {
                    // Nested masks intersect: 0..10 and 5..20 leave 5..10. Disjoint masks leave a
                    // minimum above the maximum, which rejects every point.
                    walk.clipMin = {std::max(walk.clipMin.x, lo.x), std::max(walk.clipMin.y, lo.y)};
                    walk.clipMax = {std::min(walk.clipMax.x, hi.x), std::min(walk.clipMax.y, hi.y)};
                }
            }
        }
        for (const auto& owned : node->GetAllComponents()) {
            auto* graphic = dynamic_cast<Graphic*>(owned.get());
            if (!graphic || !graphic->IsAlive() || !graphic->IsEnabled())
                continue;
            int canvas = walk.canvas;
            if (canvas < 0)
                canvas = canvasCount++; // a graphic outside a canvas sorts as a canvas of its own
            // Numbered before the raycast tests, parent before children, so a child beats its
            // parent and a later sibling an earlier one.
            const int index = graphicCount++;
            if (!graphic->raycastTarget || !walk.blocks || !node->HasRect())
                continue;
            if (walk.clipped && (world.x < walk.clipMin.x || world.x > walk.clipMax.x || world.y < walk.clipMin.y ||
                                 world.y > walk.clipMax.y))
                continue;
            const Affine2D m = node->GetWorldMatrix();
            // A zero determinant also has no inverse, which the next test needs to bring the point
            // into local space.
            if (m.a * m.d - m.b * m.c == 0)
                continue; // scaled to nothing: invisible, catches nothing
            if (node->GetLocalRect().Contains(m.Inverse().Apply(world)))
                hits.push_back({walk.layer, walk.order, canvas, index, graphic});
        }
        // ActiveSelf is enough here: the root was checked with ActiveInHierarchy, and each node on
        // the way down with this test.
        for (GameObject* child : node->GetChildren())
            if (child->ActiveSelf())
                Walk(child, walk);
    }
};

} // namespace

EventSystem& EventSystem::Ensure()
{
    if (auto live = Slot().lock())
        return *live;
    Engine& engine = Engine::Current();
    std::shared_ptr<EventSystem> made(new EventSystem());
    // The lambda's copy of the pointer is the owning reference, which keeps the returned object
    // alive after this function ends.
    made->mService = engine.AddService(FramePhase::Input, [made] { made->Process(); });
    Slot() = made;
    return *made;
}

EventSystem* EventSystem::Find()
{
    auto live = Slot().lock();
    return live.get(); // the engine's service list holds the owning reference
}

EventSystem::~EventSystem() = default;

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 screen) const
{
    RayCollector collector;
    collector.world = ScreenToWorld(screen);
    if (Engine::Exists())
        for (GameObject* root : Engine::Current().GetScene().GetRoots())
            if (root->ActiveInHierarchy())
                collector.Walk(root, RayWalk{});
    std::stable_sort(collector.hits.begin(), collector.hits.end(),
                     [](const RayHit& a, const RayHit& b) { return a.Key() > b.Key(); });
    std::vector<Graphic*> out;
    out.reserve(collector.hits.size());
    for (const RayHit& h : collector.hits)
        out.push_back(h.graphic);
    return out;
}

GameObject* EventSystem::RaycastTop(Vector2 screen) const
{
    const auto hits = RaycastAll(screen);
    return hits.empty() ? nullptr : hits.front()->GetGameObject();
}

void EventSystem::Process()
{
    // A press in progress is dropped, so switching routing back on does not resume it.
    if (!mEnabled) {
        mPress = {};
        return;
    }
    const Input& input = Engine::Current().GetInput();
    if (input.MouseDown(0)) {
        OnPress(input);
    } else if (mPress.active) {
        // The release frame goes through OnHeld first, so movement in that last frame can still
        // start a drag and cancel the click.
        if (input.MouseHeld(0) || input.MouseUp(0))
            OnHeld(input);
        // A press and release within one frame runs just OnPress then; the next frame finds the
        // button no longer held and finishes the press here.
        if (input.MouseUp(0) || !input.MouseHeld(0))
            OnRelease(input);
    }
    // Stored after the handlers, so the delta in OnHeld is the movement since the previous frame,
    // beginning at the press position.
    mLastPosition = input.MousePosition();
}

void EventSystem::OnPress(const Input& input)
{
    mPress = {};
    mPress.active = true;
    PointerEventData& e = mPress.data;
    e.position = e.pressPosition = input.MousePosition();
    e.button = 0;
    GameObject* hit = RaycastTop(e.position);
    e.pressRaycast = e.currentRaycast = hit;
    mPointerOverWidget = hit != nullptr;
    // The press stays active with empty targets, so dragging onto a widget later delivers nothing
    // to it.
    if (!hit)
        return;
    // The three targets are looked up separately and before any handler runs: a button in a scroll
    // view can take the down and click while the scroll view takes the drag.
    mPress.pressTarget = FindHandler<IPointerDownHandler>(hit);
    mPress.clickTarget = FindHandler<IPointerClickHandler>(hit);
    mPress.dragTarget = FindHandler<IDragHandler>(hit);
    Execute<IPointerDownHandler>(mPress.pressTarget, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    // Runs before movement is examined, so a handler can clear useDragThreshold in the shared
    // event data in time for OnHeld.
    Execute<IInitializePotentialDragHandler>(mPress.dragTarget,
                                             [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
}

void EventSystem::OnHeld(const Input& input)
{
    PointerEventData& e = mPress.data;
    const Vector2 position = input.MousePosition();
    e.delta = position - mLastPosition;
    e.position = position;
    const bool moving = e.delta != Vector2{};
    // Distance is measured from the press position, so slow movement adds up. An offset of (6, 8)
    // is exactly 10 and does not start a drag; (6, 9) is about 10.8 and does.
    if (!mPress.dragging && mPress.dragTarget && moving &&
        (!e.useDragThreshold || (position - e.pressPosition).Length() > kDragThreshold)) {
        mPress.dragging = e.dragging = true;
        Execute<IBeginDragHandler>(mPress.dragTarget, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
        // The press became a drag: the pressed widget lets go and no click will follow.
        if (!(mPress.pressTarget == mPress.dragTarget)) {
            Execute<IPointerUpHandler>(mPress.pressTarget, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
            mPress.pressTarget.Reset();
        }
        mPress.clickTarget.Reset();
    }
    if (mPress.dragging && moving)
        Execute<IDragHandler>(mPress.dragTarget, [&](IDragHandler& h) { h.OnDrag(e); });
}

void EventSystem::OnRelease(const Input& input)
{
    PointerEventData& e = mPress.data;
    e.position = input.MousePosition();
    GameObject* hit = RaycastTop(e.position);
    e.currentRaycast = hit;
    Execute<IPointerUpHandler>(mPress.pressTarget, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    // Compares handler nodes, not graphics: pressing a button's label and releasing on its
    // background still clicks.
    if (!mPress.dragging && mPress.clickTarget && hit &&
        FindHandler<IPointerClickHandler>(hit) == mPress.clickTarget.Get())
        Execute<IPointerClickHandler>(mPress.clickTarget, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    if (mPress.dragging)
        Execute<IEndDragHandler>(mPress.dragTarget, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    // Cleared last, because e refers into mPress and the handlers above use it.
    mPress = {};
    mPointerOverWidget = false;
}

GameObject* EventSystem::FindControlByAction(const std::string& actionName)
{
    if (!Engine::Exists())
        return nullptr;
    // The first one a finger could touch (its centre on the screen and nothing drawn over it),
    // so a paged list's off-screen cards give way to the visible one; else simply the first.
    GameObject* first = nullptr;
    const EventSystem* events = Find();
    for (Selectable* s : Engine::Current().GetScene().FindComponents<Selectable>()) {
        if (!s->IsActiveAndEnabled() || !s->IsInteractable() || !s->HasAction(actionName))
            continue;
        GameObject* node = s->GetGameObject();
        if (!first)
            first = node;
        Vector2 at;
        // Without an event system there is no raycast to ask, so the search falls back to the
        // first match.
        if (!events || !ScreenPointOf(node, at))
            continue;
        if (at.x < 0 || at.y < 0 || at.x > static_cast<float>(Screen::kWidth) || at.y > static_cast<float>(Screen::kHeight))
            continue;
        const GameObject* top = events->RaycastTop(at);
        // A descendant on top counts as well, since a label or icon usually covers the centre of
        // its own control.
        if (top && (top == node || top->IsDescendantOf(node)))
            return node;
    }
    return first;
}

// Tests the centre point only, and gives false when no event system has been made.
bool EventSystem::CanTouch(const GameObject* control)
{
    Vector2 at;
    if (!control || !ScreenPointOf(control, at))
        return false;
    if (at.x < 0 || at.y < 0 || at.x > static_cast<float>(Screen::kWidth) || at.y > static_cast<float>(Screen::kHeight))
        return false;
    const EventSystem* events = Find();
    const GameObject* top = events ? events->RaycastTop(at) : nullptr;
    return top && (top == control || top->IsDescendantOf(control));
}

Vector2 EventSystem::ScreenToWorld(Vector2 screen)
{
    if (const Camera* camera = Camera::Main())
        return camera->ScreenToWorldPoint({screen.x, screen.y, 0}).XY();
    // Without a camera: the default view, 12.8 world units high, centred on the origin.
    const float k = 12.8f / static_cast<float>(Screen::kHeight);
    // The screen centre maps to the origin, and y = kHeight to 6.4 units. WorldToScreen inverts
    // this and must keep the same scale.
    return {(screen.x - Screen::kWidth * 0.5f) * k, (screen.y - Screen::kHeight * 0.5f) * k};
}

Vector2 EventSystem::WorldToScreen(Vector2 world)
{
    if (const Camera* camera = Camera::Main())
        return camera->WorldToScreenPoint({world.x, world.y, 0}).XY();
    const float k = 12.8f / static_cast<float>(Screen::kHeight);
    return {world.x / k + Screen::kWidth * 0.5f, world.y / k + Screen::kHeight * 0.5f};
}

// Uses the rectangle's centre, not the node's origin, so an off-centre pivot does not shift the
// point. On failure `screen` is left untouched.
bool EventSystem::ScreenPointOf(const GameObject* node, Vector2& screen)
{
    if (!node || !node->HasRect())
        return false;
    screen = WorldToScreen(node->TransformPoint(node->GetLocalRect().Center()));
    return true;
}

// True means the input was queued, not that the node got the click: whatever is topmost at that
// point when Process runs receives it.
bool EventSystem::QueueClick(Input& input, const GameObject* node)
{
    Vector2 p;
    if (!ScreenPointOf(node, p)) {
        Log::Warn("EventSystem: cannot click '{}': it has no UI rectangle", node ? node->GetPath() : "(none)");
        return false;
    }
    input.QueuePointerMove(p);
    input.QueuePointerButton(0, true, p);
    input.QueuePointerButton(0, false, p);
    return true;
}

} // namespace bb
