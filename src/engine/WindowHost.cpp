/*
 * Runs the engine either in an SDL window or against an off-screen surface. Open builds the output
 * and its renderer, and Run then drives the frames: headless ones back to back, windowed ones
 * paced by the performance counter. In a window, each pass first drains SDL events through
 * HandleEvent, which queues input and sets the engine's pause state, and that state decides
 * whether Run steps frames or sleeps. The destructor releases whatever Open managed to acquire.
 */
#include "engine/WindowHost.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Letterbox.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Time.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace bb {

namespace {
// Set only once Open has fully succeeded, and cleared by the destructor of the host it points to.
WindowHost* gCurrent = nullptr;

// Buttons other than these three give -1, which HandleEvent drops.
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
} // namespace

WindowHost::WindowHost(Engine& engine, Mode mode) : mEngine(engine), mMode(mode) {}

WindowHost* WindowHost::Current() { return gCurrent; }

// Returns null after logging on failure. The partly built host is then destroyed on the way out,
// so each resource must be stored in it as soon as it exists.
std::unique_ptr<WindowHost> WindowHost::Open(Engine& engine, const Options& options)
{
    std::unique_ptr<WindowHost> host(new WindowHost(engine, options.mode));
    if (options.mode == Mode::Headless) {
        host->mSurface = SDL_CreateRGBSurfaceWithFormat(0, Screen::kWidth, Screen::kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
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
    // Recorded right after the init succeeds, so that every later early return still shuts the
    // subsystems down through the destructor.
    host->mVideoStarted = true;
    // Without a display SDL falls back to a window-less driver; a window nobody can see is no
    // window (unless that driver was asked for by name).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(requested && driver == requested)) {
        Log::Error("WindowHost: no display available (only the '{}' video driver); run with --headless", driver);
        return nullptr;
    }
    int width = options.width, height = options.height;
    // One missing dimension is enough to have both replaced by a size fitted to the display. If
    // the usable bounds cannot be read, InitialWindowSize is given 0 x 0.
    if (width <= 0 || height <= 0) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            usable = {0, 0, 0, 0};
        Letterbox::InitialWindowSize(usable.w, usable.h, width, height);
    }
    // SDL reads this hint when a texture is created, so it has to be set before anything is drawn;
    // "1" selects linear filtering.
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
    }
    if (!sdl) {
        Log::Error("WindowHost: cannot draw into the window: {}", SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl, &info);
    // Read back from the renderer rather than copied from the options: the driver may not grant
    // vsync, and the software fallback does not ask for it.
    host->mVsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    int outW = 0, outH = 0;
    // On high-DPI displays the output has more pixels than the window has units, so the renderer
    // gets the output size and not width and height.
    SDL_GetRendererOutputSize(sdl, &outW, &outH);
    host->mRenderer = std::make_unique<Renderer>(engine, sdl, outW, outH, Renderer::Schedule::EveryFrame);
    Log::Info("WindowHost: {} x {} window ({}), {} renderer, output {} x {}, vsync {}", width, height, driver,
              info.name, outW, outH, host->mVsync ? "on" : "off");
    gCurrent = host.get();
    return host;
}

WindowHost::~WindowHost()
{
    // Another host may have become current since; its pointer must stay.
    if (gCurrent == this)
        gCurrent = nullptr;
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
    SDL_GetRendererOutputSize(mRenderer->Sdl(), &w, &h);
    mRenderer->SetOutputSize(w, h);
}

// Draws and presents the current picture without advancing the engine. The result of
// TakeFrameDrawn is dropped because the picture is already on screen, while Run presents when that
// call returns true.
void WindowHost::Repaint()
{
    mRenderer->Render();
    SDL_RenderPresent(mRenderer->Sdl());
    mRenderer->TakeFrameDrawn();
}

// False means there is no window to minimise, as in headless mode.
bool WindowHost::Minimise()
{
    if (!mWindow)
        return false;
    SDL_MinimizeWindow(mWindow);
    return true;
}

