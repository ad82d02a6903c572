/*
 * Exposes the group's three settings to the field binder under their own names.
 */
#include "engine/render/CanvasGroup.h"

#include "engine/core/FieldBinder.h"

namespace bb {

void CanvasGroup::BindFields(FieldBinder& b)
{
    b.Bind("alpha", alpha);
    b.Bind("interactable", interactable);
    b.Bind("blocksRaycasts", blocksRaycasts);
}

} // namespace bb
