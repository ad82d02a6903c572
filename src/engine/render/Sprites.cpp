/*
 * Turns resource paths and layout references into shared sprites. Load, LoadSheet and Resolve
 * share LoadEntry, which looks up the path without its extension and, on a miss, decodes the
 * picture, applies the sidecar and cuts the frames. A missing picture is cached as well, with the
 * placeholder as its whole sprite and an empty frame list, so it is not tried again until
 * ClearCache. The cache is a static map without a lock, so calls have to stay on one thread.
 */
#include "engine/render/Sprites.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace bb {

namespace {

using json = nlohmann::json;

struct Entry {
    std::shared_ptr<Texture> texture; // null when missing
    std::shared_ptr<const Sprite> whole;
    std::vector<std::shared_ptr<const Sprite>> frames;
};

std::unordered_map<std::string, Entry>& Cache()
{
    static std::unordered_map<std::string, Entry> cache;
    return cache;
}

std::string StripExtension(const std::string& path)
{
    // "Textures/Coin.png" and "Textures/Coin" thus share one cache key. The test is
    // case-sensitive.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0)
        return path.substr(0, path.size() - 4);
    return path;
}

json ReadSidecar(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    // A picture needs no sidecar, so this case is silent; the caller tells it apart with
    // is_object().
    if (!in)
        return json();
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The last argument turns exceptions off, so bad text comes back as a discarded value.
    json parsed = json::parse(buffer.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log::Warn("Sprites: {}: malformed sidecar, ignored", file);
        return json();
    }
    return parsed;
}

bool ReadFloats(const json& j, float* out, size_t count)
{
    if (!j.is_array() || j.size() != count)
        return false;
    // Values ahead of a bad one are already written when this returns false, so `out` may be used
    // only after true.
    for (size_t i = 0; i < count; ++i) {
        if (!j[i].is_number())
            return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

const Entry& LoadEntry(const std::string& resourcePath)
{
    const std::string key = StripExtension(resourcePath);
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    // Inserted before loading, so that a failure is remembered too. The reference stays valid when
    // later inserts rehash the map.
    Entry& e = cache[key];
    const std::string base = Resources::PathOf(key);
    std::string error;
    if (!base.empty())
        e.texture = Texture::FromFile(base + ".png", error);
    if (!e.texture) {
        Log::Warn("Sprites: missing picture '{}' ({}); drawing a placeholder", key, error.empty() ? "bad path" : error);
        e.whole = Sprites::Placeholder();
        return e;
    }
    const json side = ReadSidecar(base + ".json");
    auto whole = std::make_shared<Sprite>();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole key becomes the
    // name.
    whole->name = key.substr(key.rfind('/') + 1);
    whole->texture = e.texture;
    whole->width = e.texture->Width();
    whole->height = e.texture->Height();
    if (side.is_object()) {
        float border[4], pivot[2];
        if (side.contains("border")) {
            if (ReadFloats(side["border"], border, 4)) {
                whole->borderLeft = border[0];
                whole->borderBottom = border[1];
                whole->borderRight = border[2];
                whole->borderTop = border[3];
            } else {
                Log::Warn("Sprites: {}.json: \"border\" must be [left, bottom, right, top]", base);
            }
        }
        if (side.contains("pivot")) {
            if (ReadFloats(side["pivot"], pivot, 2))
                whole->pivot = {pivot[0], pivot[1]};
            else
                Log::Warn("Sprites: {}.json: \"pivot\" must be [x, y]", base);
        }
    }
    e.whole = whole;
    if (side.is_object() && side.contains("frames") && side["frames"].is_array()) {
        // Counts skipped entries too, so default names follow the sidecar position: if entry 0 of
        // Ball_01 is skipped, entry 1 is still named Ball_01_1 although it is stored at frames[0].
        int index = 0;
        for (const json& f : side["frames"]) {
            float r[4];
            if (!f.is_object() || !f.contains("rect") || !ReadFloats(f["rect"], r, 4)) {
                Log::Warn("Sprites: {}.json: frame {} has no valid \"rect\" [x, y, w, h]; skipped", base, index++);
                continue;
            }
            auto s = std::make_shared<Sprite>();
            s->texture = e.texture;
            s->name = f.value("name", whole->name + "_" + std::to_string(index));
            s->x = static_cast<int>(r[0]);
            s->y = static_cast<int>(r[1]);
            s->width = static_cast<int>(r[2]);
            s->height = static_cast<int>(r[3]);
            // Touching the edge is allowed: in a picture 64 wide, x 48 with width 16 ends at 64
            // and passes, while width 17 is skipped.
            if (s->x < 0 || s->y < 0 || s->width <= 0 || s->height <= 0 || s->x + s->width > e.texture->Width() ||
                s->y + s->height > e.texture->Height()) {
                Log::Warn("Sprites: {}.json: frame '{}' lies outside the picture; skipped", base, s->name);
                ++index;
                continue;
            }
            float pivot[2];
            if (f.contains("pivot") && ReadFloats(f["pivot"], pivot, 2))
                s->pivot = {pivot[0], pivot[1]};
            e.frames.push_back(std::move(s));
            ++index;
        }
    } else {
        // The picture serves as its own frame 0, so "Textures/Coin#0" resolves to the whole
        // sprite.
        e.frames.push_back(whole);
    }
    return e;
}

} // namespace

std::shared_ptr<const Sprite> Sprites::Placeholder()
{
    // Kept outside the cache, so ClearCache does not touch it.
    static std::shared_ptr<const Sprite> sprite = [] {
        auto s = std::make_shared<Sprite>();
        s->name = "placeholder";
        s->texture = Texture::Placeholder();
        s->width = s->texture->Width();
        s->height = s->texture->Height();
        s->placeholder = true;
        return s;
    }();
    return sprite;
}

std::shared_ptr<const Sprite> Sprites::Load(const std::string& resourcePath) { return LoadEntry(resourcePath).whole; }

const std::vector<std::shared_ptr<const Sprite>>& Sprites::LoadSheet(const std::string& resourcePath)
{
    return LoadEntry(resourcePath).frames;
}

std::shared_ptr<const Sprite> Sprites::Resolve(const std::string& reference)
{
    if (reference.empty())
        return nullptr;
    // '#' is looked for before ':', so a reference holding both is read as a frame number.
    if (const size_t hash = reference.rfind('#'); hash != std::string::npos) {
        const std::string path = reference.substr(0, hash);
        int index = -1;
        const char* first = reference.data() + hash + 1;
        const char* last = reference.data() + reference.size();
        const auto [end, ec] = std::from_chars(first, last, index);
        const auto& frames = LoadSheet(path);
        // The number must fill the whole tail: "3x" stops before `last` and an empty tail sets ec,
        // so both end at the placeholder.
        if (ec != std::errc() || end != last || index < 0 || static_cast<size_t>(index) >= frames.size()) {
            // LoadEntry has already logged a missing picture; this warning is for a picture that
            // exists but lacks the frame.
            if (!frames.empty() || LoadEntry(path).texture)
                Log::Warn("Sprites: '{}': no such frame (the sheet has {})", reference, frames.size());
            return Placeholder();
        }
        return frames[static_cast<size_t>(index)];
    }
    if (const size_t colon = reference.rfind(':'); colon != std::string::npos) {
        const std::string path = reference.substr(0, colon);
        const std::string name = reference.substr(colon + 1);
        // When names repeat, the first in sidecar order wins.
        for (const auto& f : LoadSheet(path))
            if (f->name == name)
                return f;
        if (LoadEntry(path).texture)
            Log::Warn("Sprites: '{}': no frame of that name", reference);
        return Placeholder();
    }
    return Load(reference);
}

// Sprites held elsewhere live on through their shared_ptr, but references returned by LoadSheet
// dangle after this.
void Sprites::ClearCache() { Cache().clear(); }

} // namespace bb
