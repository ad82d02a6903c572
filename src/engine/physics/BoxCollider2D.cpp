/*
 * Supplies the base collider with one four-cornered polygon built from a size and an offset, and
 * passes size changes, from code or from bound fields, through one validity check.
 */
#include "engine/physics/BoxCollider2D.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"

#include <cmath>

namespace bb {

void BoxCollider2D::SetSize(Vector2 size)
{
    // The comparisons are negated so that NaN fails them too; zero passes, and such a box gets no
    // fixture.
    if (!(size.x >= 0.0f) || !(size.y >= 0.0f) || !std::isfinite(size.x) || !std::isfinite(size.y)) {
        Log::Warn("BoxCollider2D: size ({}, {}) is not a size; keeping ({}, {})", size.x, size.y, mSize.x, mSize.y);
        return;
    }
    mSize = size;
    OnShapeChanged();
}

void BoxCollider2D::BindFields(FieldBinder& b)
{
    Collider2D::BindFields(b);
    Vector2 size = mSize;
    b.Bind("size", size);
    if (!(size == mSize))
        SetSize(size);
}

void BoxCollider2D::BuildShapes(const ColliderFrame& frame, std::vector<ColliderShape>& out) const
{
    ColliderShape s;
    s.kind = ColliderShape::Kind::Polygon;
    s.count = 4;
    const Vector2 h = mSize * 0.5f;
    const Vector2 o = GetOffset();
    // Size (2, 1) at offset (1, 0) spans (0, -0.5) to (2, 0.5) before the frame is applied.
    s.points[0] = frame.Apply({o.x - h.x, o.y - h.y});
    s.points[1] = frame.Apply({o.x + h.x, o.y - h.y});
    s.points[2] = frame.Apply({o.x + h.x, o.y + h.y});
    s.points[3] = frame.Apply({o.x - h.x, o.y + h.y});
    out.push_back(s);
}

} // namespace bb
