#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace bb {

class RenderContext;

// Base of everything drawn on the UI canvas (images, raw images, labels). Its rectangle is its
// node's rect. `raycastTarget` graphics catch pointer events, so a panel blocks the buttons
// under it.
class Graphic : public Component {
public:
    Color GetColor() const { return mColor; }
    void SetColor(Color c) { mColor = c; }
    bool raycastTarget = true;

    void BindFields(FieldBinder& b) override;
    // Draws the graphic; the renderer calls it in hierarchy order (later siblings on top).
    virtual void Draw(RenderContext&) {}

protected:
    Color mColor;
};

} // namespace bb
