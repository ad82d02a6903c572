#include "app/InputScript.h"

#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace bb {

bool InputScript::Load(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        Log::Error("InputScript: cannot read {}", path);
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return Parse(buffer.str(), path);
}

bool InputScript::Parse(const std::string& text, const std::string& sourceName)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool clean = true;
    while (std::getline(lines, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream words(line);
        Step step;
        std::string verb;
        long long frame = -1;
        bool ok = static_cast<bool>(words >> frame >> verb) && frame >= 0;
        step.frame = static_cast<uint64_t>(frame);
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
        } else {
            ok = false;
        }
        std::string extra;
        if (ok && (words >> extra))
            ok = false;
        if (!ok) {
            Log::Error("InputScript: {}:{}: cannot read '{}' (expected FRAME press Class.Operation | click X Y | "
                       "drag X1 Y1 X2 Y2 FRAMES | key back)",
                       sourceName, number, Log::Quote(line));
            clean = false;
            continue;
        }
        mSteps.push_back(step);
    }

    mByStart.resize(mSteps.size());
    for (size_t i = 0; i < mSteps.size(); ++i)
        mByStart[i] = i;
    std::stable_sort(mByStart.begin(), mByStart.end(),
                     [&](size_t a, size_t b) { return mSteps[a].frame < mSteps[b].frame; });
    mNextStart = 0;
    mLive.clear();
    mNextFrame = 0;
    return clean;
}

uint64_t InputScript::LastFrame(const Step& step)
{
    switch (step.kind) {
    case Step::Kind::Press: return step.frame;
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
        if (GameObject* control = EventSystem::FindControlByAction(s.action)) {
            Log::Info("InputScript: frame {}: press {} ({})", due, Log::Quote(s.action), control->GetPath());
            EventSystem::QueueClick(input, control);
        } else {
            Log::Warn("InputScript: frame {}: no active control is bound to {}", due, Log::Quote(s.action));
        }
        break;
    case Step::Kind::Click: input.QueuePointerButton(0, offset == 0, s.from); break;
    case Step::Kind::Key: input.QueueKey(KeyCode::Escape, offset == 0); break;
    case Step::Kind::Drag:
        if (offset == 0) {
            input.QueuePointerButton(0, true, s.from);
        } else if (offset <= static_cast<uint64_t>(s.frames)) {
            const float t = static_cast<float>(offset) / static_cast<float>(s.frames);
            input.QueuePointerMove(Vector2::Lerp(s.from, s.to, t));
        } else {
            input.QueuePointerButton(0, false, s.to);
        }
        break;
    }
}

void InputScript::QueueFor(Engine& engine, uint64_t frame)
{
    for (;;) {
        if (mLive.empty()) {
            if (mNextStart == mByStart.size())
                return;
            // Nothing under way: skip the quiet frames up to the next step.
            mNextFrame = std::max(mNextFrame, mSteps[mByStart[mNextStart]].frame);
        }
        if (mNextFrame > frame)
            return;
        while (mNextStart < mByStart.size() && mSteps[mByStart[mNextStart]].frame <= mNextFrame) {
            const size_t step = mByStart[mNextStart++];
            mLive.insert(std::upper_bound(mLive.begin(), mLive.end(), step), step);
        }
        for (const size_t step : mLive)
            QueueStepEvent(engine, mSteps[step], mNextFrame, frame);
        std::erase_if(mLive, [&](size_t step) { return LastFrame(mSteps[step]) <= mNextFrame; });
        ++mNextFrame;
    }
}

void InputScript::Attach(Engine& engine)
{
    QueueFor(engine, Time::FrameCount() + 1);
    engine.AddService(FramePhase::EndFrame, [this, &engine] { QueueFor(engine, Time::FrameCount() + 1); });
}

} // namespace bb
