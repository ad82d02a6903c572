#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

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
//   +30 press UIPause.BackHome     "+N": N frames after the line before (or after its wait ended)
//   310 wait UIContinue.Continue   holds the script until a control bound to that action can be
//                                  touched: active, interactable, its centre on the screen and
//                                  nothing drawn over it
//   900 quit                       ends the run there, through the same exit as its last frame
//
// A wait stops the script's clock: while it holds, no frame of the script passes (a drag under
// way stays where it is), and every later line comes as many game frames later as the wait took.
// So the game's own pace (a server's answer, a game that lasts as long as its balls) never has to
// be guessed in frames. Within its frame a wait comes first. A run that ends while a wait holds
// logs what it was waiting for.
//
// Canvas points are UI units from the bottom-left corner of the 720 x 1280 canvas (the same as
// game-view screen pixels). Blank lines and lines starting with '#' are ignored; a malformed line
// is logged with its file and line number and skipped. Events are made frame by frame as the run
// reaches them, so a script costs memory in proportion to its lines, however long its drags.
class InputScript {
public:
    struct Step {
        uint64_t frame = 0;
        enum class Kind { Press, Click, Drag, Key, Wait, Quit } kind = Kind::Click;
        std::string action;
        Vector2 from, to;
        int frames = 0;
    };

    // The most a script file may hold: far more than any scripted run needs.
    static constexpr size_t kMaxBytes = 4u << 20;

    enum class LoadResult { Clean, Malformed, Unreadable };
    // Reads and parses a script file. Unreadable: the file is not a regular file of at most
    // kMaxBytes (or cannot be opened); `why` says which, and no step is kept. Malformed: some
    // lines were skipped (each logged).
    LoadResult Load(const std::string& path, std::string& why);
    bool Parse(const std::string& text, const std::string& sourceName);
    const std::vector<Step>& Steps() const { return mSteps; }

    // Feeds the steps to the engine's input at their frames (events for frame N are queued at
    // the end of frame N - 1, before that frame reads input).
    void Attach(Engine& engine);

    // Game frames the waits have held the script so far.
    uint64_t WaitedFrames() const { return mWaited; }
    // The action a wait is holding the script for now, "" when none is.
    const std::string& WaitingFor() const { return mWaitingFor; }

private:
    // Queues the events of every frame up to `frame` that are not queued yet. Within a frame the
    // events of overlapping steps follow the order of their lines.
    void QueueFor(Engine& engine, uint64_t frame);
    // The one event (if any) that `step` has in `frame`; `due` is the frame the caller queues for.
    void QueueStepEvent(Engine& engine, const Step& step, uint64_t frame, uint64_t due);
    static uint64_t LastFrame(const Step& step);
    // Whether every wait that begins in script frame mNextFrame is over (logged when one ends).
    bool WaitsOver(uint64_t due);

    std::vector<Step> mSteps;     // in line order
    std::vector<size_t> mByStart; // indices into mSteps by first frame, then line
    size_t mNextStart = 0;        // the next entry of mByStart to begin
    std::vector<size_t> mLive;    // steps begun and not yet finished, in line order
    uint64_t mNextFrame = 0;      // the first script frame whose events are not queued yet
    uint64_t mWaited = 0;         // game frame = script frame + mWaited
    uint64_t mWaitStart = 0;      // the game frame the wait under way began
    std::string mWaitingFor;
};

} // namespace bb
