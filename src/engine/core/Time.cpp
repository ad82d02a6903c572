/*
 * Measures wall time on the steady clock, which never runs backwards, and replaces a zero or
 * negative frame rate with 60.
 */
#include "engine/core/Time.h"

#include <chrono>

namespace bb {

namespace {
double WallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

double Time::RealtimeSinceStartup() { return WallSeconds() - sStartWall; }

void Time::SetTargetFrameRate(int fps) { sTargetFrameRate = fps > 0 ? fps : 60; }

} // namespace bb
