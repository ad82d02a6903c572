#include "engine/render/SoftwareRaster.h"

#include "engine/render/RenderContext.h"

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bb {

namespace {
// x / 255 for x in 0..65025, exactly.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

inline uint32_t* RowOf(SDL_Surface* s, int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch); }
inline const uint32_t* RowOf(const SDL_Surface* s, int y)
{
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
}

// Blends a straight-alpha source pixel over an opaque-or-not destination (alpha accumulates).
inline uint32_t Over(uint32_t dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    const uint32_t ia = 255 - a;
    const uint32_t dr = (dst >> 16) & 0xFF, dg = (dst >> 8) & 0xFF, db = dst & 0xFF, da = dst >> 24;
    return (Div255(a * 255 + da * ia) << 24) | (Div255(r * a + dr * ia) << 16) | (Div255(g * a + dg * ia) << 8) |
           Div255(b * a + db * ia);
}
} // namespace

SoftwareRaster::SoftwareRaster(SDL_Surface* target) : mTarget(target) { SetClip(0, 0, 0, 0); }

void SoftwareRaster::SetClip(int x, int y, int w, int h)
{
    if (w <= 0) {
        mClipX0 = mClipY0 = 0;
        mClipX1 = mTarget->w;
        mClipY1 = mTarget->h;
        return;
    }
    mClipX0 = std::clamp(x, 0, mTarget->w);
    mClipY0 = std::clamp(y, 0, mTarget->h);
    mClipX1 = std::clamp(x + w, 0, mTarget->w);
    mClipY1 = std::clamp(y + h, 0, mTarget->h);
}

SoftwareRaster::AlphaRuns SoftwareRaster::AlphaRuns::Of(const SDL_Surface* picture)
{
    AlphaRuns out;
    out.rowStart.reserve(static_cast<size_t>(picture->h) + 1);
    for (int y = 0; y < picture->h; ++y) {
        out.rowStart.push_back(static_cast<uint32_t>(out.runs.size()));
        const uint32_t* row = RowOf(picture, y);
        auto kindOf = [](uint32_t p) {
            const uint32_t a = p >> 24;
            return a == 0 ? kClear : a == 255 ? kOpaque : kMixed;
        };
        // A few clear or opaque pixels amid a soft edge are blended with it: a run costs more to
        // visit than the blend of a pixel or two saves.
        constexpr int kShortestClear = 4, kShortestOpaque = 8;
        for (int x = 0; x < picture->w;) {
            uint32_t kind = kindOf(row[x]);
            int end = x + 1;
            while (end < picture->w && kindOf(row[end]) == kind)
                ++end;
            if ((kind == kClear && end - x < kShortestClear) || (kind == kOpaque && end - x < kShortestOpaque))
                kind = kMixed;
            if (kind == kMixed && !out.runs.empty() && out.runs.size() > out.rowStart.back() &&
                (out.runs.back() & 3u) == kMixed)
                out.runs.back() = (static_cast<uint32_t>(end) << 2) | kMixed;
            else
                out.runs.push_back((static_cast<uint32_t>(end) << 2) | kind);
            x = end;
        }
    }
    out.rowStart.push_back(static_cast<uint32_t>(out.runs.size()));
    return out;
}

