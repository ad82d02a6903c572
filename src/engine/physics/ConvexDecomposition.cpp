/*
 * Turns an outline into convex pieces of limited size. Decompose cleans the points and makes them
 * counter-clockwise, then takes one of three routes: a convex outline is only split as a fan, a
 * concave one is ear-clipped and its triangles merged, and one that crosses itself or cannot be
 * clipped is replaced by its hull. Triangulation and merging work on indices into the cleaned
 * points, so shared edges are matched exactly, and the coordinates are looked up again at the end.
 * Nothing is kept between calls.
 */
#include "engine/physics/ConvexDecomposition.h"

#include <algorithm>
#include <cmath>

namespace bb {

namespace {

// Positive when o, a, b turn left, negative when they turn right, zero when they lie on a line:
// (0,0), (1,0), (0,1) gives 1.
float Cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

float Scale(const std::vector<Vector2>& points)
{
    float s = 0;
    for (Vector2 p : points)
        s = std::max({s, std::fabs(p.x), std::fabs(p.y)});
    // An empty or all-zero outline gives 1, so tolerances derived from the scale stay above zero.
    return s > 0 ? s : 1.0f;
}

// Drops repeated and collinear vertices of a closed outline.
std::vector<Vector2> Clean(const std::vector<Vector2>& in)
{
    std::vector<Vector2> pts;
    const float eps = 1e-6f * Scale(in);
    for (Vector2 p : in)
        if (pts.empty() || (std::fabs(p.x - pts.back().x) > eps || std::fabs(p.y - pts.back().y) > eps))
            pts.push_back(p);
    while (pts.size() > 1 && std::fabs(pts.front().x - pts.back().x) <= eps && std::fabs(pts.front().y - pts.back().y) <= eps)
        pts.pop_back();
    const float areaEps = eps * eps;
    // Removing a vertex changes its neighbours' corners and moves the next vertex into slot i,
    // which the loop then steps over, so passes repeat until one removes nothing.
    bool changed = true;
    while (changed && pts.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < pts.size() && pts.size() >= 3; ++i) {
            const Vector2 prev = pts[(i + pts.size() - 1) % pts.size()];
            const Vector2 next = pts[(i + 1) % pts.size()];
            if (std::fabs(Cross(prev, pts[i], next)) <= areaEps) {
                pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            }
        }
    }
    return pts;
}

bool SegmentsCross(Vector2 a, Vector2 b, Vector2 c, Vector2 d)
{
    // The strict signs mean that edges which only touch, or lie along each other, do not count as
    // crossing.
    const float d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// True when two edges that do not share a vertex cross.
bool SelfIntersects(const std::vector<Vector2>& pts)
{
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue; // neighbours across the closing edge
            if (SegmentsCross(pts[i], pts[(i + 1) % n], pts[j], pts[(j + 1) % n]))
                return true;
        }
    return false;
}

bool PointInTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c)
{
    // Needs a counter-clockwise triangle. Points on its border count as inside, so an ear whose
    // diagonal runs through another vertex is refused.
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Ear clipping of a counter-clockwise simple polygon; false when no ear can be found (the
// outline crosses itself).
bool Triangulate(const std::vector<Vector2>& pts, std::vector<std::vector<int>>& triangles)
{
    std::vector<int> idx(pts.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = static_cast<int>(i);
    while (idx.size() > 3) {
        bool clipped = false;
        const size_t n = idx.size();
        for (size_t i = 0; i < n; ++i) {
            const int ia = idx[(i + n - 1) % n], ib = idx[i], ic = idx[(i + 1) % n];
            const Vector2 a = pts[static_cast<size_t>(ia)], b = pts[static_cast<size_t>(ib)], c = pts[static_cast<size_t>(ic)];
            if (Cross(a, b, c) <= 0)
                continue; // reflex corner
            bool inside = false;
            for (size_t k = 0; k < n && !inside; ++k) {
                const int ik = idx[k];
                if (ik == ia || ik == ib || ik == ic)
                    continue;
                inside = PointInTriangle(pts[static_cast<size_t>(ik)], a, b, c);
            }
            if (inside)
                continue;
            triangles.push_back({ia, ib, ic});
            // Only the tip leaves the ring, and the scan restarts because n and the positions are
            // stale: clipping corner 0 of 0, 1, 2, 3 gives {3, 0, 1} and leaves 1, 2, 3.
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        // Triangles found so far stay in the output; Decompose ignores them when this fails.
        if (!clipped)
            return false;
    }
    triangles.push_back({idx[0], idx[1], idx[2]});
    return true;
}

bool ConvexIndices(const std::vector<Vector2>& pts, const std::vector<int>& poly)
{
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(pts[static_cast<size_t>(poly[i])], pts[static_cast<size_t>(poly[(i + 1) % n])],
                  pts[static_cast<size_t>(poly[(i + 2) % n])]) < 0)
            return false;
    return true;
}

// Merges two pieces that share the edge a->b (in p) / b->a (in q); empty when they do not.
std::vector<int> MergeAcross(const std::vector<int>& p, const std::vector<int>& q)
{
    // Both pieces wind the same way, so a shared edge runs in opposite directions. For p = {3, 0,
    // 1} and q = {1, 2, 3} the edge is 1->3 and the result is 3, 0, 1, 2, with np + nq - 2
    // vertices.
    const size_t np = p.size(), nq = q.size();
    for (size_t i = 0; i < np; ++i) {
        const int a = p[i], b = p[(i + 1) % np];
        for (size_t j = 0; j < nq; ++j) {
            if (q[j] != b || q[(j + 1) % nq] != a)
                continue;
            std::vector<int> merged;
            // b ... a along p, then q's vertices after a up to before b.
            for (size_t k = 0; k < np; ++k)
                merged.push_back(p[(i + 1 + k) % np]);
            for (size_t k = 2; k < nq; ++k)
                merged.push_back(q[(j + k) % nq]);
            return merged;
        }
    }
    return {};
}

std::vector<Vector2> ToPoints(const std::vector<Vector2>& pts, const std::vector<int>& poly)
{
    std::vector<Vector2> out;
    out.reserve(poly.size());
    for (int i : poly)
        out.push_back(pts[static_cast<size_t>(i)]);
    return out;
}

// A convex polygon of more than `maxVertices` points as a fan of pieces that share vertex 0.
void SplitConvex(const std::vector<Vector2>& poly, int maxVertices, std::vector<std::vector<Vector2>>& out)
{
    const size_t n = poly.size();
    // With a limit below 3 the fan would not advance, because end would not pass start.
    const size_t max = static_cast<size_t>(std::max(3, maxVertices));
    if (n <= max) {
        out.push_back(poly);
        return;
    }
    size_t start = 1;
    while (start + 1 < n) {
        // Each piece starts on the last vertex of the one before, so neighbours share an edge from
        // vertex 0. With 10 points and a limit of 8 the pieces are 0..7 and 0, 7, 8, 9.
        const size_t end = std::min(n - 1, start + max - 2);
        std::vector<Vector2> piece{poly[0]};
        for (size_t k = start; k <= end; ++k)
            piece.push_back(poly[k]);
        out.push_back(std::move(piece));
        start = end;
    }
}

} // namespace

float ConvexDecomposition::SignedArea2(const std::vector<Vector2>& polygon)
{
    float a = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vector2 p = polygon[i], q = polygon[(i + 1) % polygon.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

bool ConvexDecomposition::IsConvex(const std::vector<Vector2>& polygon)
{
    const size_t n = polygon.size();
    if (n < 3)
        return false;
    // Multiplying by the winding's sign makes a wrong turn negative for both directions, so either
    // winding is accepted.
    const float sign = SignedArea2(polygon) >= 0 ? 1.0f : -1.0f;
    for (size_t i = 0; i < n; ++i)
        if (sign * Cross(polygon[i], polygon[(i + 1) % n], polygon[(i + 2) % n]) < 0)
            return false;
    return true;
}

// Sorts the points by x, then y, and builds the lower chain left to right and the upper one back.
// Fewer than three usable points, or points all on one line, give an empty result.
std::vector<Vector2> ConvexDecomposition::Hull(const Vector2* points, int count, float weld)
{
    std::vector<Vector2> pts;
    const float weld2 = weld * weld;
    for (int i = 0; i < count; ++i) {
        const Vector2 p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        bool unique = true;
        for (Vector2 q : pts)
            if ((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) < weld2)
                unique = false;
        if (unique)
            pts.push_back(p);
    }
    if (pts.size() < 3)
        return {};
    std::sort(pts.begin(), pts.end(), [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Vector2> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    // The bound t keeps the upper chain from popping the lower one. The decrement in the condition
    // makes the walk begin at the second-last point, as the last is already on the hull.
    for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    if (hull.size() < 3)
        return {};
    return hull;
}

std::vector<std::vector<Vector2>> ConvexDecomposition::Decompose(const std::vector<Vector2>& outline, int maxVertices,
                                                                 bool* selfIntersecting)
{
    if (selfIntersecting)
        *selfIntersecting = false;
    std::vector<std::vector<Vector2>> out;
    std::vector<Vector2> pts = Clean(outline);
    if (pts.size() < 3)
        return out;
    // Ear clipping and the merge test read a left turn as convex, so clockwise input is reversed.
    if (SignedArea2(pts) < 0)
        std::reverse(pts.begin(), pts.end());
    if (IsConvex(pts)) {
        SplitConvex(pts, maxVertices, out);
        return out;
    }
    std::vector<std::vector<int>> pieces;
    if (SelfIntersects(pts) || !Triangulate(pts, pieces)) {
        if (selfIntersecting)
            *selfIntersecting = true;
        const float weld = 1e-6f * Scale(pts);
        SplitConvex(Hull(pts.data(), static_cast<int>(pts.size()), weld), maxVertices, out);
        return out;
    }
    const size_t max = static_cast<size_t>(std::max(3, maxVertices));
    bool merged = true;
    // Each merge removes one piece and enlarges another, so the search starts over. As i < j,
    // erasing j leaves pieces[i] in place.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i)
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
                // The shared edge's two vertices are counted in both pieces, so two triangles
                // merge into 4 points.
                if (pieces[i].size() + pieces[j].size() - 2 > max)
                    continue;
                std::vector<int> m = MergeAcross(pieces[i], pieces[j]);
                if (m.empty() || !ConvexIndices(pts, m))
                    continue;
                pieces[i] = std::move(m);
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
    }
    for (const auto& piece : pieces)
        out.push_back(ToPoints(pts, piece));
    return out;
}

} // namespace bb
