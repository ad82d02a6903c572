#pragma once

// How far two saved pictures are apart: the share of pixels whose red, green or blue differ by
// more than a number of levels (what the eye would call a different pixel at 16).

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace bb::test {

// In %, of the PNGs at `a` and `b`; -1 when either cannot be read or their sizes differ.
inline double PercentApart(const std::string& a, const std::string& b, int levels)
{
    SDL_Surface* loadedA = IMG_Load(a.c_str());
    SDL_Surface* loadedB = IMG_Load(b.c_str());
    SDL_Surface* pa = loadedA ? SDL_ConvertSurfaceFormat(loadedA, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    SDL_Surface* pb = loadedB ? SDL_ConvertSurfaceFormat(loadedB, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    double result = -1;
    if (pa && pb && pa->w == pb->w && pa->h == pb->h && pa->w > 0 && pa->h > 0) {
        long apart = 0;
        for (int y = 0; y < pa->h; ++y) {
            const auto* ra = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pa->pixels) + y * pa->pitch);
            const auto* rb = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pb->pixels) + y * pb->pitch);
            for (int x = 0; x < pa->w; ++x) {
                int worst = 0;
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(static_cast<int>((ra[x] >> shift) & 255) -
                                                     static_cast<int>((rb[x] >> shift) & 255)));
                apart += worst > levels ? 1 : 0;
            }
        }
        result = 100.0 * static_cast<double>(apart) / (static_cast<double>(pa->w) * pa->h);
    }
    for (SDL_Surface* s : {loadedA, loadedB, pa, pb})
        if (s)
            SDL_FreeSurface(s);
    return result;
}

} // namespace bb::test
