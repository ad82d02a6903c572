#pragma once

#include "engine/ui/LayoutGroup.h"

namespace bb {

// Children left to right.
class HorizontalLayoutGroup : public LayoutGroup {
    BB_COMPONENT(HorizontalLayoutGroup)
public:
    HorizontalLayoutGroup() : LayoutGroup(0) {}
};

} // namespace bb
