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
                       sourceName, number, line);
            clean = false;
            continue;
        }
        mSteps.push_back(step);
    }

    mPending.clear();
    for (const Step& s : mSteps) {
        switch (s.kind) {
        case Step::Kind::Press: mPending.push_back({s.frame, Pending::Kind::Press, {}, s.action}); break;
        case Step::Kind::Click:
            mPending.push_back({s.frame, Pending::Kind::Down, s.from, {}});
            mPending.push_back({s.frame + 1, Pending::Kind::Up, s.from, {}});
            break;
        case Step::Kind::Drag:
            mPending.push_back({s.frame, Pending::Kind::Down, s.from, {}});
            for (int i = 1; i <= s.frames; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(s.frames);
                mPending.push_back({s.frame + static_cast<uint64_t>(i), Pending::Kind::Move, Vector2::Lerp(s.from, s.to, t), {}});
            }
            mPending.push_back({s.frame + static_cast<uint64_t>(s.frames) + 1, Pending::Kind::Up, s.to, {}});
            break;
        case Step::Kind::Key:
            mPending.push_back({s.frame, Pending::Kind::KeyDown, {}, {}});
            mPending.push_back({s.frame + 1, Pending::Kind::KeyUp, {}, {}});
            break;
        }
    }
    std::stable_sort(mPending.begin(), mPending.end(), [](const Pending& a, const Pending& b) { return a.frame < b.frame; });
    mNext = 0;
    return clean;
}

void InputScript::QueueFor(Engine& engine, uint64_t frame)
{
    Input& input = engine.GetInput();
    while (mNext < mPending.size() && mPending[mNext].frame <= frame) {
        const Pending& p = mPending[mNext++];
        switch (p.kind) {
        case Pending::Kind::Down: input.QueuePointerButton(0, true, p.at); break;
        case Pending::Kind::Up: input.QueuePointerButton(0, false, p.at); break;
        case Pending::Kind::Move: input.QueuePointerMove(p.at); break;
        case Pending::Kind::KeyDown: input.QueueKey(KeyCode::Escape, true); break;
        case Pending::Kind::KeyUp: input.QueueKey(KeyCode::Escape, false); break;
        case Pending::Kind::Press:
            if (GameObject* control = EventSystem::FindControlByAction(p.action)) {
                Log::Info("InputScript: frame {}: press {} ({})", frame, p.action, control->GetPath());
                EventSystem::QueueClick(input, control);
            } else {
                Log::Warn("InputScript: frame {}: no active control is bound to {}", frame, p.action);
            }
            break;
        }
    }
}

void InputScript::Attach(Engine& engine)
{
    QueueFor(engine, Time::FrameCount() + 1);
    // A script also presses the controls of a system screen (the store sheet) over the paused game.
    engine.AddService(FramePhase::EndFrame, [this, &engine] { QueueFor(engine, Time::FrameCount() + 1); },
                      Engine::ServiceRun::AlsoSystemFrames);
}

} // namespace bb
