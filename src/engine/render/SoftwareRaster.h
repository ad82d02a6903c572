#pragma once

#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace bb {

struct RenderVertex;

// Direct drawing into a 32-bit ARGB picture for the software renderer's hot paths, where SDL's
// generic blitters are slow: rectangles of a texture (sprites, images, labels; nearest scaling,
// colour and alpha modulation, flips), solid triangles and convex quads (trails, plain
// rectangles) and textured triangles of one tint each (particles, radial fills, turned sprites).
// Blits walk the texture's alpha runs, so a ball sprite's clear corners cost nothing, its face is
// a copy and only its soft edge is blended. Used where the output is a picture the engine owns:
// headless runs, captures, and windows that no graphics card draws (the window then shows that
// picture); everything else goes through SDL.
class SoftwareRaster {
public:
    explicit SoftwareRaster(SDL_Surface* target);

    SDL_Surface* Target() const { return mTarget; }
    // Clipping in pixels; width <= 0 clips to the whole picture.
    void SetClip(int x, int y, int w, int h);

    struct Modulate {
        uint8_t r = 255, g = 255, b = 255, a = 255;
    };
    // Each row of a picture as runs of clear, opaque and mixed pixels, worked out once when the
    // picture is loaded: a blit skips the clear runs (a ball's corners), copies the opaque ones
    // (its face) and blends only the mixed ones (its soft edge).
    struct AlphaRuns {
        enum Kind : uint32_t { kClear = 0, kOpaque = 1, kMixed = 2 };
        std::vector<uint32_t> rowStart; // first run of each row, then one past the last run
        std::vector<uint32_t> runs;     // (end column << 2) | kind; a run starts where the one before ends
        static AlphaRuns Of(const SDL_Surface* picture);
    };
    // Source rectangle `sx, sy, sw, sh` of an ARGB8888 `source` onto `dx, dy, dw, dh`; `runs`
    // (optional) are the source's alpha runs.
    void Blit(const SDL_Surface* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
              Modulate mod, bool blend, bool flipX, bool flipY, const AlphaRuns* runs = nullptr);
    // Solid triangles: every triangle must have one colour on its three vertices (the caller
    // checks with IsUniform). Shared edges are drawn once.
    void FillTriangles(const RenderVertex* vertices, const int* indices, int indexCount);
    static bool IsUniform(const RenderVertex* vertices, const int* indices, int indexCount);
    // Triangles textured with an ARGB8888 picture (u, v in 0..1 over all of it; nearest texel,
    // straight alpha), each tinted by the one colour on its three vertices (checked likewise):
    // particles, radial fills and turned sprites.
    void FillTexturedTriangles(const SDL_Surface* texture, const RenderVertex* vertices, const int* indices,
                               int indexCount);

    // Blends `count` straight-alpha source pixels over `dst`, each multiplied by `mod` first.
    static void BlendRow(uint32_t* dst, const uint32_t* src, int count, Modulate mod);

private:
    struct SpanFill;
    // A convex quad of one colour, corners in order round it; false (nothing drawn) otherwise.
    bool FillConvexQuad(const RenderVertex* const* corner);
    template<typename Span>
    void ForEachSpan(const RenderVertex* a, const RenderVertex* b, const RenderVertex* c, Span&& span);

    SDL_Surface* mTarget;
    int mClipX0 = 0, mClipY0 = 0, mClipX1 = 0, mClipY1 = 0;
    std::vector<int> mColumns;     // source column per destination column, reused
    std::vector<uint32_t> mRow;    // one row of gathered source pixels, reused
};

} // namespace bb