void SoftwareRaster::Blit(const SDL_Surface* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                          Modulate mod, bool blend, bool flipX, bool flipY, const AlphaRuns* runs)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || mod.a == 0)
        return;
    const int x0 = std::max(dx, mClipX0), x1 = std::min(dx + dw, mClipX1);
    const int y0 = std::max(dy, mClipY0), y1 = std::min(dy + dh, mClipY1);
    if (x0 >= x1 || y0 >= y1)
        return;
    const bool white = mod.r == 255 && mod.g == 255 && mod.b == 255;
    const bool plainCopy = !blend && white && mod.a == 255;
    const bool unscaled = sw == dw && !flipX;
    if (!unscaled) {
        // Nearest source column for each destination column (pixel centres).
        mColumns.resize(static_cast<size_t>(x1 - x0));
        for (int x = x0; x < x1; ++x) {
            int c = static_cast<int>((static_cast<int64_t>(x - dx) * 2 + 1) * sw / (2 * static_cast<int64_t>(dw)));
            c = std::clamp(c, 0, sw - 1);
            mColumns[static_cast<size_t>(x - x0)] = sx + (flipX ? sw - 1 - c : c);
        }
    }
    const bool useRuns = runs && blend && unscaled && runs->rowStart.size() == static_cast<size_t>(source->h) + 1;
    const bool opaqueCopies = white && mod.a == 255;
    for (int y = y0; y < y1; ++y) {
        int r = static_cast<int>((static_cast<int64_t>(y - dy) * 2 + 1) * sh / (2 * static_cast<int64_t>(dh)));
        r = std::clamp(r, 0, sh - 1);
        const int line = sy + (flipY ? sh - 1 - r : r);
        const uint32_t* src = RowOf(source, line);
        uint32_t* dst = RowOf(mTarget, y);
        if (plainCopy && unscaled) {
            std::memcpy(dst + x0, src + sx + (x0 - dx), static_cast<size_t>(x1 - x0) * 4);
            continue;
        }
        if (useRuns) {
            // Source columns [c0, c1) land on [x0, x1).
            const int shift = dx - sx;
            const int c0 = x0 - shift, c1 = x1 - shift;
            const uint32_t* first = runs->runs.data() + runs->rowStart[static_cast<size_t>(line)];
            const uint32_t* last = runs->runs.data() + runs->rowStart[static_cast<size_t>(line) + 1];
            // The first run that ends after c0 (a sheet row holds the runs of all its frames).
            const uint32_t* run = std::upper_bound(first, last, static_cast<uint32_t>(c0),
                                                   [](uint32_t column, uint32_t entry) { return column < (entry >> 2); });
            int start = run == first ? 0 : static_cast<int>(run[-1] >> 2);
            for (; run != last && start < c1; start = static_cast<int>(*run >> 2), ++run) {
                const int end = static_cast<int>(*run >> 2);
                const int from = std::max(start, c0), to = std::min(end, c1);
                const uint32_t kind = *run & 3u;
                if (from >= to || kind == AlphaRuns::kClear)
                    continue;
                if (kind == AlphaRuns::kOpaque && opaqueCopies)
                    std::memcpy(dst + from + shift, src + from, static_cast<size_t>(to - from) * 4);
                else
                    BlendRow(dst + from + shift, src + from, to - from, mod);
            }
            continue;
        }
        const uint32_t* pixels = src + sx + (x0 - dx);
        if (!unscaled) {
            mRow.resize(static_cast<size_t>(x1 - x0));
            for (int x = x0; x < x1; ++x)
                mRow[static_cast<size_t>(x - x0)] = src[mColumns[static_cast<size_t>(x - x0)]];
            pixels = mRow.data();
        }
        if (plainCopy) {
            for (int x = x0; x < x1; ++x)
                dst[x] = pixels[x - x0] | 0xFF000000u;
            continue;
        }
        if (!blend) {
            // An opaque picture drawn faded or tinted: its alpha is the modulation's.
            mRow.resize(static_cast<size_t>(x1 - x0));
            for (int x = x0; x < x1; ++x)
                mRow[static_cast<size_t>(x - x0)] = pixels[x - x0] | 0xFF000000u;
            pixels = mRow.data();
        }
        BlendRow(dst + x0, pixels, x1 - x0, mod);
    }
}

void SoftwareRaster::BlendRow(uint32_t* dst, const uint32_t* src, int count, Modulate mod)
{
    const bool white = mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i modLanes = _mm_set_epi16(mod.a, mod.r, mod.g, mod.b, mod.a, mod.r, mod.g, mod.b);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto div255 = [&](__m128i x) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8); };
    auto blendHalf = [&](__m128i s, __m128i d) {
        if (!white)
            s = div255(_mm_mullo_epi16(s, modLanes));
        __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i ia = _mm_sub_epi16(c255, a);
        s = _mm_or_si128(s, alphaLanes); // the alpha lane blends 255 over the old alpha
        return div255(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)));
    };
    auto blendFour = [&](__m128i s, __m128i d) {
        const __m128i lo = blendHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = blendHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        return _mm_packus_epi16(lo, hi);
    };
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i alpha = _mm_and_si128(s, alphaBytes);
        if (white && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBytes)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        // Clear pixels stay clear whatever the tint (most of a label's box).
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF)
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blendFour(s, d));
    }
    if (i < count) {
        // The last one to three pixels (a soft edge is often no wider) as one more group of four
        // through a copy; the clear padding leaves its lanes unchanged and is not written back.
        const auto bytes = static_cast<size_t>(count - i) * 4;
        uint32_t s4[4] = {0, 0, 0, 0}, d4[4] = {0, 0, 0, 0};
        std::memcpy(s4, src + i, bytes);
        std::memcpy(d4, dst + i, bytes);
        const __m128i out = blendFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s4)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(d4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d4), out);
        std::memcpy(dst + i, d4, bytes);
        return;
    }
