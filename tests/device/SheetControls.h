#pragma once

// Reading and pressing the emulated phone's sheets (store, share) in a headless engine, the way
// an input script does: labels by their path under the sheet, presses through the event path.

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Text.h"
#include "engine/ui/EventSystem.h"

#include <string>

namespace bb::test {

inline void RunFrames(Engine& engine, int n)
{
    for (int i = 0; i < n; ++i)
        engine.Frame();
}

// The text of the label at `path` under `root`, or a note saying it is not there.
inline std::string SheetLabel(GameObject* root, const char* path)
{
    GameObject* node = root ? root->Find(path) : nullptr;
    Text* text = node ? node->GetComponent<Text>() : nullptr;
    return text ? text->GetText() : "<no label " + std::string(path) + ">";
}

// A click on the control bound to `action`, and the frames it takes to land; false when no
// such control exists.
inline bool PressControl(Engine& engine, const char* action)
{
    GameObject* control = EventSystem::FindControlByAction(action);
    if (!control)
        return false;
    EventSystem::QueueClick(engine.GetInput(), control);
    RunFrames(engine, 3);
    return true;
}

} // namespace bb::test
