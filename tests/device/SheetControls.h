#pragma once

// Reading and pressing the emulated phone's sheets (store, share) in a headless engine, the way
// an input script does: labels by their path under the sheet, presses through the event path.

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

#include <string>

namespace bb::test {

// The game under a sheet: a camera and a canvas with a big button over the whole screen, whose
// clicks are counted in `clicks` (a press that reaches the game goes through the sheet). Returns
// the canvas.
inline GameObject* CreateGameUnderASheet(int& clicks)
{
    GameObject::Create("Main Camera")->AddComponent<Camera>()->backgroundColor = Color::FromBytes(250, 250, 250);
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>()->SetSortingLayerName("UI");
    GameObject* button = GameObject::Create("GameButton", canvas);
    button->GetRectData().sizeDelta = {700, 1260};
    button->AddComponent<Image>()->SetColor(Color::FromBytes(250, 250, 250));
    button->AddComponent<Button>()->onClick.AddListener([&clicks] { ++clicks; });
    return canvas;
}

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