#endif
    for (; i < count; ++i) {
        const uint32_t p = src[i];
        uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (!white) {
            a = Div255(a * mod.a);
            r = Div255(r * mod.r);
            g = Div255(g * mod.g);
            b = Div255(b * mod.b);
        }
        if (a == 0)
            continue;
        dst[i] = a == 255 ? (0xFF000000u | (r << 16) | (g << 8) | b) : Over(dst[i], r, g, b, a);
    }
}

bool SoftwareRaster::IsUniform(const RenderVertex* v, const int* indices, int indexCount)
{
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const RenderVertex& a = v[indices[i]];
        for (int k = 1; k < 3; ++k) {
            const RenderVertex& b = v[indices[i + k]];
            if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a)
                return false;
        }
    }
    return true;
}

namespace {
// ceil(v) for the pixel-centre tests below, without a library call per row; far-off points
// (a node flung out of sight) are held to a range an int can take.
inline int CeilToInt(float v)
{
    v = std::clamp(v, -1.0e8f, 1.0e8f);
    const int i = static_cast<int>(v);
    return i + (static_cast<float>(i) < v ? 1 : 0);
}
} // namespace

// One colour's span filler: its constants are worked out once per triangle, not once per row
// (trail triangles are a few pixels wide and dozens of rows tall).
struct SoftwareRaster::SpanFill {
    uint32_t colour;
    uint32_t alpha;
#if defined(__SSE2__)
    __m128i sa, ia;
#endif
    SpanFill(uint32_t rgb, uint32_t a) : colour(rgb), alpha(a)
    {
#if defined(__SSE2__)
        ia = _mm_set1_epi16(static_cast<short>(255 - alpha));
        const auto term = [&](uint32_t channel) { return static_cast<short>(channel * alpha); };
        const short r = term((colour >> 16) & 0xFF), g = term((colour >> 8) & 0xFF), b = term(colour & 0xFF);
        const short al = term(255);
        sa = _mm_set_epi16(al, r, g, b, al, r, g, b);
#endif
    }
    void operator()(uint32_t* row, int x0, int x1) const
    {
        if (x0 >= x1)
            return;
        if (alpha == 255) {
            std::fill(row + x0, row + x1, colour | 0xFF000000u);
            return;
        }
        uint32_t* dst = row + x0;
        const int count = x1 - x0;
        int i = 0;
#if defined(__SSE2__)
        // The source term (colour x alpha) is the same for every pixel: one multiply-add per lane.
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_set1_epi16(1);
        auto div255 = [&](__m128i x) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8); };
        for (; i + 4 <= count; i += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            const __m128i lo = div255(_mm_add_epi16(sa, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia)));
            const __m128i hi = div255(_mm_add_epi16(sa, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
        }
        // The last pixels one at a time in the same lanes (most trail spans are shorter than four).
        for (; i < count; ++i) {
            const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dst[i])), zero);
            const __m128i out = div255(_mm_add_epi16(sa, _mm_mullo_epi16(d, ia)));
            dst[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
        }
#else
        const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
        for (; i < count; ++i)
            dst[i] = Over(dst[i], r, g, b, alpha);
#endif
    }
};

namespace {
// Puts a triangle's vertices in order of y; false when it covers no row at all.
bool SortByY(const RenderVertex*& a, const RenderVertex*& b, const RenderVertex*& c)
{
    if (b->y < a->y)
        std::swap(a, b);
    if (c->y < b->y)
        std::swap(b, c);
    if (b->y < a->y)
        std::swap(a, b);
    return c->y - a->y >= 1e-6f;
}
} // namespace

