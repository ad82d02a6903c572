#pragma once

#include <string>
#include <string_view>

namespace bb {

// The named sorting layers, drawn back to front in this fixed order:
//   "Background" < "Default" < "Field" < "Ball" < "Effect" < "UI" < "Overlay".
// Within a layer, a higher sorting order draws on top; equal keys fall back to hierarchy order
// (depth first, child order), so later siblings draw over earlier ones. A canvas is one entry in
// this ordering; the graphics inside it draw in hierarchy order at the canvas's place.
class SortingLayer {
public:
    static constexpr int kCount = 7;
    // Position of a layer in the order; an unknown name is logged once and counts as "Default".
    static int IndexOf(std::string_view name);
    static const char* NameOf(int index);
    static constexpr int kDefault = 1;
};

} // namespace bb
