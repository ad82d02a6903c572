/*
 * Drives the engine from an SDL window or, in headless mode, from an off-screen surface. Open
 * builds the host step by step and stores what it acquires in the host, so an early return lets
 * the destructor undo just the steps already taken. Run then owns the loop: with a window it
 * passes SDL events to HandleEvent, which turns them into input, pause and quit calls on the
 * engine, and calls TimedFrame as often as the elapsed time requires. The headless loop reads no
 * SDL events and only paces its frames when real time was asked for.
 */
#include "engine/host/WindowHost.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/StopSignal.h"
#include "engine/render/Letterbox.h"
#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>

namespace bb {

namespace {
// Not an owner. It is set as the last step of a successful Open, and the destructor clears it only
// if it still points at the host being destroyed, so a failed Open leaves an earlier host current.
WindowHost* gCurrent = nullptr;

// SDL numbers the middle button before the right one, while the engine's input gets left 0, right
// 1, middle 2. Other buttons give -1, which HandleEvent drops.
int MouseButton(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

std::optional<KeyCode> Key(SDL_Keycode key)
{
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_LEFT: return KeyCode::Left;
    case SDLK_RIGHT: return KeyCode::Right;
    case SDLK_UP: return KeyCode::Up;
    case SDLK_DOWN: return KeyCode::Down;
    default: return std::nullopt;
    }
}
// The name of the OpenGL rasteriser behind `renderer` when it is one that runs on the CPU
// (Mesa's llvmpipe and softpipe, other software rasterisers); empty for a graphics card, for
// renderers that are not OpenGL, and when a renderer was asked for by name (SDL_RENDER_DRIVER).
std::string CpuGlRasteriser(SDL_Renderer* renderer)
{
    if (const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER); asked && *asked)
        return {};
    SDL_RendererInfo info{};
    // The prefix test also accepts the OpenGL ES renderers, whose names begin the same way. A
    // current context is needed because glGetString has nothing to describe without one.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string(info.name).rfind("opengl", 0) != 0 ||
        !SDL_GL_GetCurrentContext())
        return {};
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time, so this code needs no link to an OpenGL library; a failed lookup
    // counts as no known CPU rasteriser.
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name)
        return {};
    std::string text(reinterpret_cast<const char*>(name));
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software"})
        if (lower.find(cpu) != std::string::npos)
            return text;
    return {};
}

} // namespace

WindowHost::WindowHost(Engine& engine, Mode mode) : mEngine(engine), mMode(mode) {}

WindowHost* WindowHost::Current() { return gCurrent; }