// Calls span(row pointer, y, x0, x1) for every row of the triangle a, b, c (sorted by y) inside the
// clip: rows whose centre lies in [a.y, c.y), columns whose centre lies in [left, right), so
// triangles that share an edge draw its pixels once.
template<typename Span>
void SoftwareRaster::ForEachSpan(const RenderVertex* a, const RenderVertex* b, const RenderVertex* c, Span&& span)
{
    const int rowStart = std::max(CeilToInt(a->y - 0.5f), mClipY0);
    const int rowEnd = std::min(CeilToInt(c->y - 0.5f), mClipY1);
    if (rowStart >= rowEnd)
        return;
    const float longSlope = (c->x - a->x) / (c->y - a->y);
    const float upperSlope = b->y - a->y > 1e-6f ? (b->x - a->x) / (b->y - a->y) : 0.0f;
    const float lowerSlope = c->y - b->y > 1e-6f ? (c->x - b->x) / (c->y - b->y) : 0.0f;
    auto* row = reinterpret_cast<uint8_t*>(RowOf(mTarget, rowStart));
    for (int y = rowStart; y < rowEnd; ++y, row += mTarget->pitch) {
        const float fy = static_cast<float>(y) + 0.5f;
        const float xLong = a->x + longSlope * (fy - a->y);
        const float xShort = fy < b->y ? a->x + upperSlope * (fy - a->y) : b->x + lowerSlope * (fy - b->y);
        const float left = std::min(xLong, xShort), right = std::max(xLong, xShort);
        const int x0 = std::max(CeilToInt(left - 0.5f), mClipX0);
        const int x1 = std::min(CeilToInt(right - 0.5f), mClipX1);
        if (x0 < x1)
            span(reinterpret_cast<uint32_t*>(row), y, x0, x1);
    }
}

