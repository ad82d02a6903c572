#pragma once

#include "engine/core/Math.h"
#include "engine/render/Drawable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bb {

// A fading strip behind a moving node. Points are recorded in world space after all per-frame
// work (LateUpdate) whenever the node has moved `minVertexDistance`, and live `time` seconds of
// game time; the strip runs from the node (start width and colour) to the oldest point (end
// width and colour). Widths and distances are in UI units (1/100 world unit), whatever the node's
// scale. While the component is disabled nothing is recorded; Clear drops every point.
class TrailRenderer : public Drawable {
    BB_COMPONENT(TrailRenderer)
public:
    float startWidth = 24;
    float endWidth = 0;
    Color startColor{1, 1, 1, 1};
    // The tail's colour; with `endColorFromStart` only its alpha counts and the tail keeps the
    // start colour's hue (so recolouring the start recolours the whole trail).
    Color endColor{1, 1, 1, 0};
    bool endColorFromStart = true;
    // These three start the cache line that every frame reads of every trail (see below).
    alignas(64) float time = 0.3f;
    float minVertexDistance = 4;
    bool emitting = true;

    void SetStartColor(Color c) { startColor = c; }
    void Clear();
    int PointCount() const { return static_cast<int>(mCount); }

    void BindFields(FieldBinder& b) override;
    void OnEnable() override;
    void LateUpdate() override;
    void Draw(RenderContext& context) override;

private:
    struct Point {
        Vector2 position;
        double time;
    };
    // The ring slot of the i-th point, oldest first.
    size_t Slot(size_t i) const
    {
        const size_t at = mFirst + i;
        return at < mCapacity ? at : at - mCapacity;
    }
    Vector2 PositionAt(size_t i) const { return mPositions[Slot(i)]; }
    double TimeAt(size_t i) const { return mTimes[Slot(i)]; }
    // Sizes the ring for the trail's length (`time` may change at any moment); true when it was
    // made again, empty. Checked per push, so the capacity is worked out only when `time` changed.
    bool FitRingToTime();
    void Push(Point p);
    void DropOldest();
    void Expire(double now);

    // What LateUpdate reads, with the three fields above in one cache line. The ring, oldest
    // first from mFirst, is two arrays: each frame a trail in flight reads the time of the point
    // it drops, and eight times to a cache line (not four beside positions) make that a trip to
    // memory every eighth frame; the positions are read only to draw.
    float mRingTime = -1; // the `time` the ring was sized for
    uint32_t mCapacity = 0;
    uint32_t mFirst = 0;
    uint32_t mCount = 0;
    std::unique_ptr<double[]> mTimes;
    std::unique_ptr<Vector2[]> mPositions;
    // Copies of the newest point's position and the oldest point's time (valid while mCount > 0),
    // which every frame reads, here instead of at the two ends of the ring.
    Vector2 mNewest;
    double mOldestTime = 0;

    std::vector<Vector2> mEdges; // drawing scratch, kept to avoid allocating every frame
};

} // namespace bb
