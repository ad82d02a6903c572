#pragma once

#include "engine/core/Component.h"

namespace bb {

// Fades every canvas graphic below its node by `alpha` (groups multiply), and tells the event
// system whether the widgets below take input.
class CanvasGroup : public Component {
    BB_COMPONENT(CanvasGroup)
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
