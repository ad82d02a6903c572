/*
 * Holds decoded pixels and makes a renderer's copy of them on demand. Pictures from files, memory
 * and the built-in patterns all pass through FromSurface, which takes over the surface, brings it
 * to ARGB8888 and finds out once whether it has any transparency. Acquire uploads that surface for
 * the renderer asking; keeping the pixels is what lets it serve a new renderer later.
 */
#include "engine/render/Texture.h"

#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace bb {

namespace {
uint64_t gUploads = 0;

SDL_Surface* ToArgb(SDL_Surface* surface)
{
    // Consumes its argument: the surface is either passed through or freed, even when the
    // conversion fails, so callers must go on with the result alone.
    if (!surface || surface->format->format == SDL_PIXELFORMAT_ARGB8888)
        return surface;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    return converted;
}

SDL_Surface* NewSurface(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888); }

// Steps in bytes by pitch, since a row may be padded beyond width * 4.
uint32_t* Row(SDL_Surface* s, int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch); }
} // namespace

Texture::~Texture()
{
    // Destroying an SDL renderer also destroys its textures, so the handle is released only while
    // that renderer is alive.
    if (mTexture && RenderDevice::IsAlive(mRendererId))
        SDL_DestroyTexture(mTexture);
    if (mSurface)
        SDL_FreeSurface(mSurface);
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, std::string name)
{
    surface = ToArgb(surface);
    if (!surface)
        return nullptr;
    // The constructor is private, out of reach for std::make_shared.
    std::shared_ptr<Texture> t(new Texture());
    t->mSurface = surface;
    t->mWidth = surface->w;
    t->mHeight = surface->h;
    t->mName = std::move(name);
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    // Assumed until a pixel disproves it. Alpha is the top byte, and the first value below 255
    // ends both loops.
    t->mOpaque = true;
    for (int y = 0; y < surface->h && t->mOpaque; ++y) {
        const uint32_t* row = Row(surface, y);
        for (int x = 0; x < surface->w; ++x)
            if ((row[x] >> 24) != 0xFFu) {
                t->mOpaque = false;
                break;
            }
    }
    // An opaque picture keeps the default, unfilled runs.
    if (!t->mOpaque)
        t->mAlphaRuns = SoftwareRaster::AlphaRuns::Of(surface);
    return t;
}

std::shared_ptr<Texture> Texture::FromFile(const std::string& path, std::string& error)
{
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        error = IMG_GetError();
        return nullptr;
    }
    return FromSurface(s, path);
}

std::shared_ptr<Texture> Texture::FromMemory(const void* data, size_t size, std::string name, std::string& error)
{
    // SDL_RWFromConstMem takes the size as an int, hence the upper bound.
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        error = "empty image data";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 hands `rw` over to IMG_Load_RW, which closes it on failure as well.
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) {
        error = IMG_GetError();
        if (error.empty())
            error = "unsupported image format";
        return nullptr;
    }
    return FromSurface(s, std::move(name));
}

std::shared_ptr<Texture> Texture::Placeholder()
{
    static std::shared_ptr<Texture> tex = [] {
        constexpr int kSize = 64, kCell = 8;
        SDL_Surface* s = NewSurface(kSize, kSize);
        // Cell indices are summed: (0, 0) gives 0, magenta; (8, 0) gives 1, white; (8, 8) gives 2,
        // magenta again.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                Row(s, y)[x] = ((x / kCell + y / kCell) % 2) ? 0xFFFFFFFFu : 0xFFFF00FFu;
        return FromSurface(s, "placeholder");
    }();
    return tex;
}

std::shared_ptr<Texture> Texture::SoftDot()
{
    static std::shared_ptr<Texture> tex = [] {
        constexpr int kSize = 32;
        SDL_Surface* s = NewSurface(kSize, kSize);
        // The centre is 15.5, between the two middle pixels, which keeps the dot symmetric.
        const float c = (kSize - 1) * 0.5f;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / (kSize * 0.5f);
                const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
                // A smoothstep curve, flat at both ends: halfway out, a = 0.5 gives 0.25 * 2 = 0.5
                // and alpha 128. In the corners d exceeds 1, so a is clamped to 0.
                const auto alpha = static_cast<uint32_t>(std::lround(a * a * (3 - 2 * a) * 255.0f));
                // The colour stays white even at alpha 0, so filtering does not darken the rim.
                Row(s, y)[x] = (alpha << 24) | 0x00FFFFFFu;
            }
        return FromSurface(s, "soft dot");
    }();
    return tex;
}

std::shared_ptr<Texture> Texture::White()
{
    static std::shared_ptr<Texture> tex = [] {
        SDL_Surface* s = NewSurface(1, 1);
        Row(s, 0)[0] = 0xFFFFFFFFu;
        return FromSurface(s, "white");
    }();
    return tex;
}

SDL_Texture* Texture::Acquire(SDL_Renderer* renderer, uint64_t rendererId)
{
    if (mRendererId == rendererId)
        return mTexture; // null after a refused upload: logged once, not retried every frame
    if (mTexture && RenderDevice::IsAlive(mRendererId))
        SDL_DestroyTexture(mTexture);
    mTexture = SDL_CreateTextureFromSurface(renderer, mSurface);
    // Recorded before the result is checked, so that a refusal is remembered for this renderer
    // while another id gets a new attempt.
    mRendererId = rendererId;
    if (!mTexture) {
        Log::Warn("Texture: cannot upload '{}': {}", mName, SDL_GetError());
        return nullptr;
    }
    ++gUploads;
    SDL_SetTextureBlendMode(mTexture, SDL_BLENDMODE_BLEND);
    return mTexture;
}

uint64_t Texture::UploadCount() { return gUploads; }

} // namespace bb
