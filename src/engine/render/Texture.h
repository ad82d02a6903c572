#pragma once

#include "engine/render/SoftwareRaster.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace bb {

// A picture in memory. The decoded pixels (32-bit ARGB) stay in a surface for the whole life of
// the texture; the GPU copy is made on first draw with a given renderer and remade if the
// renderer changes, so textures can be loaded before any window exists and in headless runs
// without one. Not copyable; shared through std::shared_ptr.
class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Takes ownership of `surface` (converted to ARGB8888 when needed). Null when `surface` is null.
    static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, std::string name);
    // Decodes a PNG/JPEG file. Null, with `error` filled, when the file is missing or unreadable.
    static std::shared_ptr<Texture> FromFile(const std::string& path, std::string& error);
    // Decodes an image held in memory (a file read earlier).
    static std::shared_ptr<Texture> FromMemory(const void* data, size_t size, std::string name, std::string& error);
    // A 64 x 64 magenta and white checker, drawn in place of missing art.
    static std::shared_ptr<Texture> Placeholder();
    // A white disc fading to transparent at its edge, for particles without a sprite.
    static std::shared_ptr<Texture> SoftDot();
    // A single white pixel, for untextured fills that must share a batch with textured ones.
    static std::shared_ptr<Texture> White();

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const std::string& Name() const { return mName; }
    // Every pixel fully opaque: drawn as a plain copy instead of a blend when not faded.
    bool IsOpaque() const { return mOpaque; }
    SDL_Surface* Surface() const { return mSurface; }
    // Clear, opaque and mixed runs along each row of the surface, for the software renderer.
    const SoftwareRaster::AlphaRuns& AlphaRuns() const { return mAlphaRuns; }

    // The renderer's copy of this texture, created on first use (null if the renderer refuses).
    SDL_Texture* Acquire(SDL_Renderer* renderer, uint64_t rendererId);

    // Renderer-side textures made so far, over all textures (tests check caching with it).
    static uint64_t UploadCount();

private:
    Texture() = default;

    SDL_Surface* mSurface = nullptr;
    SDL_Texture* mTexture = nullptr;
    uint64_t mRendererId = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mOpaque = false;
    SoftwareRaster::AlphaRuns mAlphaRuns;
    std::string mName;
};

} // namespace bb
