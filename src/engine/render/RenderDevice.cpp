#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <vector>

namespace bb {

namespace {
struct Entry {
    uint64_t id;
    SDL_Renderer* renderer;
};
std::vector<Entry>& Live()
{
    // Never freed: textures held in static caches ask about their renderer during exit.
    static auto* live = new std::vector<Entry>();
    return *live;
}
uint64_t gNextId = 1;
} // namespace

uint64_t RenderDevice::Register(SDL_Renderer* renderer)
{
    const uint64_t id = gNextId++;
    Live().push_back({id, renderer});
    return id;
}

void RenderDevice::Unregister(uint64_t id)
{
    std::erase_if(Live(), [id](const Entry& e) { return e.id == id; });
}

bool RenderDevice::IsAlive(uint64_t id)
{
    return std::any_of(Live().begin(), Live().end(), [id](const Entry& e) { return e.id == id; });
}

} // namespace bb
