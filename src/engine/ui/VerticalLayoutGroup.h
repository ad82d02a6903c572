#pragma once

#include "engine/ui/LayoutGroup.h"

namespace bb {

// Children top to bottom.
class VerticalLayoutGroup : public LayoutGroup {
    BB_COMPONENT(VerticalLayoutGroup)
public:
    VerticalLayoutGroup() : LayoutGroup(1) {}
};

} // namespace bb
