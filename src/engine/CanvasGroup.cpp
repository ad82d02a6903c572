/*
 * Ties the group's three settings to the field names used by the binder.
 */
#include "engine/CanvasGroup.h"

#include "engine/FieldBinder.h"

namespace bb {

void CanvasGroup::BindFields(FieldBinder& b)
{
    b.Bind("alpha", alpha);
    b.Bind("interactable", interactable);
    b.Bind("blocksRaycasts", blocksRaycasts);
}

} // namespace bb
