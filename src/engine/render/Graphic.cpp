/*
 * Binds the colour and pointer flag that derived graphics share.
 */
#include "engine/render/Graphic.h"

#include "engine/core/FieldBinder.h"

namespace bb {

void Graphic::BindFields(FieldBinder& b)
{
    b.Bind("color", mColor);
    b.Bind("raycastTarget", raycastTarget);
}

} // namespace bb
