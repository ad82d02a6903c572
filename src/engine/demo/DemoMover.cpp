/*
 * Start launches one endless routine that carries the object between its two ends, pausing and
 * swapping them after each leg.
 */
#include "engine/demo/DemoMover.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <utility>

namespace bb {

void DemoMover::BindFields(FieldBinder& b)
{
    b.Bind("mFrom", mFrom);
    b.Bind("mTo", mTo);
    b.Bind("mDuration", mDuration);
    b.Bind("mPause", mPause);
}

void DemoMover::Start() { StartRoutine(Shuttle()); }

Routine DemoMover::Shuttle()
{
    Vector3 from = mFrom, to = mTo;
    GameObject* self = GetGameObject(); // the routine ends with its object, so this stays valid
    while (true) {
        const double start = Time::Now();
        float t = 0;
        while (t < 1.0f) {
            // Progress is elapsed game time over the duration: 0.5 s into a 2 s leg gives t =
            // 0.25. The clamp to 1 ends each leg exactly on its target, and a duration of zero or
            // less jumps there at once.
            t = mDuration > 0 ? std::min(1.0f, static_cast<float>((Time::Now() - start) / mDuration)) : 1.0f;
            self->SetLocalPosition(Vector3::Lerp(from, to, t));
            co_await WaitFrame{};
        }
        ++mLegs;
        co_await WaitSeconds(mPause);
        std::swap(from, to);
    }
}

} // namespace bb