namespace {
bool SameColour(const RenderVertex& a, const RenderVertex& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// An edge's x at a height, worked out from its upper end whichever way it is walked, so that
// neighbours sharing the edge (and the two-triangle path) agree on it to the bit.
struct Edge {
    float x = 0, y = 0, slope = 0;
    Edge() = default;
    Edge(const RenderVertex* p, const RenderVertex* q)
    {
        if (q->y < p->y)
            std::swap(p, q);
        x = p->x;
        y = p->y;
        slope = q->y - p->y > 0 ? (q->x - p->x) / (q->y - p->y) : 0.0f;
    }
    float At(float fy) const { return x + slope * (fy - y); }
};
} // namespace

bool SoftwareRaster::FillConvexQuad(const RenderVertex* const* corner)
{
    // Convex and wound one way: every turn has the same sign (a trail folding on itself is not).
    float sign = 0;
    for (int k = 0; k < 4; ++k) {
        const RenderVertex* p = corner[k];
        const RenderVertex* q = corner[(k + 1) % 4];
        const RenderVertex* r = corner[(k + 2) % 4];
        const float turn = (q->x - p->x) * (r->y - q->y) - (q->y - p->y) * (r->x - q->x);
        if (std::fabs(turn) < 1e-6f || (sign != 0 && (turn > 0) != (sign > 0)))
            return false;
        sign = turn;
    }
    int top = 0, bottom = 0;
    for (int k = 1; k < 4; ++k) {
        if (corner[k]->y < corner[top]->y)
            top = k;
        if (corner[k]->y > corner[bottom]->y)
            bottom = k;
    }
    const int rowStart = std::max(CeilToInt(corner[top]->y - 0.5f), mClipY0);
    const int rowEnd = std::min(CeilToInt(corner[bottom]->y - 0.5f), mClipY1);
    if (rowStart >= rowEnd)
        return true;
    const RenderVertex* a = corner[0];
    const SpanFill fill((static_cast<uint32_t>(a->r) << 16) | (static_cast<uint32_t>(a->g) << 8) | a->b, a->a);
    // Two chains from the top corner to the bottom one, one each way round; on each, the edge
    // under the current row. Edge k runs from corner k to corner k + 1.
    Edge edges[4];
    for (int k = 0; k < 4; ++k)
        edges[k] = Edge(corner[k], corner[(k + 1) % 4]);
    int fwd = top, back = top;
    auto* row = reinterpret_cast<uint8_t*>(RowOf(mTarget, rowStart));
    for (int y = rowStart; y < rowEnd; ++y, row += mTarget->pitch) {
        const float fy = static_cast<float>(y) + 0.5f;
        while (fwd != bottom && corner[(fwd + 1) % 4]->y <= fy)
            fwd = (fwd + 1) % 4;
        while (back != bottom && corner[(back + 3) % 4]->y <= fy)
            back = (back + 3) % 4;
        if (fwd == bottom || back == bottom)
            break;
        const float xa = edges[fwd].At(fy);
        const float xb = edges[(back + 3) % 4].At(fy);
        const int x0 = std::max(CeilToInt(std::min(xa, xb) - 0.5f), mClipX0);
        const int x1 = std::min(CeilToInt(std::max(xa, xb) - 0.5f), mClipX1);
        fill(reinterpret_cast<uint32_t*>(row), x0, x1);
    }
    return true;
}

void SoftwareRaster::FillTriangles(const RenderVertex* v, const int* indices, int indexCount)
{
    for (int i = 0; i + 2 < indexCount; i += 3) {
        // Two triangles p q r and p r s of one colour make the quad p q r s (trail segments,
        // rectangles): one pass over its rows instead of two when it is convex.
        if (i + 5 < indexCount && indices[i + 3] == indices[i] && indices[i + 4] == indices[i + 2]) {
            const RenderVertex* quad[4] = {&v[indices[i]], &v[indices[i + 1]], &v[indices[i + 2]], &v[indices[i + 5]]};
            if (quad[0]->a == 0 && SameColour(*quad[0], *quad[3])) {
                i += 3;
                continue;
            }
            if (SameColour(*quad[0], *quad[3]) && FillConvexQuad(quad)) {
                i += 3;
                continue;
            }
        }
        const RenderVertex* a = &v[indices[i]];
        const RenderVertex* b = &v[indices[i + 1]];
        const RenderVertex* c = &v[indices[i + 2]];
        if (a->a == 0 || !SortByY(a, b, c))
            continue;
        const SpanFill fill((static_cast<uint32_t>(a->r) << 16) | (static_cast<uint32_t>(a->g) << 8) | a->b, a->a);
        ForEachSpan(a, b, c, [&](uint32_t* row, int, int x0, int x1) { fill(row, x0, x1); });
    }
}

void SoftwareRaster::FillTexturedTriangles(const SDL_Surface* texture, const RenderVertex* v, const int* indices,
                                           int indexCount)
{
    const float tw = static_cast<float>(texture->w), th = static_cast<float>(texture->h);
    const float maxU = tw - 1, maxV = th - 1;
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const RenderVertex* a = &v[indices[i]];
        const RenderVertex* b = &v[indices[i + 1]];
        const RenderVertex* c = &v[indices[i + 2]];
        if (a->a == 0 || !SortByY(a, b, c))
            continue;
        // The texel under a pixel is an affine function of the pixel's position over the triangle.
        const float e1x = b->x - a->x, e1y = b->y - a->y, e2x = c->x - a->x, e2y = c->y - a->y;
        const float det = e1x * e2y - e2x * e1y;
        if (std::fabs(det) < 1e-6f)
            continue;
        const float du1 = (b->u - a->u) * tw, du2 = (c->u - a->u) * tw;
        const float dv1 = (b->v - a->v) * th, dv2 = (c->v - a->v) * th;
        const float dudx = (du1 * e2y - du2 * e1y) / det, dudy = (du2 * e1x - du1 * e2x) / det;
        const float dvdx = (dv1 * e2y - dv2 * e1y) / det, dvdy = (dv2 * e1x - dv1 * e2x) / det;
        const float u0 = a->u * tw, v0 = a->v * th;
        const Modulate mod{a->r, a->g, a->b, a->a};
        ForEachSpan(a, b, c, [&](uint32_t* row, int y, int x0, int x1) {
            const float px = static_cast<float>(x0) + 0.5f - a->x, py = static_cast<float>(y) + 0.5f - a->y;
            float u = u0 + dudx * px + dudy * py;
            float tv = v0 + dvdx * px + dvdy * py;
            mRow.resize(static_cast<size_t>(x1 - x0));
            for (int x = x0; x < x1; ++x, u += dudx, tv += dvdx) {
                const int col = static_cast<int>(std::clamp(u, 0.0f, maxU));
                const int line = static_cast<int>(std::clamp(tv, 0.0f, maxV));
                mRow[static_cast<size_t>(x - x0)] = RowOf(texture, line)[col];
            }
            BlendRow(row + x0, mRow.data(), x1 - x0, mod);
        });
    }
}

} // namespace bb
