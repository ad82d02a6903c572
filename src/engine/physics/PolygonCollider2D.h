#pragma once

#include "engine/physics/Collider2D.h"

#include <vector>

namespace bb {

// A polygon outline in the object's local units (plus `offset`), in either winding. Box2D takes
// convex pieces of at most 8 vertices, so the outline is split into such pieces once when the
// points are set (see ConvexDecomposition); a convex outline of up to 8 points is one fixture.
// A self-intersecting outline is replaced by its convex hull, with a warning.
class PolygonCollider2D : public Collider2D {
    BB_COMPONENT(PolygonCollider2D)
public:
    const std::vector<Vector2>& GetPoints() const { return mPoints; }
    void SetPoints(std::vector<Vector2> points);
    // The convex pieces the outline was split into (local units, before the offset).
    const std::vector<std::vector<Vector2>>& GetPieces() const { return mPieces; }

    void BindFields(FieldBinder& b) override;

protected:
    void BuildShapes(const ColliderFrame& frame, std::vector<ColliderShape>& out) const override;

private:
    std::vector<Vector2> mPoints;
    std::vector<std::vector<Vector2>> mPieces;
};

} // namespace bb
