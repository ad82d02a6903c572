#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Letterbox.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace bb {

class SoftwareRaster;
class Texture;
struct Sprite;

// One vertex of a batched triangle list, in output pixels; laid out like SDL_Vertex.
struct RenderVertex {
    float x = 0, y = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

// Counters of one rendered frame (benchmarks and tests read them).
struct RenderStats {
    int items = 0;       // sorted entries: canvases and world drawables
    int graphics = 0;    // canvas graphics drawn
    int copies = 0;      // textured rectangles sent as single copies
    int batches = 0;     // triangle-list submissions
    int vertices = 0;    // vertices in those submissions
};

// What a component's Draw receives: the mapping from world units to output pixels for this frame
// and a small immediate-mode API over the SDL renderer. Triangles with the same texture and clip
// that arrive one after the other are merged into one SDL_RenderGeometry call; anything else
// flushes first, so the drawing order is always the submission order.
class RenderContext {
public:
    RenderContext(SDL_Renderer* renderer, uint64_t rendererId);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Sets the view for the next frame: a camera's centre and height, letterboxed in the output.
    void BeginFrame(Vector2 cameraCentre, float orthographicSize, const Letterbox& output);
    void EndFrame();

    SDL_Renderer* Sdl() const { return mRenderer; }
    // Draws with another SDL renderer from the next frame on (the renderer's picture changed
    // size); textures made with the old one are made again on first use.
    void Retarget(SDL_Renderer* renderer, uint64_t rendererId);
    // The software renderer's own picture (headless runs, and windows no graphics card draws):
    // sprites and solid triangles are then drawn straight into it, which is several times faster
    // than SDL's generic software paths. Null turns it off; it is only used while the renderer
    // draws to that picture.
    void SetDirectTarget(SDL_Surface* surface);
    void SetDirectActive(bool active) { mDirectActive = active; }
    SDL_Texture* Acquire(Texture& texture);

    // World point -> output pixel.
    Vector2 ToOutput(Vector2 world) const
    {
        return {mOriginX + (world.x - mCamera.x) * mPixelsPerUnit, mOriginY - (world.y - mCamera.y) * mPixelsPerUnit};
    }
    // Output pixels per world unit, and per game-view pixel (1 at 720 x 1280).
    float PixelsPerUnit() const { return mPixelsPerUnit; }
    float ViewScale() const { return mOutput.scale; }
    const Letterbox& Output() const { return mOutput; }

    // Alpha of the canvas groups above the graphic being drawn (1 outside any group).
    float GroupAlpha() const { return mGroupAlpha; }
    void SetGroupAlpha(float alpha) { mGroupAlpha = alpha; }
    // Clipping in output pixels (masks); width <= 0 means no clip.
    void SetClip(int x, int y, int w, int h);
    void ClearClip() { SetClip(0, 0, 0, 0); }

    // A textured quad: `local` is a rectangle in the node's space, mapped by `world`; `uv` is the
    // source region in texture pixels (top-left origin). Colour multiplies the texture.
    void DrawQuad(Texture& texture, const Affine2D& world, const Rect& local, const Rect& uv, Color color);
    // The sprite's region stretched over `local`.
    void DrawSprite(const Sprite& sprite, const Affine2D& world, const Rect& local, Color color, bool flipX = false,
                    bool flipY = false);
    // A solid rectangle.
    void FillQuad(const Affine2D& world, const Rect& local, Color color);
    // Triangles in output pixels, batched with neighbours of the same texture (null: untextured).
    // UVs are 0..1 over the whole texture.
    void AddTriangles(Texture* texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                      int indexCount);
    // Reserves room for `vertexCount` vertices of a batch and returns where to write them; the
    // caller then adds indices relative to the returned base with AddIndices.
    RenderVertex* BeginTriangles(Texture* texture, int vertexCount, int& baseIndex);
    void AddIndex(int index) { mIndices.push_back(index); }
    void Flush();

    static RenderVertex MakeVertex(Vector2 p, Color c, float u = 0, float v = 0);

    RenderStats& Stats() { return mStats; }
    const RenderStats& Stats() const { return mStats; }

private:
    SDL_Renderer* mRenderer;
    uint64_t mRendererId;
    Letterbox mOutput;
    Vector2 mCamera;
    float mPixelsPerUnit = 100;
    float mOriginX = 0, mOriginY = 0;
    float mGroupAlpha = 1;
    int mClip[4] = {0, 0, 0, 0};
    std::unique_ptr<SoftwareRaster> mDirect;
    bool mDirectActive = false;
    SoftwareRaster* Direct() const { return mDirectActive ? mDirect.get() : nullptr; }
    Texture* mBatchTexture = nullptr;
    std::vector<RenderVertex> mVertices;
    std::vector<int> mIndices;
    RenderStats mStats;
};

} // namespace bb
