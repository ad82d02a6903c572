#include "engine/render/TrailRenderer.h"

#include "engine/core/Engine.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Canvas.h"
#include "engine/render/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace bb {

namespace {
// Enough points for a full trail at 60 frames a second; beyond it the oldest are dropped. A trail
// longer than ten minutes (a mistyped length in a scene file) keeps ten minutes of points.
constexpr float kLongestTrail = 600.0f;
size_t CapacityFor(float seconds)
{
    return static_cast<size_t>(std::ceil(std::clamp(seconds, 0.0f, kLongestTrail) * 60.0f)) + 4;
}
} // namespace

void TrailRenderer::BindFields(FieldBinder& b)
{
    Drawable::BindFields(b);
    b.Bind("time", time);
    b.Bind("startWidth", startWidth);
    b.Bind("endWidth", endWidth);
    b.Bind("minVertexDistance", minVertexDistance);
    b.Bind("startColor", startColor);
    b.Bind("endColor", endColor);
    b.Bind("endColorFromStart", endColorFromStart);
    b.Bind("emitting", emitting);
}

void TrailRenderer::Clear()
{
    mFirst = 0;
    mCount = 0;
}

bool TrailRenderer::FitRingToTime()
{
    if (time == mRingTime && mCapacity > 0)
        return false;
    mRingTime = time;
    const size_t capacity = CapacityFor(time);
    if (mCapacity == capacity)
        return false;
    mCapacity = static_cast<uint32_t>(capacity);
    mPositions = std::make_unique<Vector2[]>(capacity);
    mTimes = std::make_unique<double[]>(capacity);
    return true;
}

void TrailRenderer::OnEnable()
{
    FitRingToTime();
    Clear();
}

void TrailRenderer::Push(Point p)
{
    if (FitRingToTime())
        Clear();
    if (mCount == mCapacity)
        DropOldest();
    const size_t at = Slot(mCount);
    mPositions[at] = p.position;
    mTimes[at] = p.time;
    if (mCount++ == 0)
        mOldestTime = p.time;
    mNewest = p.position;
}

void TrailRenderer::DropOldest()
{
    if (++mFirst == mCapacity)
        mFirst = 0;
    if (--mCount > 0)
        mOldestTime = mTimes[mFirst];
}

void TrailRenderer::Expire(double now)
{
    while (mCount > 0 && now - mOldestTime > time)
        DropOldest();
}

void TrailRenderer::LateUpdate()
{
    if (Engine::Current().IsUnseen())
        return; // a trail is only ever drawn
    const double now = Time::Now();
    Expire(now);
    if (!emitting)
        return;
    const Vector2 p = GetGameObject()->GetWorldPosition().XY();
    const float minDistance = minVertexDistance / Canvas::kUnitsPerWorldUnit;
    if (mCount == 0 || (p - mNewest).Length() >= minDistance)
        Push({p, now});
    // The point that becomes the oldest next (Expire reads its time): asked for now, it is near
    // at hand by the next frame instead of a trip to memory for every trail.
    if (mCount > 1)
        __builtin_prefetch(&mTimes[Slot(1)]);
}

void TrailRenderer::Draw(RenderContext& context)
{
    if (mCount == 0 || time <= 0)
        return;
    const double now = Time::Now();
    const Vector2 head = GetGameObject()->GetWorldPosition().XY();
    // Newest first: the node itself, then the recorded points back to the oldest still alive.
    const size_t total = mCount + 1;
    const float unitsToPixels = context.PixelsPerUnit() / Canvas::kUnitsPerWorldUnit;
    const Color tail = endColorFromStart ? Color{startColor.r, startColor.g, startColor.b, endColor.a} : endColor;
    auto pointAt = [&](size_t k) { return k == 0 ? head : PositionAt(mCount - k); };
    auto ageAt = [&](size_t k) {
        return k == 0 ? 0.0f : math::Clamp01(static_cast<float>((now - TimeAt(mCount - k)) / time));
    };

    // Edge points first, then one quad per segment in a single colour (the colour halfway along
    // it): solid triangles are the software renderer's fast path, and the steps are finer than
    // the eye can tell on a trail this short.
    mEdges.resize(total * 2);
    Vector2 normal{0, 1};
    for (size_t k = 0; k < total; ++k) {
        const Vector2 p = context.ToOutput(pointAt(k));
        const Vector2 prev = context.ToOutput(pointAt(k == 0 ? 0 : k - 1));
        const Vector2 next = context.ToOutput(pointAt(k + 1 < total ? k + 1 : k));
        const Vector2 d = next - prev;
        const float len = d.Length();
        if (len > 1e-3f)
            normal = {-d.y / len, d.x / len};
        const float half = math::Lerp(startWidth, endWidth, ageAt(k)) * 0.5f * unitsToPixels;
        mEdges[2 * k] = p + normal * half;
        mEdges[2 * k + 1] = p - normal * half;
    }
    int base = 0;
    RenderVertex* v = context.BeginTriangles(nullptr, static_cast<int>((total - 1) * 4), base);
    for (size_t k = 0; k + 1 < total; ++k) {
        Color c = Color::Lerp(startColor, tail, (ageAt(k) + ageAt(k + 1)) * 0.5f);
        c.a *= context.GroupAlpha();
        RenderVertex* q = v + 4 * k;
        q[0] = RenderContext::MakeVertex(mEdges[2 * k], c);
        q[1] = RenderContext::MakeVertex(mEdges[2 * k + 1], c);
        q[2] = RenderContext::MakeVertex(mEdges[2 * k + 2], c);
        q[3] = RenderContext::MakeVertex(mEdges[2 * k + 3], c);
        const int a = base + static_cast<int>(4 * k);
        for (int i : {a, a + 1, a + 3, a, a + 3, a + 2})
            context.AddIndex(i);
    }
}

} // namespace bb
