#pragma once

#include "device/DesktopActivity.h"
#include "device/DesktopAdNetworks.h"
#include "device/DeviceBridge.h"
#include "device/TestAdRunner.h"
#include "device/TestAdScreen.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/host/WindowHost.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bb::test {

// What the game heard, in order: notifications, and the pause and resume the probe got.
struct Heard {
    std::string what;
    uint64_t frame;
    bool inFrame;     // inside the frame loop (between the first Foreground and the EndFrame phase)
    bool adShowing;   // AdNetworks::IsFullScreenAdShowing at the time
};

// The game's side of the scene: it hears pause and resume, counts its Updates and notes a back
// key it saw.
class GameSide : public Component {
public:
    std::function<void(const std::string&)> note;
    int updates = 0;
    int backKeys = 0;
    void OnApplicationPause(bool paused) override
    {
        if (note)
            note(paused ? "pause" : "resume");
    }
    void Update() override
    {
        ++updates;
        backKeys += Input::BackKeyDown() ? 1 : 0;
    }
};

// A headless engine with the off-screen renderer, a camera, the game's canvas with one button
// over the whole view, and the emulated phone with its test ad networks (installed by Install
// with the settings a test gives). Frames are real 1/60 s frames.
class TestAdFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = WindowHost::Open(engine, {.mode = WindowHost::Mode::Headless});
        ASSERT_NE(host, nullptr);
        GameObject::Create("Camera")->AddComponent<Camera>()->backgroundColor = Color(0, 0, 0, 1);
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* button = GameObject::Create("GameButton", canvas);
        RectData& r = button->GetRectData();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.sizeDelta = {0, 0};
        button->AddComponent<Image>()->SetColor(Color::FromBytes(40, 160, 40));
        gameButton = button->AddComponent<Button>();
        gameButton->onClick.AddListener([this] { ++gameClicks; });
        game = GameObject::Create("Game")->AddComponent<GameSide>();
        game->note = [this](const std::string& what) { Hear(what); };
        engine.AddService(FramePhase::Foreground, [this] { inFrame = true; });
        engine.AddService(FramePhase::EndFrame, [this] { inFrame = false; });
        engine.Frame();
    }
    void TearDown() override { DeviceBridge::Uninstall(); }

    void Install(const std::string& settings = "{}", uint64_t seed = 7)
    {
        DeviceBridge::Install(
            std::make_unique<DesktopActivity>("com.bounceback.game", "BounceBack", std::vector<std::string>{}));
        auto made = std::make_unique<DesktopAdNetworks>(TestAdSettings::Parse(settings, "test"), seed);
        networks = made.get();
        DeviceBridge::SetAdNetworks(std::move(made));
    }

    void Hear(const std::string& what)
    {
        heard.push_back({what, Time::FrameCount(), inFrame, networks && networks->IsFullScreenAdShowing()});
    }
    std::vector<std::string> HeardNames() const
    {
        std::vector<std::string> names;
        for (const Heard& h : heard)
            names.push_back(h.what);
        return names;
    }
    int HeardCount(const std::string& what) const
    {
        int n = 0;
        for (const Heard& h : heard)
            n += h.what == what;
        return n;
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }
    // Seconds of frames, at 60 a second.
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

    // A click on the control bound to `action` (a test ad's), through the real pointer path:
    // press in the next frame, release and click in the one after.
    void Press(const std::string& action)
    {
        GameObject* control = EventSystem::FindControlByAction(action);
        ASSERT_NE(control, nullptr) << "no active control for " << action;
        ASSERT_TRUE(EventSystem::QueueClick(engine.GetInput(), control));
        Frames(2);
    }
    void BackKey()
    {
        engine.GetInput().QueueKey(KeyCode::Escape, true);
        engine.Frame();
        engine.GetInput().QueueKey(KeyCode::Escape, false);
    }
    // A click on the game view at screen pixel (x, y from the bottom).
    void ClickAt(float x, float y)
    {
        engine.GetInput().QueuePointerMove({x, y});
        engine.GetInput().QueuePointerButton(0, true, {x, y});
        engine.Frame();
        engine.GetInput().QueuePointerButton(0, false, {x, y});
        engine.Frame();
    }

    TestAdScreen* AdScreen() const { return networks->Runner().Screen(); }

    // The game view as the player sees it; 0xRRGGBB at (x, y) with y from the top.
    uint32_t PixelAt(int x, int y)
    {
        if (!host->GetRenderer().CaptureGameView(pixels))
            return 0xFFFFFFFFu;
        return pixels[static_cast<size_t>(y) * Screen::kWidth + static_cast<size_t>(x)] & 0xFFFFFFu;
    }

    Engine engine;
    std::unique_ptr<WindowHost> host;
    DesktopAdNetworks* networks = nullptr;
    GameSide* game = nullptr;
    Button* gameButton = nullptr;
    int gameClicks = 0;
    bool inFrame = false;
    std::vector<Heard> heard;
    std::vector<uint32_t> pixels;
};

} // namespace bb::test