std::unique_ptr<WindowHost> WindowHost::Open(Engine& engine, const Options& options)
{
    std::unique_ptr<WindowHost> host(new WindowHost(engine, options.mode));
    host->mRealTime = options.realTime;
    if (options.mode == Mode::Headless) {
        host->mSurface = SDL_CreateRGBSurfaceWithFormat(0, Screen::kWidth, Screen::kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        // A failed surface leaves this null too, so one check below covers both failures.
        SDL_Renderer* sdl = host->mSurface ? SDL_CreateSoftwareRenderer(host->mSurface) : nullptr;
        if (!sdl) {
            Log::Error("WindowHost: cannot make the off-screen picture: {}", SDL_GetError());
            return nullptr;
        }
        host->mRenderer = std::make_unique<Renderer>(engine, sdl, Screen::kWidth, Screen::kHeight,
                                                     options.drawEveryFrame ? Renderer::Schedule::EveryFrame
                                                                            : Renderer::Schedule::OnDemand);
        host->mRenderer->SetDirectTarget(host->mSurface);
        gCurrent = host.get();
        return host;
    }

    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error("WindowHost: no display available ({}); run with --headless", SDL_GetError());
        return nullptr;
    }
    host->mVideoStarted = true;
    // Without a display SDL falls back to a window-less driver; a window nobody can see is no
    // window (unless that driver was asked for by name).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    // With SDL_VIDEODRIVER=dummy the dummy driver is accepted; the same driver reached by fallback
    // ends here.
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(requested && driver == requested)) {
        Log::Error("WindowHost: no display available (only the '{}' video driver); run with --headless", driver);
        return nullptr;
    }
    int width = options.width, height = options.height;
    // One unusable dimension discards both: 800 x 0 is sized from the display, not kept 800 wide.
    // If the display cannot be measured, zeros are passed on as the usable area.
    if (width <= 0 || height <= 0) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            usable = {0, 0, 0, 0};
        Letterbox::InitialWindowSize(usable.w, usable.h, width, height);
    }
    // SDL reads this hint when a texture is created, so it has to be set before the renderer makes
    // its first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    host->mWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!host->mWindow) {
        Log::Error("WindowHost: no display available ({}); run with --headless", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(host->mWindow, 180, 320);
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    if (options.vsync)
        flags |= SDL_RENDERER_PRESENTVSYNC;
    SDL_Renderer* sdl = SDL_CreateRenderer(host->mWindow, -1, flags);
    if (!sdl) {
        Log::Warn("WindowHost: no accelerated renderer ({}); drawing in software", SDL_GetError());
        sdl = SDL_CreateRenderer(host->mWindow, -1, SDL_RENDERER_SOFTWARE);
    } else if (const std::string rasteriser = CpuGlRasteriser(sdl); !rasteriser.empty()) {
        // OpenGL drawn by the CPU (a virtual machine, a remote desktop, Xvfb) spends about four
        // times the CPU of SDL's own software renderer on the same frames: an idle home screen
        // took more than a core. Use SDL's, presenting through the window system's own picture.
        Log::Info("WindowHost: OpenGL here is drawn by the CPU ({}); drawing with the software renderer", rasteriser);
        // A window can hold only one SDL renderer, so the old one must go before the replacement
        // is created.
        SDL_DestroyRenderer(sdl);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdl = SDL_CreateRenderer(host->mWindow, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdl) {
        Log::Error("WindowHost: cannot draw into the window: {}", SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl, &info);
    // Read back from the renderer rather than taken from the options: a request for vsync may not
    // be granted, and the software fallbacks above are created without that flag.
    host->mVsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    int outW = 0, outH = 0;
    // On a high-DPI display the output can have more pixels than the window has units, so the
    // renderer gets this size and not width and height.
    SDL_GetRendererOutputSize(sdl, &outW, &outH);
    host->mRenderer = std::make_unique<Renderer>(engine, sdl, outW, outH, Renderer::Schedule::EveryFrame);
    // No graphics card draws: the engine's own rasteriser draws the frames, as in a headless run,
    // and SDL only puts them into the window.
    const bool own = (info.flags & SDL_RENDERER_SOFTWARE) != 0 && host->mRenderer->DrawInOwnPicture();
    Log::Info("WindowHost: {} x {} window ({}), {} renderer{}, output {} x {}, vsync {}", width, height, driver,
              info.name, own ? " showing the engine's own picture" : "", outW, outH, host->mVsync ? "on" : "off");
    // A game in a window is heard: its audio system opens the sound device (and falls back to
    // the null output, with one warning, when there is none).
    host->mSoundWasAsked = AudioSystem::GetPreferredOutput() == AudioSystem::Output::Device;
    host->mAskedForSound = true;
    AudioSystem::SetPreferredOutput(AudioSystem::Output::Device);
    gCurrent = host.get();
    return host;
}

WindowHost::~WindowHost()
{
    if (gCurrent == this)
        gCurrent = nullptr;
    // Set only near the end of a windowed Open, so a headless or half-opened host leaves the sound
    // preference alone.
    if (mAskedForSound)
        AudioSystem::SetPreferredOutput(mSoundWasAsked ? AudioSystem::Output::Device : AudioSystem::Output::Null);
    mRenderer.reset(); // the SDL renderer goes before its window or surface
    if (mWindow)
        SDL_DestroyWindow(mWindow);
    if (mSurface)
        SDL_FreeSurface(mSurface);
    if (mVideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void WindowHost::UpdateOutputSize()
{
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(mRenderer->OutputSdl(), &w, &h);
    mRenderer->SetOutputSize(w, h);
}

// Draws and shows the current state without running an engine frame; HandleEvent needs this while
// the engine is suspended, when Run produces no frames. The result of TakeFrameDrawn is dropped
// because the picture has just been presented, and Run presents whenever that call returns true.
void WindowHost::Repaint()
{
    mRenderer->Render();
    mRenderer->Present();
    mRenderer->TakeFrameDrawn();
}

bool WindowHost::Minimise()
{
    if (!mWindow)
        return false;
    SDL_MinimizeWindow(mWindow);
    return true;
}

// Minimising is only a request to the window system, so the time is noted for CheckSentToBack to
// see later whether it took effect. Another call restarts the wait. Returns false when there is no
// window.
bool WindowHost::SendToBack()
{
    if (!Minimise())
        return false;
    mSentToBackAt = std::chrono::steady_clock::now();
    return true;
}

void WindowHost::CheckSentToBack()
{
    if (!mSentToBackAt || !mWindow)
        return;
    if (std::chrono::steady_clock::now() - *mSentToBackAt < std::chrono::duration<double>(kSendToBackCheckSeconds))
        return;
    // Cleared before the verdict, so one request is judged once.
    mSentToBackAt.reset();
    const Uint32 flags = SDL_GetWindowFlags(mWindow);
    // Either source is enough: the flag HandleEvent keeps from window events, or the state SDL
    // reports now.
    if (mMinimised || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0)
        return;
    Log::Info("WindowHost: the window is still shown a second after it was sent to the background (no window "
              "manager minimised it); the game ends as if its window had been closed");
    mEngine.Quit();
}

void WindowHost::HandleEvent(const SDL_Event& e)
{
    // No case returns early, so control reaches the audio update after the switch whatever the
    // event was, and the pause cases need not touch the sound themselves.
    switch (e.type) {
    case SDL_QUIT:
        mEngine.Quit();
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        mEngine.SetApplicationPaused(true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        mEngine.SetApplicationPaused(false);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            mMinimised = true;
            mEngine.SetApplicationPaused(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            mMinimised = false;
            // A window that has never had focus is not held paused for lacking it. One that lost
            // focus and is then restored stays paused until focus returns.
            if (mFocused || !mHadFocus)
                mEngine.SetApplicationPaused(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            mHadFocus = mFocused = true;
            // Focus gained while still minimised is only recorded; the restore event then finds
            // mFocused set and resumes.
            if (!mMinimised)
                mEngine.SetApplicationPaused(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            mFocused = false;
            // Ignored before the first focus gain, so a window that starts without focus keeps
            // running.
            if (mHadFocus)
                mEngine.SetApplicationPaused(true);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            // SDL can send both size events for one resize; the second merely repeats the query.
            // The new size has to be set before the repaint below, or the paused picture would be
            // drawn for the old one.
            if (mRenderer && mWindow)
                UpdateOutputSize();
            if (mEngine.IsSuspended() && mWindow)
                Repaint();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (mEngine.IsSuspended() && mWindow)
                Repaint();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!mWindow || !mRenderer)
            break;
        // Mouse events come in window units, not output pixels, so the letterbox conversion is
        // given the window's size.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(mWindow, &ww, &wh);
        const bool motion = e.type == SDL_MOUSEMOTION;
        const Vector2 window{static_cast<float>(motion ? e.motion.x : e.button.x),
                             static_cast<float>(motion ? e.motion.y : e.button.y)};
        const Vector2 screen = mRenderer->GetLetterbox().WindowToScreen(window, ww, wh);
        if (motion) {
            mEngine.GetInput().QueuePointerMove(screen);
        } else if (const int button = MouseButton(e.button.button); button >= 0) {
            mEngine.GetInput().QueuePointerButton(button, e.type == SDL_MOUSEBUTTONDOWN, screen);
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Auto-repeat is dropped, so a held key queues a single press. Keys that Key does not map
        // queue nothing.
        if (e.key.repeat == 0)
            if (auto key = Key(e.key.keysym.sym))
                mEngine.GetInput().QueueKey(*key, e.type == SDL_KEYDOWN);
        break;
    default:
        break;
    }
    // A paused application is not heard (its frames, which the sound follows, may have stopped).
    if (AudioSystem* audio = AudioSystem::Find())
        audio->FollowApplicationPause(mEngine.IsApplicationPaused());
}

// Times only the engine's own frame; the sleeping and the call to Present happen in Run, outside
// the measured span.
void WindowHost::TimedFrame()
{
    const auto start = std::chrono::steady_clock::now();
    mEngine.Frame();
    mFrameTimes.Record(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

// lastFrame is compared with the engine's total frame count, not with the frames run here:
// starting at 590, a value of 600 allows ten more. If the count is already there, no frame runs.
void WindowHost::Run(std::optional<uint64_t> lastFrame)
{
    // A stop signal ends the run between frames, as a close of the window does.
    auto done = [&] {
        return mEngine.QuitRequested() || StopSignal::Received() != 0 ||
               (lastFrame && Time::FrameCount() >= *lastFrame);
    };
    if (mMode == Mode::Headless) {
        const auto start = std::chrono::steady_clock::now();
        const uint64_t first = Time::FrameCount();
        while (!done()) {
            if (mRealTime) {
                // The lower bound of 1 keeps a target rate of zero from dividing by zero.
                const double step = 1.0 / std::max(Time::TargetFrameRate(), 1);
                // Due times are counted from the start, not from the previous frame, so small
                // delays do not add up: at 60 frames a second, the frame 120 after the first is
                // due at 2 s. A late frame does not sleep at all.
                const auto due = start + std::chrono::duration<double>(step * static_cast<double>(Time::FrameCount() - first));
                std::this_thread::sleep_until(std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
            }
            TimedFrame();
        }
        return;
    }
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t last = SDL_GetPerformanceCounter();
    double accumulator = 0;
    SDL_Event e;
    while (!done()) {
        // Must come before the suspended branch, whose continue would skip it; a window sent to
        // the back may well be paused.
        CheckSentToBack();
        if (mEngine.IsSuspended()) {
            // Nothing runs while paused: sleep in the event queue instead of spinning.
            if (SDL_WaitEventTimeout(&e, 100))
                HandleEvent(e);
            // Time spent suspended is thrown away. Otherwise the first turn after resuming would
            // see the whole pause as elapsed time and run a burst of catch-up frames.
            last = SDL_GetPerformanceCounter();
            accumulator = 0;
            continue;
        }
        while (SDL_PollEvent(&e))
            HandleEvent(e);
        // The events just handled may have quit or suspended the engine; going back to the top
        // lets the loop test both again before a frame runs.
        if (done() || mEngine.IsSuspended())
            continue;
        const uint64_t now = SDL_GetPerformanceCounter();
        const double step = 1.0 / std::max(Time::TargetFrameRate(), 1);
        accumulator += static_cast<double>(now - last) / frequency;
        last = now;
        // After a long stall only kMaxCatchUp steps are made up and the rest is dropped, so slow
        // frames cannot pile up ever more work.
        accumulator = std::min(accumulator, step * kMaxCatchUp);
        // Rounds down and keeps the remainder for the next turn: 40 ms at 60 frames a second gives
        // 2 frames and leaves about 6.7 ms.
        int due = static_cast<int>(accumulator / step);
        if (due == 0) {
            const double wait = step - accumulator;
            // Aims to wake slightly early, since the remaining time is measured again: 10 ms left
            // sleeps 9 ms. The minimum of 1 ms keeps the loop from spinning.
            SDL_Delay(static_cast<Uint32>(std::max(1.0, wait * 1000.0 - 0.5)));
            continue;
        }
        for (int i = 0; i < due && !done(); ++i) {
            // With three frames due, the first two are marked as not shown and the last as shown,
            // so catching up presents at most one picture.
            mRenderer->SetNextFrameShown(i == due - 1);
            TimedFrame();
            accumulator -= step;
        }
        if (mRenderer->TakeFrameDrawn())
            mRenderer->Present();
    }
}

} // namespace bb
