#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <vector>

namespace bb {

class Toggle;

// Makes its toggles exclusive: switching one on switches the others off. Without
// allowSwitchOff, clicking the toggle that is on leaves it on.
class ToggleGroup : public Component {
    BB_COMPONENT(ToggleGroup)
public:
    bool allowSwitchOff = false;

    void BindFields(FieldBinder& b) override;

    // The toggles that name this group, in the order they joined.
    std::vector<Toggle*> GetToggles() const;
    bool AnyTogglesOn() const;
    void SetAllTogglesOff();

private:
    friend class Toggle;
    void Add(Toggle* toggle);
    void Remove(Toggle* toggle);
    // `toggle` was switched on: switch the others off.
    void NotifyToggleOn(Toggle* toggle);

    std::vector<Ref<Toggle>> mToggles;
};

} // namespace bb
