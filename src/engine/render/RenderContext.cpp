/*
 * Turns world-space sprites, fills and triangles into output pixels and draws them through SDL or,
 * with a direct target, straight onto a surface with SoftwareRaster. A frame is BeginFrame, the
 * draw calls, then EndFrame. Triangles gather in one shared vertex and index batch that Flush
 * sends out when the texture or clip changes, while axis-aligned textured quads are copied at
 * once. Whatever bypasses the batch or changes the clip must flush first, or the drawing order and
 * clipping would go wrong.
 */
#include "engine/render/RenderContext.h"

#include "engine/core/Input.h"
#include "engine/render/SoftwareRaster.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

#include <SDL.h>

#include <cmath>
#include <cstddef>

namespace bb {

// Flush passes the vertex array to SDL by reinterpret_cast, so size and field offsets must match
// SDL_Vertex.
static_assert(sizeof(RenderVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(RenderVertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(RenderVertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {
// Clamps before rounding, so out-of-range colours don't wrap: 0.5 gives 128 and 1.2 gives 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(math::Clamp01(v) * 255.0f)); }
bool Near(float a, float b) { return std::fabs(a - b) < 0.01f; }
} // namespace

RenderContext::RenderContext(SDL_Renderer* renderer, uint64_t rendererId) : mRenderer(renderer), mRendererId(rendererId)
{
    mVertices.reserve(4096);
    mIndices.reserve(8192);
}

// Defined here because deleting the raster held by mDirect needs the complete SoftwareRaster type.
RenderContext::~RenderContext() = default;

void RenderContext::SetDirectTarget(SDL_Surface* surface)
{
    mDirect = surface ? std::make_unique<SoftwareRaster>(surface) : nullptr;
}

void RenderContext::Retarget(SDL_Renderer* renderer, uint64_t rendererId)
{
    // Pending triangles are dropped, not flushed, so nothing batched for the old renderer reaches
    // the new one.
    mVertices.clear();
    mIndices.clear();
    mBatchTexture = nullptr;
    mClip[2] = 0;
    mRenderer = renderer;
    mRendererId = rendererId;
}

void RenderContext::BeginFrame(Vector2 cameraCentre, float orthographicSize, const Letterbox& output)
{
    mOutput = output;
    mCamera = cameraCentre;
    // A size of zero or less falls back to 12.8 units, which keeps the next division valid. Size
    // 6.4 at scale 1 gives 1280 / 12.8 = 100 pixels per unit.
    const float worldHeight = orthographicSize > 0 ? orthographicSize * 2.0f : 12.8f;
    mPixelsPerUnit = Screen::kHeight * output.scale / worldHeight;
    // The centre of the game view in output pixels, past the letterbox bars.
    mOriginX = output.offsetX + Screen::kWidth * 0.5f * output.scale;
    mOriginY = output.offsetY + Screen::kHeight * 0.5f * output.scale;
    mGroupAlpha = 1;
    mStats = {};
    // A stored width of 0 means no clip. It is reset together with SDL's own clip, because SetClip
    // skips calls that match the stored values.
    mClip[2] = 0;
    SDL_RenderSetClipRect(mRenderer, nullptr);
    // Untextured batches have no texture to carry a blend mode, so SDL_RenderGeometry uses this
    // one for them.
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
    if (mDirect)
        mDirect->SetClip(0, 0, 0, 0);
}

void RenderContext::EndFrame()
{
    // Must come before the clip is lifted, since the pending triangles were added under it.
    Flush();
    if (mClip[2] > 0) {
        mClip[2] = 0;
        SDL_RenderSetClipRect(mRenderer, nullptr);
    }
}

SDL_Texture* RenderContext::Acquire(Texture& texture) { return texture.Acquire(mRenderer, mRendererId); }

// A width of zero or less turns clipping off. Repeating the current clip returns early, which
// avoids splitting the batch.
void RenderContext::SetClip(int x, int y, int w, int h)
{
    if (w <= 0 && mClip[2] <= 0)
        return;
    if (w == mClip[2] && x == mClip[0] && y == mClip[1] && h == mClip[3])
        return;
    // What is already batched belongs to the old clip.
    Flush();
    mClip[0] = x;
    mClip[1] = y;
    mClip[2] = std::max(w, 0);
    mClip[3] = h;
    if (mDirect)
        mDirect->SetClip(x, y, w, h);
    if (w <= 0) {
        SDL_RenderSetClipRect(mRenderer, nullptr);
    } else {
        const SDL_Rect r{x, y, w, std::max(h, 1)};
        SDL_RenderSetClipRect(mRenderer, &r);
    }
}

RenderVertex RenderContext::MakeVertex(Vector2 p, Color c, float u, float v)
{
    RenderVertex rv;
    rv.x = p.x;
    rv.y = p.y;
    rv.r = ToByte(c.r);
    rv.g = ToByte(c.g);
    rv.b = ToByte(c.b);
    rv.a = ToByte(c.a);
    rv.u = u;
    rv.v = v;
    return rv;
}

// `uv` is in texels from the texture's top left. `local` may have a negative width or height,
// which mirrors the picture.
void RenderContext::DrawQuad(Texture& texture, const Affine2D& world, const Rect& local, const Rect& uv, Color color)
{
    color.a *= mGroupAlpha;
    if (color.a <= 0.0f || local.width == 0 || local.height == 0)
        return;
    const Vector2 bl = ToOutput(world.Apply({local.x, local.y}));
    const Vector2 br = ToOutput(world.Apply({local.x + local.width, local.y}));
    const Vector2 tl = ToOutput(world.Apply({local.x, local.y + local.height}));
    // The transform is affine, so the fourth corner follows from the other three: bl (10, 50), br
    // (30, 50) and tl (10, 20) give (30, 20).
    const Vector2 tr{br.x + tl.x - bl.x, br.y + tl.y - bl.y};
    // Axis-aligned quads (the common case) go as one copy; rotated or sheared ones as triangles.
    if (Near(bl.y, br.y) && Near(bl.x, tl.x)) {
        SDL_Texture* sdl = Acquire(texture);
        if (!sdl)
            return;
        // The copy skips the batch, so triangles added earlier have to be drawn first to stay
        // underneath.
        Flush();
        // Whole-pixel edges: the software renderer truncates coordinates, and a rectangle one
        // pixel short of its source would take its (much slower) scaling path.
        const float x0 = std::round(std::min(bl.x, br.x)), x1 = std::round(std::max(bl.x, br.x));
        const float y0 = std::round(std::min(tl.y, bl.y)), y1 = std::round(std::max(tl.y, bl.y));
        // Quads that round to nothing are skipped: edges at 10.1 and 10.4 both become 10.
        if (x1 <= x0 || y1 <= y0)
            return;
        const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
        const SDL_Rect src{static_cast<int>(std::lround(uv.x)), static_cast<int>(std::lround(uv.y)),
                           static_cast<int>(std::lround(uv.width)), static_cast<int>(std::lround(uv.height))};
        int flip = SDL_FLIP_NONE;
        if (br.x < bl.x)
            flip |= SDL_FLIP_HORIZONTAL;
        // Output y grows downwards, so an upright quad has its top at the smaller y.
        if (tl.y > bl.y)
            flip |= SDL_FLIP_VERTICAL;
        const uint8_t alpha = ToByte(color.a);
        if (SoftwareRaster* direct = Direct(); direct && texture.Surface()) {
            SDL_RenderFlush(mRenderer); // what SDL has queued goes first
            direct->Blit(texture.Surface(), src.x, src.y, src.w, src.h, static_cast<int>(x0), static_cast<int>(y0),
                         static_cast<int>(x1 - x0), static_cast<int>(y1 - y0),
                         {ToByte(color.r), ToByte(color.g), ToByte(color.b), alpha}, !texture.IsOpaque(),
                         (flip & SDL_FLIP_HORIZONTAL) != 0, (flip & SDL_FLIP_VERTICAL) != 0, &texture.AlphaRuns());
            ++mStats.copies;
            return;
        }
        // The tint stays on the SDL texture after the copy, so each copy sets its own and Flush
        // sets it back to white.
        SDL_SetTextureColorMod(sdl, ToByte(color.r), ToByte(color.g), ToByte(color.b));
        SDL_SetTextureAlphaMod(sdl, alpha);
        // Blending can be left out just when both the texture and the tint are opaque; a faded
        // opaque picture still needs it.
        SDL_SetTextureBlendMode(sdl, texture.IsOpaque() && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (flip == SDL_FLIP_NONE)
            SDL_RenderCopyF(mRenderer, sdl, &src, &dst);
        else
            SDL_RenderCopyExF(mRenderer, sdl, &src, &dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
        ++mStats.copies;
        return;
    }
    const float tw = static_cast<float>(texture.Width()), th = static_cast<float>(texture.Height());
    // Geometry takes coordinates from 0 to 1: texels 64 to 96 of a 256-wide texture become 0.25 to
    // 0.375.
    const float u0 = uv.x / tw, u1 = (uv.x + uv.width) / tw;
    const float v0 = uv.y / th, v1 = (uv.y + uv.height) / th; // v0 is the top edge
    int base = 0;
    RenderVertex* v = BeginTriangles(&texture, 4, base);
    v[0] = MakeVertex(bl, color, u0, v1);
    v[1] = MakeVertex(br, color, u1, v1);
    v[2] = MakeVertex(tr, color, u1, v0);
    v[3] = MakeVertex(tl, color, u0, v0);
    for (int i : {0, 1, 2, 0, 2, 3})
        mIndices.push_back(base + i);
}

void RenderContext::DrawSprite(const Sprite& sprite, const Affine2D& world, const Rect& local, Color color, bool flipX,
                               bool flipY)
{
    if (!sprite.texture)
        return;
    Rect uv{static_cast<float>(sprite.x), static_cast<float>(sprite.y), static_cast<float>(sprite.width),
            static_cast<float>(sprite.height)};
    Rect dst = local;
    // Moves the origin to the far edge and negates the size, so x 0, width 10 becomes x 10, width
    // -10. The same area is covered, and DrawQuad sees the corners swapped.
    if (flipX) {
        dst.x += dst.width;
        dst.width = -dst.width;
    }
    if (flipY) {
        dst.y += dst.height;
        dst.height = -dst.height;
    }
    DrawQuad(*sprite.texture, world, dst, uv, color);
}

void RenderContext::FillQuad(const Affine2D& world, const Rect& local, Color color)
{
    color.a *= mGroupAlpha;
    if (color.a <= 0.0f)
        return;
    const Vector2 bl = ToOutput(world.Apply({local.x, local.y}));
    const Vector2 br = ToOutput(world.Apply({local.x + local.width, local.y}));
    const Vector2 tl = ToOutput(world.Apply({local.x, local.y + local.height}));
    const Vector2 tr{br.x + tl.x - bl.x, br.y + tl.y - bl.y};
    int base = 0;
    // The null texture marks an untextured batch, so consecutive fills share one.
    RenderVertex* v = BeginTriangles(nullptr, 4, base);
    v[0] = MakeVertex(bl, color);
    v[1] = MakeVertex(br, color);
    v[2] = MakeVertex(tr, color);
    v[3] = MakeVertex(tl, color);
    for (int i : {0, 1, 2, 0, 2, 3})
        mIndices.push_back(base + i);
}

// Reserves room for vertices that the caller must fill, adding indices offset by `baseIndex`: with
// 8 vertices pending, the new ones start at 8. The pointer holds until the batch next grows, as
// the resize may move the array.
RenderVertex* RenderContext::BeginTriangles(Texture* texture, int vertexCount, int& baseIndex)
{
    if (!mVertices.empty() && mBatchTexture != texture)
        Flush();
    mBatchTexture = texture;
    baseIndex = static_cast<int>(mVertices.size());
    mVertices.resize(mVertices.size() + static_cast<size_t>(vertexCount));
    return mVertices.data() + baseIndex;
}

// `indices` count from the caller's own first vertex and are shifted by the batch base. Colours
// are used as given, without the group alpha. `vertices` must not point into the batch, which may
// move before the copy.
void RenderContext::AddTriangles(Texture* texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                                 int indexCount)
{
    int base = 0;
    RenderVertex* v = BeginTriangles(texture, vertexCount, base);
    std::copy(vertices, vertices + vertexCount, v);
    for (int i = 0; i < indexCount; ++i)
        mIndices.push_back(base + indices[i]);
}

void RenderContext::Flush()
{
    if (mVertices.empty())
        return;
    // The direct path needs pixels in memory and triangles that IsUniform accepts; other batches
    // go through SDL below.
    if (SoftwareRaster* direct = Direct();
        direct && (!mBatchTexture || mBatchTexture->Surface()) &&
        SoftwareRaster::IsUniform(mVertices.data(), mIndices.data(), static_cast<int>(mIndices.size()))) {
        // Makes SDL carry out its queued draws first, so they end up beneath the pixels written
        // directly.
        SDL_RenderFlush(mRenderer);
        if (mBatchTexture)
            direct->FillTexturedTriangles(mBatchTexture->Surface(), mVertices.data(), mIndices.data(),
                                          static_cast<int>(mIndices.size()));
        else
            direct->FillTriangles(mVertices.data(), mIndices.data(), static_cast<int>(mIndices.size()));
        mBatchTexture = nullptr;
        ++mStats.batches;
        mStats.vertices += static_cast<int>(mVertices.size());
        mVertices.clear();
        mIndices.clear();
        return;
    }
    SDL_Texture* sdl = nullptr;
    if (mBatchTexture) {
        sdl = Acquire(*mBatchTexture);
        if (sdl) {
            // Clears the tint a DrawQuad copy may have left; the vertices already carry their
            // colours.
            SDL_SetTextureColorMod(sdl, 255, 255, 255);
            SDL_SetTextureAlphaMod(sdl, 255);
            SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
        }
    }
    // When a textured batch gets no SDL texture, it is discarded and not counted.
    if (!mBatchTexture || sdl) {
        SDL_RenderGeometry(mRenderer, sdl, reinterpret_cast<const SDL_Vertex*>(mVertices.data()),
                           static_cast<int>(mVertices.size()), mIndices.data(), static_cast<int>(mIndices.size()));
        ++mStats.batches;
        mStats.vertices += static_cast<int>(mVertices.size());
    }
    mVertices.clear();
    mIndices.clear();
    mBatchTexture = nullptr;
}

} // namespace bb
