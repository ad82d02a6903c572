/*
 * Supplies the base collider with one circle, its centre mapped through the frame and its radius
 * scaled separately, and sends bound values through the same check as the setter.
 */
#include "engine/physics/CircleCollider2D.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace bb {

void CircleCollider2D::SetRadius(float radius)
{
    if (!(radius >= 0.0f) || !std::isfinite(radius)) {
        Log::Warn("CircleCollider2D: radius {} is not a size; keeping {}", radius, mRadius);
        return;
    }
    mRadius = radius;
    OnShapeChanged();
}

void CircleCollider2D::BindFields(FieldBinder& b)
{
    Collider2D::BindFields(b);
    float radius = mRadius;
    b.Bind("radius", radius);
    if (radius != mRadius)
        SetRadius(radius);
}

void CircleCollider2D::BuildShapes(const ColliderFrame& frame, std::vector<ColliderShape>& out) const
{
    ColliderShape s;
    s.kind = ColliderShape::Kind::Circle;
    s.center = frame.Apply(GetOffset());
    // fabs keeps a mirrored object's radius positive: radius 0.5 under scale (-3, 2) gives 1.5.
    s.radius = mRadius * std::max(std::fabs(frame.scale.x), std::fabs(frame.scale.y));
    out.push_back(s);
}

} // namespace bb
