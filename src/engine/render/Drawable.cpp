/*
 * Binds the sorting place of world drawables; the layer goes through a copy, so that a changed
 * name also updates the cached index.
 */
#include "engine/render/Drawable.h"

#include "engine/core/FieldBinder.h"

namespace bb {

void Drawable::SetSortingLayerName(const std::string& name)
{
    mSortingLayerName = name;
    mSortingLayer = SortingLayer::IndexOf(name);
}

void Drawable::BindFields(FieldBinder& b)
{
    std::string layer = mSortingLayerName;
    b.Bind("sortingLayer", layer);
    if (layer != mSortingLayerName)
        SetSortingLayerName(layer);
    b.Bind("sortingOrder", sortingOrder);
}

} // namespace bb
