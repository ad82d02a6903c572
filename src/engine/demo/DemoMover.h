#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace bb {

// Physics demo: moves its object back and forth between two local positions with a timed
// routine, `mDuration` seconds each way and `mPause` seconds at each end. A collider on the
// object follows it, pushing the balls it meets.
class DemoMover : public Component {
    BB_COMPONENT(DemoMover)
public:
    Vector3 mFrom{-2, 0, 0};
    Vector3 mTo{2, 0, 0};
    float mDuration = 2.0f;
    float mPause = 0.5f;

    int GetLegs() const { return mLegs; }

    void BindFields(FieldBinder& b) override;
    void Start() override;

private:
    Routine Shuttle();
    int mLegs = 0;
};

} // namespace bb
