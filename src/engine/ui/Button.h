#pragma once

#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Selectable.h"

namespace bb {

// A push button: a click (press and release on it, no drag) on an interactable button runs its
// onClick listeners. Templates bind actions by name: {"type": "Button", "onClick": "UIHome.OnPlay"}.
class Button : public Selectable, public IPointerClickHandler {
    BB_COMPONENT(Button)
public:
    Event<> onClick;

    // What a click does; subclasses that add to a click (a click sound) call this after.
    void OnPointerClick(PointerEventData& e) override;
    // Runs the click as if the player had clicked, when the button is active and interactable.
    void Press();

    bool HasAction(const std::string& actionName) const override { return onClick.HasAction(actionName); }
    void BindFields(FieldBinder& b) override;
};

} // namespace bb
