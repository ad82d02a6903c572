#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace bb {

class GameObject;

// What the event system tells a widget about one pointer (the first touch or the left mouse
// button). Positions are screen pixels of the 720 x 1280 game view, origin bottom left.
struct PointerEventData {
    Vector2 position;      // where the pointer is now
    Vector2 delta;         // movement since the previous frame
    Vector2 pressPosition; // where it went down
    int button = 0;        // 0 left / touch, 1 right, 2 middle
    // The graphic's node that the pointer went down on, and the one under it now.
    Ref<GameObject> pressRaycast;
    Ref<GameObject> currentRaycast;
    // Set by an IInitializePotentialDragHandler that wants every movement to start a drag.
    bool useDragThreshold = true;
    bool dragging = false;
};

// Handler interfaces. A component that implements one receives that event when it sits on the
// node the pointer hit or on the nearest ancestor that has a handler for it; every component of
// that node that implements the interface gets it, in component order.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};

// A press and a release on the same handler without a drag in between.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};

// Sent to the drag handler at the press, before any movement (a scroll view stops its inertia).
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

} // namespace bb
