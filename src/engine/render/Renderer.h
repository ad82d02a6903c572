#pragma once

#include "engine/core/Engine.h"
#include "engine/render/Letterbox.h"
#include "engine/render/RenderContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace bb {

class Canvas;
class Drawable;
class GameObject;
class Graphic;

// Draws the scene camera's view once a frame, at FramePhase::Render: clears with the camera's
// background (black bars outside the letterboxed view), then draws every active drawable, sorted
// by sorting layer, then sorting order, then hierarchy order (depth first, child order). A canvas
// takes one place in that order and draws its graphics in hierarchy order, with the alpha of
// their canvas groups and the clipping of their rect masks.
//
// It owns the SDL renderer it is given. Where that renderer draws into a window in software (no
// graphics card draws), DrawInOwnPicture has the engine draw each frame into a picture of its own
// with the same rasteriser a headless run uses, and the window's renderer only shows that picture
// through a streaming texture: what a headless run saves is then what the window shows, pixel for
// pixel. Screenshots are taken right after the requested frame's render, at 720 x 1280 whatever
// the output size (read back from the window when it is that size). With Schedule::OnDemand
// (headless runs) only the frames that are captured are drawn, since nothing else would ever see
// them; trails and particles advance in their own hooks, so skipped frames do not change what a
// capture shows.
class Renderer {
public:
    enum class Schedule { EveryFrame, OnDemand };

    Renderer(Engine& engine, SDL_Renderer* renderer, int outputWidth, int outputHeight, Schedule schedule);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The live renderer, if any (the launcher and the device bridge reach it here).
    static Renderer* Current();

    // Draws from now on into a picture of the output's size with the engine's own rasteriser;
    // the SDL renderer given at construction then only shows that picture (see Present). False,
    // after one log line, when the picture cannot be made: drawing then goes on through SDL.
    bool DrawInOwnPicture();
    bool DrawsOwnPicture() const { return mWindow != nullptr; }

    // The output's size changed (the window was resized).
    void SetOutputSize(int width, int height);
    // The picture a software renderer draws into, when the engine owns it (headless): enables
    // the direct drawing paths of RenderContext.
    void SetDirectTarget(SDL_Surface* surface) { mContext.SetDirectTarget(surface); }
    const Letterbox& GetLetterbox() const { return mLetterbox; }
    void SetSchedule(Schedule schedule) { mSchedule = schedule; }

    // Draws the scene into the output now (the window host also calls it to repaint while the
    // game is paused).
    void Render();
    // The window host says whether the coming frame will be shown (during catch-up only the last
    // one is); true by default.
    void SetNextFrameShown(bool shown) { mNextFrameShown = shown; }
    // Whether a frame drew into the output since the last call (the host then presents it).
    bool TakeFrameDrawn();
    // Shows the drawn frame: in the window, or, with DrawInOwnPicture, by putting the picture
    // into the window first.
    void Present();

    // Saves the frame `frame` (Time::FrameCount, from 1) as a PNG at `path` after its render.
    void RequestScreenshot(uint64_t frame, std::string path);
    size_t PendingScreenshots() const { return mShots.size(); }
    // Draws the scene as the player sees it into 720 x 1280 ARGB pixels (rows from the top).
    bool CaptureGameView(std::vector<uint32_t>& argb);
    bool SaveGameView(const std::string& path);

    const RenderStats& LastStats() const { return mContext.Stats(); }
    // The SDL renderer that draws the frames (with DrawInOwnPicture, the one drawing into the
    // engine's picture), and the one that draws into the output itself (the window's).
    SDL_Renderer* Sdl() const { return mRenderer; }
    SDL_Renderer* OutputSdl() const { return mWindow ? mWindow : mRenderer; }
    uint64_t DeviceId() const { return mDeviceId; }

private:
    struct GraphicEntry {
        Graphic* graphic;
        float alpha;
        int clip[4];
    };
    struct CanvasEntry {
        std::vector<GraphicEntry> graphics;
    };
    struct Item {
        int layer;
        int order;
        uint32_t sequence;
        Drawable* drawable; // null for a canvas
        uint32_t canvas;
    };
    struct Walk {
        int canvas = -1; // index into mCanvases, -1 outside a canvas
        float alpha = 1;
        int clip[4] = {0, 0, 0, 0};
    };

    void OnRenderPhase();
    void DrawScene(const Letterbox& view);
    void Collect(GameObject* node, Walk walk);
    uint32_t NewCanvas(const Canvas* canvas);
    // DrawInOwnPicture: a picture of `width` x `height`, the software renderer that draws into
    // it and the streaming texture that shows it in the window replace the ones in use.
    bool MakePicture(int width, int height);
    // Draws with `renderer` into `picture` from now on; the renderer and picture before go.
    void SwapDrawing(SDL_Renderer* renderer, SDL_Surface* picture);
    // Puts the engine's picture into the window's renderer (not yet presented).
    void ShowPicture();
    bool CaptureOwnPicture(std::vector<uint32_t>& argb);

    Engine* mEngine;
    SDL_Renderer* mRenderer;
    uint64_t mDeviceId;
    Engine::ServiceId mService = 0;
    Letterbox mLetterbox;
    Schedule mSchedule;
    bool mNextFrameShown = true;
    bool mFrameDrawn = false;
    RenderContext mContext;
    SDL_Texture* mCaptureTarget = nullptr;
    // DrawInOwnPicture: the window's renderer, the engine's picture and the texture that shows
    // it (of the window's renderer).
    SDL_Renderer* mWindow = nullptr;
    SDL_Surface* mPicture = nullptr;
    SDL_Texture* mStream = nullptr;
    struct Shot {
        uint64_t frame;
        std::string path;
    };
    std::vector<Shot> mShots;
    // Reused every frame, so a steady scene draws without allocating.
    std::vector<Item> mItems;
    std::vector<CanvasEntry> mCanvases;
    size_t mCanvasCount = 0;
    uint32_t mSequence = 0;
};

} // namespace bb
