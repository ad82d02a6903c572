#pragma once

// Stepping the real engine frame by frame while something outside the frame loop (the network,
// the disk, a worker thread) is given wall time between the frames.

#include "engine/core/Engine.h"

#include <chrono>
#include <functional>
#include <thread>

namespace bb::test {

// Steps `engine` until `done` holds, letting `pause` of wall time pass after each frame; false
// when it still does not hold once `limit` has passed.
inline bool FramesUntil(Engine& engine, const std::function<bool()>& done, std::chrono::milliseconds limit,
                        std::chrono::microseconds pause = std::chrono::milliseconds(1))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        engine.Frame();
        std::this_thread::sleep_for(pause);
    }
    return true;
}

// Steps `engine` `frames` times, letting `pause` of wall time pass after each frame: room for
// what should not happen to show.
inline void StepFrames(Engine& engine, int frames, std::chrono::microseconds pause)
{
    for (int i = 0; i < frames; ++i) {
        engine.Frame();
        std::this_thread::sleep_for(pause);
    }
}

} // namespace bb::test
