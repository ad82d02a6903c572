/*
 * Moves a content node under a view by pointer drags, a spring, a decaying glide or a normalised
 * position. OnBeginDrag records where pointer and content start, OnDrag places the content
 * relative to them, and after OnEndDrag LateUpdate carries the motion on with the velocity it
 * measured during the drag. The decisions rest on two boxes in the content's parent space, which
 * UpdateBounds must refresh before CalculateOffset or the normalised position reads them.
 * LateUpdate finally compares the result with the last snapshot and invokes onValueChanged when
 * something differs.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bb {

namespace {

float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Axis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far elastic content follows the finger past its edge: less and less the further it goes.
float RubberDelta(float overStretching, float viewSize)
{
    if (viewSize <= 0)
        return 0;
    const float sign = overStretching < 0 ? -1.0f : 1.0f;
    // The result nears viewSize without reaching it: 100 past the edge of a 100 wide view gives (1
    // - 1 / 1.55) * 100, about 35.5.
    return (1 - 1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1)) * viewSize * sign;
}

// Critically damped spring towards `target` (the elastic snap back).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt)
{
    // An elasticity of 0 would otherwise divide by zero in the next line.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float originalTo = target;
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // A step that would pass the target ends on it, and the velocity comes out as 0, so the
    // content does not swing over to the other side.
    if ((originalTo - current > 0) == (output > originalTo)) {
        output = originalTo;
        velocity = dt > 0 ? (output - originalTo) / dt : 0;
    }
    return output;
}

} // namespace

void ScrollRect::BindFields(FieldBinder& b)
{
    b.Bind("content", content);
    b.Bind("viewport", viewport);
    b.Bind("horizontal", horizontal);
    b.Bind("vertical", vertical);
    std::string movement;
    b.Bind("movementType", movement);
    if (movement == "Unrestricted")
        movementType = MovementType::Unrestricted;
    else if (movement == "Elastic")
        movementType = MovementType::Elastic;
    else if (movement == "Clamped")
        movementType = MovementType::Clamped;
    else if (!movement.empty())
        b.Error("field 'movementType': '{}' is not Unrestricted, Elastic or Clamped", movement);
    b.Bind("elasticity", elasticity);
    b.Bind("inertia", inertia);
    b.Bind("decelerationRate", decelerationRate);
    b.BindAction("onValueChanged", onValueChanged);
}

GameObject* ScrollRect::ViewNode() const
{
    GameObject* v = viewport.Get();
    return v ? v : GetGameObject();
}

void ScrollRect::OnEnable()
{
    EventSystem::Ensure();
    UpdateBounds();
    // Takes the starting state as already seen, so that enabling does not itself count as a change
    // in the next LateUpdate.
    UpdatePrevData();
}

// Without this reset a drag cut off by disabling could resume, or an old glide run on, after the
// next OnEnable.
void ScrollRect::OnDisable()
{
    mDragging = false;
    mVelocity = {};
}

void ScrollRect::UpdateBounds()
{
    GameObject* c = content.Get();
    GameObject* view = ViewNode();
    if (!c || !c->GetParent()) {
        mViewBounds = mContentBounds = {};
        return;
    }
    const Affine2D toParent = c->GetParent()->GetWorldMatrix().Inverse();
    auto boxOf = [](const Rect& r, const Affine2D& m) {
        // All four corners are needed: under a rotation, two opposite ones do not span the
        // axis-aligned box.
        const Vector2 corners[4] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.width, r.y}), m.Apply({r.x, r.y + r.height}),
                                    m.Apply({r.x + r.width, r.y + r.height})};
        Bounds b{corners[0], corners[0]};
        for (const Vector2& p : corners) {
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
        }
        return b;
    };
    mViewBounds = boxOf(view->GetLocalRect(), toParent * view->GetWorldMatrix());
    mContentBounds = boxOf(c->GetLocalRect(), c->GetLocalMatrix());

    // Content smaller than the view behaves as if it filled the view around its pivot, so a short
    // list stays where its pivot puts it instead of sliding freely.
    const Vector2 viewSize = mViewBounds.Size();
    Vector2 size = mContentBounds.Size();
    Vector2 centre = (mContentBounds.min + mContentBounds.max) * 0.5f;
    const RectData* rd = c->FindRectData();
    const Vector2 pivot = rd ? rd->pivot : Vector2{0.5f, 0.5f};
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = Axis(viewSize, axis) - Axis(size, axis);
        if (excess > 0) {
            // Keeps the edge at the pivot in place: content 0..60 with pivot 1 in a 100 wide view
            // has an excess of 40, so the centre goes from 30 to 10 and the box becomes -40..60.
            Axis(centre, axis) -= excess * (Axis(pivot, axis) - 0.5f);
            Axis(size, axis) = Axis(viewSize, axis);
        }
    }
    mContentBounds = {centre - size * 0.5f, centre + size * 0.5f};
}

// Returns the correction that brings the content back over the view after a move by `delta`: with
// view 0..100 and content 0..300, a move of 20 opens a gap at the left and gives -20. A disabled
// axis gives 0. UpdateBounds has made the content at least as large as the view, so apart from
// rounding one edge per axis at most can be uncovered.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const
{
    Vector2 offset;
    if (movementType == MovementType::Unrestricted)
        return offset;
    Vector2 min = mContentBounds.min, max = mContentBounds.max;
    if (horizontal) {
        min.x += delta.x;
        max.x += delta.x;
        if (min.x > mViewBounds.min.x)
            offset.x = mViewBounds.min.x - min.x;
        else if (max.x < mViewBounds.max.x)
            offset.x = mViewBounds.max.x - max.x;
    }
    if (vertical) {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < mViewBounds.max.y)
            offset.y = mViewBounds.max.y - max.y;
        else if (min.y > mViewBounds.min.y)
            offset.y = mViewBounds.min.y - min.y;
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vector2 position)
{
    GameObject* c = content.Get();
    if (!c)
        return;
    Vector3 p = c->GetLocalPosition();
    if (!horizontal)
        position.x = p.x;
    if (!vertical)
        position.y = p.y;
    if (position.x != p.x || position.y != p.y) {
        p.x = position.x;
        p.y = position.y;
        c->SetLocalPosition(p);
        UpdateBounds();
    }
}

bool ScrollRect::ScreenToContentParent(Vector2 screen, Vector2& out) const
{
    GameObject* c = content.Get();
    if (!c || !c->GetParent())
        return false;
    const Affine2D m = c->GetParent()->GetWorldMatrix();
    // A zero determinant, as from a scale of 0, has no inverse; the callers then skip the drag
    // step.
    if (m.a * m.d - m.b * m.c == 0)
        return false;
    out = m.Inverse().Apply(EventSystem::ScreenToWorld(screen));
    return true;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e)
{
    if (e.button == 0)
        mVelocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e)
{
    if (e.button != 0 || !IsActiveAndEnabled() || !content)
        return;
    UpdateBounds();
    if (!ScreenToContentParent(e.position, mPointerStartCursor))
        return;
    // Both start points stay fixed for the whole drag, so rounding and rubber band corrections do
    // not add up from frame to frame.
    mContentStartPosition = content->GetLocalPosition().XY();
    mDragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e)
{
    if (!mDragging || e.button != 0 || !IsActiveAndEnabled() || !content)
        return;
    Vector2 cursor;
    if (!ScreenToContentParent(e.position, cursor))
        return;
    UpdateBounds();
    Vector2 position = mContentStartPosition + (cursor - mPointerStartCursor);
    const Vector2 current = content->GetLocalPosition().XY();
    const Vector2 offset = CalculateOffset(position - current);
    // The offset first puts the content back on the edge, then Elastic returns part of the pull.
    // Pulled 100 past the left edge of a 100 wide view, offset.x is -100 and the content ends
    // about 35.5 past it.
    position += offset;
    if (movementType == MovementType::Elastic) {
        const Vector2 viewSize = mViewBounds.Size();
        if (offset.x != 0)
            position.x -= RubberDelta(offset.x, viewSize.x);
        if (offset.y != 0)
            position.y -= RubberDelta(offset.y, viewSize.y);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e)
{
    if (e.button == 0)
        mDragging = false;
}

void ScrollRect::LateUpdate()
{
    GameObject* c = content.Get();
    if (!c)
        return;
    UpdateBounds();
    const float dt = Time::DeltaTime();
    const Vector2 offset = CalculateOffset({});
    if (!mDragging && (offset != Vector2{} || mVelocity != Vector2{})) {
        Vector2 position = c->GetLocalPosition().XY();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && Axis(offset, axis) != 0) {
                float speed = Axis(mVelocity, axis);
                Axis(position, axis) =
                    SmoothDamp(Axis(position, axis), Axis(position, axis) + Axis(offset, axis), speed, elasticity, dt);
                if (std::fabs(speed) < 1)
                    speed = 0;
                Axis(mVelocity, axis) = speed;
            } else if (inertia) {
                // Raising the rate to dt makes the decay independent of the frame rate: at 0.135 a
                // speed of 1000 is 135 after one second, however many frames that took.
                Axis(mVelocity, axis) *= std::pow(decelerationRate, dt);
                // The decay only approaches 0, so a slow remainder is cut off to let the glide
                // end.
                if (std::fabs(Axis(mVelocity, axis)) < 1)
                    Axis(mVelocity, axis) = 0;
                Axis(position, axis) += Axis(mVelocity, axis) * dt;
            } else {
                Axis(mVelocity, axis) = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // The content has not been moved yet, so the planned step is passed as the delta, and
            // whatever would go past an edge is taken off.
            const Vector2 clampOffset = CalculateOffset(position - c->GetLocalPosition().XY());
            position += clampOffset;
        }
        SetContentPosition(position);
    }
    if (mDragging && inertia && dt > 0) {
        // mPrevPosition still holds the last snapshot, so this must come before UpdatePrevData.
        // The blend weight follows the frame time: 0.02 s gives 0.2, and from 0.1 s on the new
        // speed is taken whole.
        const Vector2 newVelocity = (c->GetLocalPosition().XY() - mPrevPosition) / dt;
        mVelocity = Vector2::Lerp(mVelocity, newVelocity, std::min(dt * 10, 1.0f));
    }
    if (!mHasPrev || mViewBounds != mPrevViewBounds || mContentBounds != mPrevContentBounds ||
        c->GetLocalPosition().XY() != mPrevPosition) {
        // Without an earlier snapshot the state is recorded silently. The snapshot is taken before
        // the callback, so content moved by a handler shows up as a new change in the next
        // LateUpdate.
        const bool notify = mHasPrev;
        UpdatePrevData();
        if (notify)
            onValueChanged.Invoke(GetNormalizedPosition());
    }
}

void ScrollRect::UpdatePrevData()
{
    if (GameObject* c = content.Get())
        mPrevPosition = c->GetLocalPosition().XY();
    mPrevViewBounds = mViewBounds;
    mPrevContentBounds = mContentBounds;
    mHasPrev = content.Get() != nullptr;
}

float ScrollRect::GetNormalized(int axis)
{
    UpdateBounds();
    const float contentSize = Axis(mContentBounds.Size(), axis);
    const float viewSize = Axis(mViewBounds.Size(), axis);
    const float viewMin = Axis(mViewBounds.min, axis), contentMin = Axis(mContentBounds.min, axis);
    // With nothing to scroll the division below would be by about zero, so one end or the other is
    // reported.
    if (contentSize - viewSize <= 1e-4f)
        return viewMin > contentMin ? 1.0f : 0.0f;
    // Content -50..250 in a view 0..100 gives 50 / 200 = 0.25.
    return (viewMin - contentMin) / (contentSize - viewSize);
}

void ScrollRect::SetNormalized(float value, int axis)
{
    GameObject* c = content.Get();
    if (!c)
        return;
    if (!std::isfinite(value)) {
        Log::Warn("ScrollRect: '{}': normalised position {} is not a number; ignored", GetGameObject()->GetPath(), value);
        return;
    }
    UpdateBounds();
    const float hidden = Axis(mContentBounds.Size(), axis) - Axis(mViewBounds.Size(), axis);
    // The inverse of GetNormalized: 0.25 with 200 hidden and a view starting at 0 puts the
    // content's lower edge at -50. Values outside 0..1 are not clamped here, and the horizontal
    // and vertical switches are not consulted.
    const float contentMinTarget = Axis(mViewBounds.min, axis) - value * hidden;
    Vector3 p = c->GetLocalPosition();
    float& coordinate = axis == 0 ? p.x : p.y;
    const float target = coordinate + contentMinTarget - Axis(mContentBounds.min, axis);
    if (std::fabs(coordinate - target) > 0.01f) {
        coordinate = target;
        c->SetLocalPosition(p);
        Axis(mVelocity, axis) = 0;
        UpdateBounds();
    }
}

Vector2 ScrollRect::GetNormalizedPosition() { return {GetNormalized(0), GetNormalized(1)}; }
void ScrollRect::SetNormalizedPosition(Vector2 position)
{
    SetNormalized(position.x, 0);
    SetNormalized(position.y, 1);
}
float ScrollRect::GetHorizontalNormalizedPosition() { return GetNormalized(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalized(value, 0); }
float ScrollRect::GetVerticalNormalizedPosition() { return GetNormalized(1); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalized(value, 1); }

} // namespace bb
