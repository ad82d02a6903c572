/*
 * Turns a text script into steps and plays them into the engine's input queue, one script frame at
 * a time. Parse keeps the steps in line order beside an index sorted by start frame. At the end of
 * each game frame QueueFor begins the steps that are due, queues what each live step has for that
 * script frame and drops the finished ones. A wait that is not over holds the script frame back,
 * and mWaited records how far the game's frame count has run ahead of the script's.
 */
#include "app/InputScript.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Files.h"
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <sstream>

namespace bb {

InputScript::LoadResult InputScript::Load(const std::string& path, std::string& why)
{
    // A script is outside input like any other file: a pipe or a device would block or never
    // end, and a huge file would be held whole.
    FileReadResult read = Files::ReadRegular(path, kMaxBytes);
    if (!read) {
        why = std::move(read.message);
        Parse({}, path);
        return LoadResult::Unreadable;
    }
    return Parse(read.data, path) ? LoadResult::Clean : LoadResult::Malformed;
}

// A line that cannot be read makes the result false but does not stop the parse: the good lines
// around it are kept and play. Afterwards the play-back state is set to the start of the script.
bool InputScript::Parse(const std::string& text, const std::string& sourceName)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool clean = true;
    uint64_t previousFrame = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream words(line);
        Step step;
        std::string at, verb;
        bool ok = static_cast<bool>(words >> at >> verb);
        if (ok) {
            // "N" or "+N" (after the line before); digits only, so no sign or exponent slips in.
            const bool relative = at[0] == '+';
            const std::string digits = relative ? at.substr(1) : at;
            // Twelve digits at most fit a uint64_t with room to spare, so stoull cannot throw
            // here.
            ok = !digits.empty() && digits.size() <= 12 &&
                 digits.find_first_not_of("0123456789") == std::string::npos;
            if (ok)
                step.frame = std::stoull(digits) + (relative ? previousFrame : 0);
        }
        if (ok && verb == "press") {
            step.kind = Step::Kind::Press;
            ok = static_cast<bool>(words >> step.action) && step.action.find('.') != std::string::npos;
        } else if (ok && verb == "click") {
            step.kind = Step::Kind::Click;
            ok = static_cast<bool>(words >> step.from.x >> step.from.y);
        } else if (ok && verb == "drag") {
            step.kind = Step::Kind::Drag;
            ok = static_cast<bool>(words >> step.from.x >> step.from.y >> step.to.x >> step.to.y >> step.frames) &&
                 step.frames > 0 && step.frames < 100000;
        } else if (ok && verb == "key") {
            std::string key;
            step.kind = Step::Kind::Key;
            ok = static_cast<bool>(words >> key) && key == "back";
        } else if (ok && verb == "wait") {
            step.kind = Step::Kind::Wait;
            ok = static_cast<bool>(words >> step.action) && step.action.find('.') != std::string::npos;
        } else if (ok && verb == "quit") {
            step.kind = Step::Kind::Quit;
        } else {
            ok = false;
        }
        std::string extra;
        // A word left over after a complete command refuses the whole line, so a drag with a
        // number too many is reported and not half obeyed.
        if (ok && (words >> extra))
            ok = false;
        if (!ok) {
            Log::Error("InputScript: {}:{}: cannot read '{}' (expected FRAME or +FRAMES, then press Class.Operation | "
                       "click X Y | drag X1 Y1 X2 Y2 FRAMES | key back | wait Class.Operation | quit)",
                       sourceName, number, Log::Quote(line));
            clean = false;
            continue;
        }
        // Only an accepted line moves the base for "+N": after a good line at 300 and a malformed
        // one at 310, "+30" means 330.
        previousFrame = step.frame;
        mSteps.push_back(step);
    }

    mByStart.resize(mSteps.size());
    for (size_t i = 0; i < mSteps.size(); ++i)
        mByStart[i] = i;
    // Lines may stand in any frame order. The stable sort keeps steps that start in the same frame
    // in the order of their lines.
    std::stable_sort(mByStart.begin(), mByStart.end(),
                     [&](size_t a, size_t b) { return mSteps[a].frame < mSteps[b].frame; });
    mNextStart = 0;
    mLive.clear();
    mNextFrame = 0;
    mWaited = 0;
    mWaitingFor.clear();
    return clean;
}

// The script frame of the step's last event, after which QueueFor drops it. A click or key is
// pressed in one frame and released in the next. A drag at 240 over 30 frames presses at 240,
// moves from 241 to 270 and releases at 271. This must agree with the offsets in QueueStepEvent,
// or a release would be lost.
uint64_t InputScript::LastFrame(const Step& step)
{
    switch (step.kind) {
    case Step::Kind::Press:
    case Step::Kind::Wait:
    case Step::Kind::Quit: return step.frame;
    case Step::Kind::Click:
    case Step::Kind::Key: return step.frame + 1;
    case Step::Kind::Drag: return step.frame + static_cast<uint64_t>(step.frames) + 1;
    }
    return step.frame;
}

