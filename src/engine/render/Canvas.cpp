#include "engine/render/Canvas.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"

namespace bb {

void Canvas::SetSortingLayerName(const std::string& name)
{
    mSortingLayerName = name;
    mSortingLayer = SortingLayer::IndexOf(name);
}

bool Canvas::IsSortingRoot() const
{
    GameObject* node = GetGameObject();
    if (overrideSorting || !node->GetParent())
        return true;
    return node->GetParent()->GetComponentInParent<Canvas>() == nullptr;
}

void Canvas::BindFields(FieldBinder& b)
{
    b.Bind("overrideSorting", overrideSorting);
    std::string layer = mSortingLayerName;
    b.Bind("sortingLayer", layer);
    if (layer != mSortingLayerName)
        SetSortingLayerName(layer);
    b.Bind("sortingOrder", sortingOrder);
}

void Canvas::Awake()
{
    GameObject* node = GetGameObject();
    if (node->GetParent())
        return;
    node->SetLocalPosition({0, 0, 0});
    node->SetLocalRotation(0);
    node->SetLocalScale({1 / kUnitsPerWorldUnit, 1 / kUnitsPerWorldUnit, 1 / kUnitsPerWorldUnit});
    // Read without creating: a node with no rect yet counts as zero-sized for its children.
    RectData r = node->FindRectData() ? *node->FindRectData() : RectData{};
    r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
    r.sizeDelta = {static_cast<float>(Screen::kWidth), static_cast<float>(Screen::kHeight)};
    // A scene's nodes are placed before this runs: keep them where their anchors say.
    node->ResizeRect(r);
}

} // namespace bb
