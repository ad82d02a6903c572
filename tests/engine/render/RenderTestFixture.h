#pragma once

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/host/WindowHost.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace bb::test {

// A headless engine with the off-screen renderer, a camera with a black background and an
// empty root canvas. Pixels are read back as the player would see them (720 x 1280, rows from
// the top).
class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<Engine>();
        host = WindowHost::Open(*engine, {.mode = WindowHost::Mode::Headless});
        ASSERT_NE(host, nullptr);
        GameObject* cam = GameObject::Create("Main Camera");
        cam->AddComponent<Camera>()->backgroundColor = Color(0, 0, 0, 1);
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override
    {
        host.reset();
        engine.reset();
    }

    // A UI node under `parent` with its centre at `centre` (UI units from the canvas centre).
    GameObject* AddNode(const char* name, Vector2 centre, Vector2 size, GameObject* parent = nullptr)
    {
        GameObject* node = GameObject::Create(name, parent ? parent : canvas);
        node->GetRectData().sizeDelta = size;
        node->SetAnchoredPosition(centre);
        return node;
    }
    Image* AddImage(const char* name, Vector2 centre, Vector2 size, Color color, GameObject* parent = nullptr)
    {
        Image* image = AddNode(name, centre, size, parent)->AddComponent<Image>();
        image->SetColor(color);
        return image;
    }

    void Capture() { ASSERT_TRUE(host->GetRenderer().CaptureGameView(pixels)); }
    // The pixel at game-view point (x, y) with y from the top, as 0xAARRGGBB.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * Screen::kWidth + static_cast<size_t>(x)]; }
    // The pixel at a canvas position (UI units from the centre, y up).
    uint32_t AtCanvas(float x, float y) const
    {
        return At(static_cast<int>(Screen::kWidth / 2 + x), static_cast<int>(Screen::kHeight / 2 - y));
    }
    static uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowHost> host;
    GameObject* canvas = nullptr;
    std::vector<uint32_t> pixels;
};

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0x000000, kWhite = 0xFFFFFF;

} // namespace bb::test
