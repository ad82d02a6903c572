#pragma once

#include "engine/core/Component.h"
#include "engine/render/SortingLayer.h"

#include <string>

namespace bb {

class RenderContext;

// Base of the components drawn in the world by sorting layer and order (sprites, trails,
// particles), as opposed to canvas graphics, which draw in hierarchy order inside their canvas.
class Drawable : public Component {
public:
    const std::string& GetSortingLayerName() const { return mSortingLayerName; }
    void SetSortingLayerName(const std::string& name);
    int GetSortingLayer() const { return mSortingLayer; }
    int sortingOrder = 0;

    void BindFields(FieldBinder& b) override;
    virtual void Draw(RenderContext&) = 0;

protected:
    Drawable() = default;

private:
    std::string mSortingLayerName = "Default";
    int mSortingLayer = SortingLayer::kDefault;
};

} // namespace bb
