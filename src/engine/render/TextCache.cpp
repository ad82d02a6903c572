/*
 * Renders a label on its first request and hands out the shared entry afterwards. Get flattens the
 * key to a string and returns the stored slot on a hit; on a miss it renders the fill and the
 * optional outline, evicts, and stores the result. gClock advances on each hit and store, which
 * gives eviction its order of use. A failed render is not stored, so the next request tries again.
 */
#include "engine/render/TextCache.h"

#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace bb {

namespace {

struct Slot {
    TextCache::Key key;
    std::shared_ptr<const TextCache::Entry> entry;
    uint64_t lastUse = 0;
};

std::unordered_map<std::string, Slot>& Slots()
{
    static std::unordered_map<std::string, Slot> slots;
    return slots;
}
uint64_t gRenders = 0;
uint64_t gClock = 0;

std::string Flatten(const TextCache::Key& k)
{
    // The text comes last because it may hold '|' itself, while the fields before it cannot. Bold
    // "Go" at 48 pixels, outline 3, unwrapped and centred becomes "48|b|3|0|1|Go".
    std::string s = std::to_string(k.pixelSize) + '|' + (k.bold ? 'b' : 'r') + '|' + std::to_string(k.outlinePixels) +
                    '|' + std::to_string(k.wrapPixels) + '|' + std::to_string(k.align) + '|';
    s += k.text;
    return s;
}

SDL_Surface* RenderLines(TTF_Font* font, const TextCache::Key& key)
{
    const SDL_Color white{255, 255, 255, 255};
    const bool multiline = key.wrapPixels > 0 || key.text.find('\n') != std::string::npos;
    if (!multiline)
        return TTF_RenderUTF8_Blended(font, key.text.c_str(), white);
    // The alignment is state kept on the font, so it is set before each wrapped render.
    TTF_SetFontWrappedAlign(font, key.align == 1   ? TTF_WRAPPED_ALIGN_CENTER
                                  : key.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                   : TTF_WRAPPED_ALIGN_LEFT);
    // A wrap length of 0 makes SDL_ttf break at newlines only.
    return TTF_RenderUTF8_Blended_Wrapped(font, key.text.c_str(), white, static_cast<Uint32>(key.wrapPixels));
}

void Evict()
{
    auto& slots = Slots();
    if (slots.size() <= TextCache::kMaxEntries)
        return;
    std::vector<std::pair<uint64_t, const std::string*>> unused;
    // A count of 1 means that only the cache holds the entry. Labels in use keep theirs, even if
    // the cache then stays above its limit.
    for (auto& [name, slot] : slots)
        if (slot.entry.use_count() == 1)
            unused.emplace_back(slot.lastUse, &name);
    std::sort(unused.begin(), unused.end());
    // Trims towards half the limit, so that not every new label evicts: at 513 slots, up to 513 -
    // 256 = 257 go.
    const size_t drop = std::min(unused.size(), slots.size() - TextCache::kMaxEntries / 2);
    // Copied first, because the pointers lead to keys inside the map that die with their slots.
    std::vector<std::string> names;
    for (size_t i = 0; i < drop; ++i)
        names.push_back(*unused[i].second);
    for (const auto& n : names)
        slots.erase(n);
}

} // namespace

std::shared_ptr<const TextCache::Entry> TextCache::Get(const Key& key)
{
    if (key.text.empty() || key.pixelSize <= 0)
        return nullptr;
    const std::string name = Flatten(key);
    auto& slots = Slots();
    if (auto it = slots.find(name); it != slots.end()) {
        it->second.lastUse = ++gClock;
        return it->second.entry;
    }
    TTF_Font* font = Font::Get(key.bold ? Font::Style::Bold : Font::Style::Regular, key.pixelSize);
    if (!font)
        return nullptr;
    auto entry = std::make_shared<Entry>();
    TTF_SetFontOutline(font, 0);
    entry->fill = Texture::FromSurface(RenderLines(font, key), key.text);
    if (key.outlinePixels > 0) {
        TTF_SetFontOutline(font, key.outlinePixels);
        entry->outline = Texture::FromSurface(RenderLines(font, key), key.text + " (outline)");
        // The outline is font state too; left on, it would carry over to the font's next user.
        TTF_SetFontOutline(font, 0);
        entry->outlinePixels = key.outlinePixels;
    }
    if (!entry->fill) {
        Log::Warn("Text: cannot render '{}': {}", key.text, TTF_GetError());
        return nullptr;
    }
    ++gRenders;
    // Runs before the insert, so the cache can reach kMaxEntries + 1 slots.
    Evict();
    auto& slot = slots[name];
    slot.key = key;
    slot.entry = entry;
    slot.lastUse = ++gClock;
    return entry;
}

uint64_t TextCache::RenderCount() { return gRenders; }
size_t TextCache::Size() { return Slots().size(); }
void TextCache::Clear() { Slots().clear(); }

} // namespace bb
