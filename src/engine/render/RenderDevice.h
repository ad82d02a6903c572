#pragma once

#include <cstdint>

struct SDL_Renderer;

namespace bb {

// Book-keeping of live SDL renderers. Each renderer gets an id that is never reused, so a texture
// can tell whether the renderer-side copy it holds still exists: SDL frees every texture of a
// renderer with it, and such a texture must then be neither drawn nor freed again.
class RenderDevice {
public:
    static uint64_t Register(SDL_Renderer* renderer);
    static void Unregister(uint64_t id);
    static bool IsAlive(uint64_t id);
};

} // namespace bb
