#pragma once

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <string>

namespace bb::test {

// A camera and a root canvas in a fresh engine, with helpers that feed the pointer the way a
// window would and step real frames. Canvas points are UI units from the canvas centre; with the
// default camera one UI unit is one screen pixel.
class UiFixture : public ::testing::Test {
protected:
    UiFixture()
    {
        GameObject::Create("Camera")->AddComponent<Camera>();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
    }

    static Vector2 ScreenOf(Vector2 canvasPoint) { return {360 + canvasPoint.x, 640 + canvasPoint.y}; }

    // A UI node centred at `centre` (anchored to the parent's centre) of `size`.
    GameObject* Node(const std::string& name, GameObject* parent, Vector2 centre, Vector2 size)
    {
        GameObject* n = GameObject::Create(name, parent ? parent : canvas);
        n->GetRectData().sizeDelta = size;
        n->SetAnchoredPosition(centre);
        return n;
    }
    // A node with an image that catches the pointer.
    GameObject* Panel(const std::string& name, GameObject* parent, Vector2 centre, Vector2 size)
    {
        GameObject* n = Node(name, parent, centre, size);
        n->AddComponent<Image>();
        return n;
    }

    void Press(Vector2 canvasPoint)
    {
        const Vector2 p = ScreenOf(canvasPoint);
        engine.GetInput().QueuePointerMove(p);
        engine.GetInput().QueuePointerButton(0, true, p);
        engine.Frame();
    }
    void MoveTo(Vector2 canvasPoint)
    {
        engine.GetInput().QueuePointerMove(ScreenOf(canvasPoint));
        engine.Frame();
    }
    void Release(Vector2 canvasPoint)
    {
        engine.GetInput().QueuePointerButton(0, false, ScreenOf(canvasPoint));
        engine.Frame();
    }
    void Click(Vector2 canvasPoint)
    {
        Press(canvasPoint);
        Release(canvasPoint);
    }
    // Press at `from`, move in `steps` equal frames to `to`, release there.
    void Drag(Vector2 from, Vector2 to, int steps)
    {
        Press(from);
        for (int i = 1; i <= steps; ++i)
            MoveTo(Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
        Release(to);
    }

    Engine engine;
    GameObject* canvas = nullptr;
};

} // namespace bb::test
