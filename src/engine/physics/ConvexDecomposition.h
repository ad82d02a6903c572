#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace bb {

// Splits simple polygons into convex pieces that Box2D can take (at most `maxVertices` each).
// A convex outline is split into a fan of pieces; a concave one is ear-clipped into triangles
// that are then merged back across their shared diagonals while the result stays convex
// (Hertel-Mehlhorn), which gives at most four times the minimum number of pieces. Cost is O(n^3)
// in the vertex count, meant for the few dozen points of a hand-made outline, computed once per
// outline, not per step.
class ConvexDecomposition {
public:
    // Pieces in counter-clockwise order; empty for fewer than three distinct points or no area.
    // A self-intersecting outline cannot be ear-clipped: it is replaced by its convex hull and
    // `selfIntersecting` (when given) is set.
    static std::vector<std::vector<Vector2>> Decompose(const std::vector<Vector2>& outline, int maxVertices,
                                                       bool* selfIntersecting = nullptr);
    // Convex hull in counter-clockwise order, without collinear points, after welding points
    // closer than `weld`.
    static std::vector<Vector2> Hull(const Vector2* points, int count, float weld);
    // Twice the signed area (positive when counter-clockwise).
    static float SignedArea2(const std::vector<Vector2>& polygon);
    static bool IsConvex(const std::vector<Vector2>& polygon);
};

} // namespace bb
