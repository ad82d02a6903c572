/*
 * Maps layer names to positions in one fixed table and back; an unknown name or an out-of-range
 * position falls back to "Default".
 */
#include "engine/render/SortingLayer.h"

#include "engine/core/Log.h"

#include <array>
#include <set>

namespace bb {

namespace {
// The array index is the drawing order, and kDefault (1) must keep pointing at "Default".
constexpr std::array<const char*, SortingLayer::kCount> kNames = {"Background", "Default", "Field", "Ball",
                                                                  "Effect",     "UI",      "Overlay"};
}

int SortingLayer::IndexOf(std::string_view name)
{
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i])
            return static_cast<int>(i);
    // insert reports true the first time a name is seen, which limits the warning.
    static std::set<std::string, std::less<>> reported;
    if (reported.insert(std::string(name)).second)
        Log::Warn("SortingLayer: unknown layer '{}', drawing it in \"Default\"", name);
    return kDefault;
}

const char* SortingLayer::NameOf(int index)
{
    return index >= 0 && index < kCount ? kNames[static_cast<size_t>(index)] : kNames[kDefault];
}

} // namespace bb