void WindowHost::HandleEvent(const SDL_Event& e)
{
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
            // Once the window has ever had focus, being visible again is not enough: a window
            // restored without focus stays paused until FOCUS_GAINED arrives. A window that never
            // had focus resumes here, since it may never get that event.
            if (mFocused || !mHadFocus)
                mEngine.SetApplicationPaused(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            mHadFocus = mFocused = true;
            if (!mMinimised)
                mEngine.SetApplicationPaused(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            mFocused = false;
            // A loss before the first gain is ignored, so a window that opens in the background
            // still runs.
            if (mHadFocus)
                mEngine.SetApplicationPaused(true);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            if (mRenderer && mWindow)
                UpdateOutputSize();
            // While paused, Run may step no frames, so the resized window has to be redrawn from
            // here or it would keep a stale picture.
            if (mEngine.IsApplicationPaused() && mWindow)
                Repaint();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (mEngine.IsApplicationPaused() && mWindow)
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
        int ww = 0, wh = 0;
        // Mouse events come in window units, so the letterbox mapping needs the window size here
        // and not the pixel size that UpdateOutputSize uses.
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
        // Auto-repeat of a held key is dropped, so the engine sees one press and one release.
        if (e.key.repeat == 0)
            if (auto key = Key(e.key.keysym.sym))
                mEngine.GetInput().QueueKey(*key, e.type == SDL_KEYDOWN);
        break;
    default:
        break;
    }
}

// Returns when the engine asks to quit or when Time::FrameCount() reaches lastFrame; if that count
// is already reached, no frame runs. Without lastFrame only a quit request ends the loop.
void WindowHost::Run(std::optional<uint64_t> lastFrame)
{
    auto done = [&] { return mEngine.QuitRequested() || (lastFrame && Time::FrameCount() >= *lastFrame); };
    if (mMode == Mode::Headless) {
        // No waiting and no event polling: frames follow each other as fast as they can be
        // computed.
        while (!done())
            mEngine.Frame();
        return;
    }
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t last = SDL_GetPerformanceCounter();
    double accumulator = 0;
    SDL_Event e;
    while (!done()) {
        if (mEngine.IsApplicationPaused() && !mEngine.RunsSystemFrames()) {
            // Nothing runs while paused: sleep in the event queue instead of spinning.
            if (SDL_WaitEventTimeout(&e, 100))
                HandleEvent(e);
            // Restarting the clock keeps the time spent paused from being made up as a burst of
            // frames on resume.
            last = SDL_GetPerformanceCounter();
            accumulator = 0;
            continue;
        }
        while (SDL_PollEvent(&e))
            HandleEvent(e);
        // The events just handled may have quit or paused the engine; going back to the loop head
        // avoids running one more frame.
        if (done() || (mEngine.IsApplicationPaused() && !mEngine.RunsSystemFrames()))
            continue;
        const uint64_t now = SDL_GetPerformanceCounter();
        // The rate is held to at least 1, which keeps the division valid for zero or negative
        // settings.
        const double step = 1.0 / std::max(Time::TargetFrameRate(), 1);
        accumulator += static_cast<double>(now - last) / frequency;
        last = now;
        // Caps the backlog after a long stall at kMaxCatchUp steps and discards the rest, so slow
        // frames cannot pile up ever more work.
        accumulator = std::min(accumulator, step * kMaxCatchUp);
        // Only whole steps run and the remainder carries over: at 60 frames per second, 20 ms
        // gives one 16.67 ms frame and leaves 3.33 ms.
        int due = static_cast<int>(accumulator / step);
        if (due == 0) {
            const double wait = step - accumulator;
            // Rounds down to wake slightly early, as SDL_Delay may oversleep: a wait of 10.2 ms
            // becomes 9 ms, and the loop then measures again. The minimum of 1 ms prevents a busy
            // spin.
            SDL_Delay(static_cast<Uint32>(std::max(1.0, wait * 1000.0 - 0.5)));
            continue;
        }
        for (int i = 0; i < due && !done(); ++i) {
            // When several frames are due, only the last is marked to be shown; the earlier ones
            // just catch up. done() is checked before each, so a batch cannot run past lastFrame.
            mRenderer->SetNextFrameShown(i == due - 1);
            mEngine.Frame();
            accumulator -= step;
        }
        if (mRenderer->TakeFrameDrawn())
            SDL_RenderPresent(mRenderer->Sdl());
    }
}

} // namespace bb
