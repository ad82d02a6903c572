#pragma once

#include <cstdint>

namespace bb {

// Game time as the frame loop advances it. Headless runs advance exactly 1/60 s a frame (or
// 1 / target frame rate); the game never scales time.
class Time {
public:
    static double Now() { return sTime; }                 // game seconds at the current frame
    static float DeltaTime() { return sDeltaTime; }        // length of the current frame
    static float FixedDeltaTime() { return sFixedDeltaTime; }
    static uint64_t FrameCount() { return sFrame; }        // frames begun since start, from 1
    static uint64_t FixedStepCount() { return sFixedSteps; }
    static double RealtimeSinceStartup();                  // wall seconds since the engine started
    static int TargetFrameRate() { return sTargetFrameRate; }
    static void SetTargetFrameRate(int fps);

private:
    friend class Engine;
    static inline double sTime = 0;
    static inline float sDeltaTime = 1.0f / 60.0f;
    static inline float sFixedDeltaTime = 1.0f / 60.0f;
    static inline uint64_t sFrame = 0;
    static inline uint64_t sFixedSteps = 0;
    static inline int sTargetFrameRate = 60;
    static inline double sStartWall = 0;
};

} // namespace bb
