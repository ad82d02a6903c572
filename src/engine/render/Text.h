#pragma once

#include "engine/core/Math.h"
#include "engine/render/Graphic.h"
#include "engine/render/TextCache.h"

#include <memory>
#include <string>

namespace bb {

// A text label on the canvas, placed in its node's rectangle by `alignment`. Sizes are in UI
// units; the glyphs are rendered at the output's pixel size (sharp in a large window) once per
// text and style and cached, so an unchanged label costs one textured draw a frame. Colour,
// alpha and the node's scale (tweens) never re-render it.
class Text : public Graphic {
    BB_COMPONENT(Text)
public:
    enum class Alignment {
        UpperLeft, UpperCenter, UpperRight,
        MiddleLeft, MiddleCenter, MiddleRight,
        LowerLeft, LowerCenter, LowerRight,
    };

    std::string text;
    int fontSize = 32;
    bool bold = false;
    Alignment alignment = Alignment::MiddleCenter;
    // Break lines at the rectangle's width (always at '\n').
    bool wrap = true;
    bool outline = false;
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 2;
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.5f};
    Vector2 shadowOffset{2, -2};

    void SetText(std::string value) { text = std::move(value); }
    const std::string& GetText() const { return text; }
    // The size the current text takes, in UI units (layout groups ask for it).
    Vector2 GetPreferredSize();

    void BindFields(FieldBinder& b) override;
    void Draw(RenderContext& context) override;

private:
    const TextCache::Entry* Prepare(float viewScale, float rectWidth);

    TextCache::Key mKey;
    std::shared_ptr<const TextCache::Entry> mEntry;
    float mEntryScale = 1;
};

} // namespace bb