void InputScript::QueueStepEvent(Engine& engine, const Step& s, uint64_t frame, uint64_t due)
{
    Input& input = engine.GetInput();
    const uint64_t offset = frame - s.frame;
    switch (s.kind) {
    case Step::Kind::Press:
        // The control is looked up when the press is queued, not when the script is read. If none
        // is found, the press is skipped with a warning and the script goes on; a wait line before
        // it avoids that.
        if (GameObject* control = EventSystem::FindControlByAction(s.action)) {
            Log::Info("InputScript: frame {}: press {} ({})", due, Log::Quote(s.action), control->GetPath());
            EventSystem::QueueClick(input, control);
        } else {
            Log::Warn("InputScript: frame {}: no active control is bound to {}", due, Log::Quote(s.action));
        }
        break;
    case Step::Kind::Click: input.QueuePointerButton(0, offset == 0, s.from); break;
    case Step::Kind::Key: input.QueueKey(KeyCode::Escape, offset == 0); break;
    case Step::Kind::Wait: break; // over by now (WaitsOver)
    case Step::Kind::Quit:
        Log::Info("InputScript: frame {}: quit", due);
        engine.Quit();
        break;
    case Step::Kind::Drag:
        if (offset == 0) {
            input.QueuePointerButton(0, true, s.from);
        } else if (offset <= static_cast<uint64_t>(s.frames)) {
            // Offset 15 of 30 gives t = 0.5, so a drag from x 100 to x 600 is then at 350. The
            // last move, at t = 1, already reaches the end point, one frame before the release.
            const float t = static_cast<float>(offset) / static_cast<float>(s.frames);
            input.QueuePointerMove(Vector2::Lerp(s.from, s.to, t));
        } else {
            input.QueuePointerButton(0, false, s.to);
        }
        break;
    }
}

bool InputScript::WaitsOver(uint64_t due)
{
    for (const size_t index : mLive) {
        const Step& step = mSteps[index];
        if (step.kind != Step::Kind::Wait || step.frame != mNextFrame)
            continue;
        if (!EventSystem::CanTouch(EventSystem::FindControlByAction(step.action))) {
            // The start is noted and logged only on the first failed try; later tries for the same
            // wait find the name set and stay quiet.
            if (mWaitingFor.empty()) {
                mWaitingFor = step.action;
                mWaitStart = due;
                Log::Info("InputScript: frame {}: waiting for {}", due, Log::Quote(step.action));
            }
            return false;
        }
        if (!mWaitingFor.empty()) {
            Log::Info("InputScript: frame {}: {} can be pressed after {} frames", due, Log::Quote(step.action),
                      due - mWaitStart);
            mWaitingFor.clear();
        }
    }
    return true;
}

void InputScript::QueueFor(Engine& engine, uint64_t frame)
{
    for (;;) {
        if (mLive.empty()) {
            // Every step has begun and finished, so nothing is left to queue.
            if (mNextStart == mByStart.size())
                return;
            // Nothing under way: skip the quiet frames up to the next step.
            mNextFrame = std::max(mNextFrame, mSteps[mByStart[mNextStart]].frame);
        }
        // The next script frame, shifted by the time spent waiting, belongs to a later game frame.
        if (mNextFrame + mWaited > frame)
            return;
        while (mNextStart < mByStart.size() && mSteps[mByStart[mNextStart]].frame <= mNextFrame) {
            const size_t step = mByStart[mNextStart++];
            // Steps begin in frame order but mLive is sorted by line, so a step is inserted by its
            // index. The events of overlapping steps then come out in line order.
            mLive.insert(std::upper_bound(mLive.begin(), mLive.end(), step), step);
        }
        // Waits are checked before anything of this script frame is queued, so a press on the same
        // frame as a wait is held with it.
        if (!WaitsOver(frame)) {
            // The script's clock stands still: this script frame is tried again for the next
            // game frame.
            mWaited = frame + 1 - mNextFrame;
            return;
        }
        for (const size_t step : mLive)
            QueueStepEvent(engine, mSteps[step], mNextFrame, frame);
        // Runs after the events are queued, so a step's last event goes out before the step is
        // dropped.
        std::erase_if(mLive, [&](size_t step) { return LastFrame(mSteps[step]) <= mNextFrame; });
        ++mNextFrame;
    }
}

// Queues for the coming frame at once, since the service first runs at the end of a frame. The
// service keeps a pointer to this script, which must therefore outlive the engine's use of it.
void InputScript::Attach(Engine& engine)
{
    QueueFor(engine, Time::FrameCount() + 1);
    engine.AddService(FramePhase::EndFrame, [this, &engine] { QueueFor(engine, Time::FrameCount() + 1); });
}

} // namespace bb
