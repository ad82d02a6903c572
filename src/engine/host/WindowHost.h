#pragma once

#include "engine/host/FrameTimes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace bb {

class Engine;
class Renderer;

// Where frames go: a resizable desktop window, or an off-screen 720 x 1280 picture for headless
// runs (software renderer, no display and no SDL video at all).
//
// The window shows the portrait game view letterboxed at any size, sharp on high-DPI screens
// (it draws at the renderer's output size). Logical frames run at the engine's target rate
// (60 Hz) whatever the display refresh: real time accumulates and one engine frame runs per
// 1/60 s, at most kMaxCatchUp in a row after a stall, and only the last of them is drawn and
// presented. Minimising the window, or losing focus after having had it, pauses the application
// (Engine::SetApplicationPaused) and stops the frames; restoring or regaining focus resumes it.
// A foreground screen's pause (a full-screen ad) keeps the frames going. Mouse buttons and
// motion reach the engine's input in game-view pixels (origin bottom left); Escape is the back
// key. Closing the window quits. While a window is open the audio system opens the sound device
// (AudioSystem::SetPreferredOutput); headless runs keep the null output.
//
// Between frames the loop sleeps until the next one is due. Where OpenGL is drawn by the CPU
// (llvmpipe and the like: virtual machines, remote desktops, Xvfb) the window uses SDL's software
// renderer instead, which draws the same frames for about a quarter of the CPU. Whenever SDL's
// software renderer draws the window (that case, SDL_RENDER_DRIVER=software, no accelerated
// renderer at all), the frames are drawn by the engine's own rasteriser into a picture of the
// window's size, exactly as a headless run draws them, and SDL only copies that picture into the
// window (Renderer::DrawInOwnPicture): a headless screenshot is what such a window shows. A
// graphics card draws by OpenGL's rules (edges, filtered textures), close to that picture but not
// equal to it.
class WindowHost {
public:
    enum class Mode { Window, Headless };
    struct Options {
        Mode mode = Mode::Window;
        int width = 0, height = 0; // window size in points; 0 fits the desktop
        bool vsync = true;
        std::string title = "BounceBack";
        // Headless runs draw only the frames that are captured unless this is set.
        bool drawEveryFrame = false;
        // Headless runs play their frames as fast as they can unless this is set; then they keep
        // to the frame rate as a window does, so answers from the network come at the frame a
        // player would see them (game time stays exactly 1/60 s a frame either way).
        bool realTime = false;
    };

    // Opens the window or the off-screen target and installs the renderer on `engine`. Null
    // after one log line when it cannot (no display: the line points to --headless).
    static std::unique_ptr<WindowHost> Open(Engine& engine, const Options& options);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    static WindowHost* Current();

    Renderer& GetRenderer() { return *mRenderer; }
    // The desktop window (null when headless), for placing real pointer events in tests.
    SDL_Window* GetSdlWindow() const { return mWindow; }
    bool IsHeadless() const { return mMode == Mode::Headless; }
    bool HasVsync() const { return mVsync; }

    // Runs until the game quits, the window closes, a stop signal comes (StopSignal) or
    // Time::FrameCount reaches `lastFrame`; the frame under way always finishes. Headless runs
    // step the engine back to back with exactly 1/60 s per frame.
    void Run(std::optional<uint64_t> lastFrame);

    // The wall time of each frame Run has stepped (the frame's own work, without the wait for
    // the next one).
    const FrameTimes& GetFrameTimes() const { return mFrameTimes; }

    // Handles one window or input event (the loop calls it; tests feed their own).
    void HandleEvent(const SDL_Event& event);
    // Minimises the window, as the phone's "send to background" does; false when headless.
    bool Minimise();
    // The phone's "send to background": minimises the window, and where it is still shown a
    // second later (a desktop without a window manager, as under Xvfb) ends the run as closing
    // the window does. False when headless (nothing to send anywhere).
    bool SendToBack();
    static constexpr double kSendToBackCheckSeconds = 1.0;

    static constexpr int kMaxCatchUp = 4;

private:
    WindowHost(Engine& engine, Mode mode);
    void UpdateOutputSize();
    void Repaint();
    void TimedFrame();

    Engine& mEngine;
    Mode mMode;
    bool mRealTime = false;
    SDL_Window* mWindow = nullptr;
    SDL_Surface* mSurface = nullptr;
    std::unique_ptr<Renderer> mRenderer;
    bool mVsync = false;
    bool mHadFocus = false;
    bool mMinimised = false;
    // When SendToBack last asked for the window to go (checked a second later).
    std::optional<std::chrono::steady_clock::time_point> mSentToBackAt;
    void CheckSentToBack();
    bool mFocused = false;
    bool mVideoStarted = false;
    // The window asks the audio system for the sound device; what was asked before comes back
    // when the window goes.
    bool mAskedForSound = false;
    bool mSoundWasAsked = false;
    FrameTimes mFrameTimes;
};

} // namespace bb
