#pragma once

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Selectable.h"

namespace bb {

class ToggleGroup;

// An on/off switch. A click flips it (within a group without allowSwitchOff, a toggle that is on
// stays on) and onValueChanged runs with the new value; bound actions receive it as their bool
// argument: {"type": "Toggle", "isOn": true, "graphic": "Check", "onValueChanged": "UIOption.OnMusic"}.
// `graphic` is shown while on, `graphicOff` while off.
class Toggle : public Selectable, public IPointerClickHandler {
    BB_COMPONENT(Toggle)
public:
    Event<bool> onValueChanged;
    Ref<GameObject> graphic;
    Ref<GameObject> graphicOff;

    bool IsOn() const { return mIsOn; }
    // Sets the value; listeners run when it changed.
    void SetIsOn(bool on);
    // Sets the value without running listeners (a screen showing a stored setting).
    void SetIsOnWithoutNotify(bool on);

    ToggleGroup* GetGroup() const;
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& e) override;
    bool HasAction(const std::string& actionName) const override { return onValueChanged.HasAction(actionName); }

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    enum class Notify { No, Yes };
    void Set(bool on, Notify notify);
    void ShowGraphics();

    bool mIsOn = false;
    Ref<ToggleGroup> mGroup;
};

} // namespace bb
