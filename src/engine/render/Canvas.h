#pragma once

#include "engine/core/Component.h"
#include "engine/render/SortingLayer.h"

#include <string>

namespace bb {

// The UI canvas. On a root node it lays the node out as the 720 x 1280 game view: scale 0.01 (100
// UI units per world unit), centred on the world origin, so that its children are placed in UI
// units. The canvas is one entry in the sorting order (its sorting layer and order); its graphics
// draw in hierarchy order at that place. A nested canvas with `overrideSorting` starts an entry of
// its own (pop-ups over the balls); without it, it is part of its parent canvas.
class Canvas : public Component {
    BB_COMPONENT(Canvas)
public:
    bool overrideSorting = false;
    int sortingOrder = 0;
    const std::string& GetSortingLayerName() const { return mSortingLayerName; }
    void SetSortingLayerName(const std::string& name);
    int GetSortingLayer() const { return mSortingLayer; }

    // A root canvas, or a nested one that sorts on its own.
    bool IsSortingRoot() const;

    void BindFields(FieldBinder& b) override;
    void Awake() override;

    static constexpr float kUnitsPerWorldUnit = 100.0f;

private:
    std::string mSortingLayerName = "Default";
    int mSortingLayer = SortingLayer::kDefault;
};

} // namespace bb
