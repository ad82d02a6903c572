#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace bb {

// A scroll view: drags move `content` inside `viewport` (default: this node) along the enabled
// axes. Movement is unrestricted, elastic (the content may be pulled past its edges and springs
// back in `elasticity` seconds) or clamped. Released with speed, the content glides on
// (`inertia`), its velocity multiplied by decelerationRate^dt every frame. The normalised
// position is 0..1 per axis: 0 = left / bottom edge of the content in view, 1 = right / top.
// onValueChanged runs with it in the frame's LateUpdate whenever the content moved or changed size.
//
// While dragged, the content follows the pointer from where the drag began (the event system
// starts a drag once the pointer has left the press threshold).
// Drags reach it from the event system when it is the nearest drag handler; a controller that
// classifies drags itself (a paged list) sits on a child node and calls OnBeginDrag, OnDrag and
// OnEndDrag. Positions and bounds are taken in the content's parent space, so the content is
// normally a child of the viewport.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
    BB_COMPONENT(ScrollRect)
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<GameObject> content;
    Ref<GameObject> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    Event<Vector2> onValueChanged;

    Vector2 GetNormalizedPosition();
    void SetNormalizedPosition(Vector2 position);
    float GetHorizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);
    float GetVerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);

    Vector2 GetVelocity() const { return mVelocity; }
    void SetVelocity(Vector2 v) { mVelocity = v; }
    void StopMovement() { mVelocity = {}; }
    bool IsDragging() const { return mDragging; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    void BindFields(FieldBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 Size() const { return max - min; }
        bool operator==(const Bounds&) const = default;
    };
    GameObject* ViewNode() const;
    void UpdateBounds();
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentPosition(Vector2 position);
    bool ScreenToContentParent(Vector2 screen, Vector2& out) const;
    float GetNormalized(int axis);
    void SetNormalized(float value, int axis);
    void UpdatePrevData();

    Bounds mViewBounds, mContentBounds;
    Bounds mPrevViewBounds, mPrevContentBounds;
    Vector2 mPrevPosition;
    Vector2 mVelocity;
    Vector2 mPointerStartCursor, mContentStartPosition;
    bool mDragging = false;
    bool mHasPrev = false;
};

} // namespace bb
