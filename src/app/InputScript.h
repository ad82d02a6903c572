#pragma once

#include "engine/Engine.h"
#include "engine/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bb {

// Scripted input for end-to-end runs (--input FILE). One event a line, each at a frame:
//
//   120 press UIHome.OnPlay        a click at the centre of the first active, interactable
//                                  control bound to that action, through the real event path
//   200 click 360 100              a click at canvas point (360, 100)
//   240 drag 100 150 600 150 30    press at the first point, move there over 30 frames, release
//   300 key back                   the back key
//
// Canvas points are UI units from the bottom-left corner of the 720 x 1280 canvas (the same as
// game-view screen pixels). Blank lines and lines starting with '#' are ignored; a malformed line
// is logged with its file and line number and skipped.
class InputScript {
public:
    struct Step {
        uint64_t frame = 0;
        enum class Kind { Press, Click, Drag, Key } kind = Kind::Click;
        std::string action;
        Vector2 from, to;
        int frames = 0;
    };

    bool Load(const std::string& path);
    bool Parse(const std::string& text, const std::string& sourceName);
    const std::vector<Step>& Steps() const { return mSteps; }

    // Feeds the steps to the engine's input at their frames (events for frame N are queued at
    // the end of frame N - 1, before that frame reads input).
    void Attach(Engine& engine);

private:
    void QueueFor(Engine& engine, uint64_t frame);

    std::vector<Step> mSteps;
    struct Pending {
        uint64_t frame;
        enum class Kind { Down, Up, Move, KeyDown, KeyUp, Press } kind;
        Vector2 at;
        std::string action;
    };
    std::vector<Pending> mPending; // expanded per frame
    size_t mNext = 0;
};

} // namespace bb
