/*
 * Turns a click of button 0, or a direct Press call, into onClick while the button is active,
 * enabled and interactable.
 */
#include "engine/ui/Button.h"

#include "engine/core/FieldBinder.h"

namespace bb {

void Button::OnPointerClick(PointerEventData& e)
{
    if (e.button != 0)
        return;
    Press();
}

void Button::Press()
{
    if (!IsActiveAndEnabled() || !IsInteractable())
        return;
    onClick.Invoke();
}

void Button::BindFields(FieldBinder& b)
{
    Selectable::BindFields(b);
    b.BindAction("onClick", onClick);
}

} // namespace bb
