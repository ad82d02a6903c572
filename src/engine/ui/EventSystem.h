#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

#include <memory>
#include <string>
#include <vector>

namespace bb {

class Component;
class GameObject;
class Graphic;
class Input;

// Routes the pointer (first touch / left mouse button) to the canvas widgets once a frame, in
// FramePhase::Input (after LateUpdate, as UI input is handled after the game's own per-frame
// work):
//   - the target is the topmost raycast graphic under the pointer: last in draw order (canvases
//     by sorting layer, order and hierarchy; graphics in hierarchy order, later siblings on
//     top), among active, enabled graphics with raycastTarget, inside their rect masks and not
//     under a CanvasGroup that stops raycasts. A graphic that belongs to no control still blocks
//     what lies under it;
//   - down, up and click go to the nearest node (the hit node or an ancestor) with a handler;
//   - a drag starts once the pointer has moved more than kDragThreshold pixels from where it
//     went down (any movement when the drag handler turned the threshold off) and goes to the
//     nearest drag handler (a scroll view, or a controller that forwards to one); a press that
//     turned into a drag delivers no click.
// One exists per engine; widgets create it when they are enabled (Ensure), so scenes need no
// extra node. It ends with its engine.
class EventSystem {
public:
    static constexpr float kDragThreshold = 10.0f; // screen pixels

    // The current engine's event system, created and hooked into the frame loop on first use.
    static EventSystem& Ensure();
    // The current engine's event system, or null when none was made.
    static EventSystem* Find();

    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The graphic's node that a pointer at `screen` would hit now, or null.
    GameObject* RaycastTop(Vector2 screen) const;
    // All hits under `screen`, topmost first.
    std::vector<Graphic*> RaycastAll(Vector2 screen) const;

    // Whether the pointer is down on a control right now (the game's own touch handling can
    // leave such touches alone).
    bool IsPointerOverWidget() const { return static_cast<bool>(mPress.pressTarget) || mPointerOverWidget; }
    // Switch routing off (a scripted run or a modal host may want that); on by default.
    void SetEnabled(bool enabled) { mEnabled = enabled; }

    // The first active, enabled and interactable control (button or toggle) whose event has the
    // "Class.Operation" action bound to it, preferring one a press at its centre would reach, or
    // null.
    static GameObject* FindControlByAction(const std::string& actionName);
    // The screen point at the centre of a UI node's rectangle; false without a rectangle.
    static bool ScreenPointOf(const GameObject* node, Vector2& screen);
    // Whether a finger could press `control` now: it has a rectangle whose centre is on the
    // screen and a press there would reach it (nothing drawn over it). False for null.
    static bool CanTouch(const GameObject* control);
    // Queues a press and a release at the centre of `node` on `input`: the click then travels
    // the real event path over the next frames. False (logged) when the node has no rectangle.
    static bool QueueClick(Input& input, const GameObject* node);
    // Screen pixels <-> world units through the scene camera (or the default view without one).
    static Vector2 ScreenToWorld(Vector2 screen);
    static Vector2 WorldToScreen(Vector2 world);

private:
    EventSystem() = default;
    void Process();
    void OnPress(const Input& input);
    void OnRelease(const Input& input);
    void OnHeld(const Input& input);

    struct PressState {
        PointerEventData data;
        Ref<GameObject> pressTarget; // node that took the down event
        Ref<GameObject> clickTarget; // node that would take the click
        Ref<GameObject> dragTarget;  // node that would take the drag
        bool dragging = false;
        bool active = false;
    };
    PressState mPress;
    Vector2 mLastPosition;
    bool mEnabled = true;
    bool mPointerOverWidget = false;
    Engine::ServiceId mService = 0;
};

} // namespace bb
