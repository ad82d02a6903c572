/*
 * Turns a polygon outline into convex collision shapes. Setting the points splits the outline into
 * local-space pieces and then reports a changed shape; building shapes copies those pieces with
 * the offset added and the collider's frame applied. Loaded points go through the same setter, so
 * they are split and checked alike.
 */
#include "engine/physics/PolygonCollider2D.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/ConvexDecomposition.h"

#include <algorithm>

namespace bb {

void PolygonCollider2D::SetPoints(std::vector<Vector2> points)
{
    mPoints = std::move(points);
    bool selfIntersecting = false;
    mPieces = ConvexDecomposition::Decompose(mPoints, ColliderShape::kMaxVertices, &selfIntersecting);
    const std::string where = GetGameObject() ? GetGameObject()->GetPath() : std::string("?");
    if (selfIntersecting)
        Log::Warn("PolygonCollider2D: '{}': the outline crosses itself; using its convex hull", where);
    // An empty outline has no pieces either, but passes without a warning.
    if (mPieces.empty() && !mPoints.empty())
        Log::Warn("PolygonCollider2D: '{}': the outline of {} points has no area; no shape", where, mPoints.size());
    // Must come after mPieces is replaced, because BuildShapes reads the pieces and not the
    // outline.
    OnShapeChanged();
}

void PolygonCollider2D::BindFields(FieldBinder& b)
{
    Collider2D::BindFields(b);
    if (b.Has("points")) {
        std::vector<Vector2> points = mPoints;
        b.Bind("points", points);
        SetPoints(std::move(points));
    }
}

void PolygonCollider2D::BuildShapes(const ColliderFrame& frame, std::vector<ColliderShape>& out) const
{
    const Vector2 offset = GetOffset();
    for (const auto& piece : mPieces) {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Polygon;
        s.count = static_cast<int>(std::min(piece.size(), s.points.size()));
        for (int i = 0; i < s.count; ++i)
            s.points[static_cast<size_t>(i)] = frame.Apply(piece[static_cast<size_t>(i)] + offset);
        out.push_back(s);
    }
}

} // namespace bb
