#pragma once

#include "engine/core/Math.h"
#include "engine/render/Drawable.h"

#include <memory>

namespace bb {

struct Sprite;

// Draws a sprite at its node, in world space, sorted by sorting layer and order. The sprite's
// size is its pixel size in UI units (or `size` when set) in the node's space, so a 64-pixel
// ball under the canvas at scale 1 is 64 UI units wide; its pivot sits at the node's position.
class SpriteRenderer : public Drawable {
    BB_COMPONENT(SpriteRenderer)
public:
    void SetSprite(std::shared_ptr<const Sprite> sprite) { mSprite = std::move(sprite); }
    const std::shared_ptr<const Sprite>& GetSprite() const { return mSprite; }
    Color color;
    bool flipX = false;
    bool flipY = false;
    Vector2 size{0, 0}; // zero: the sprite's own size

    void BindFields(FieldBinder& b) override;
    void Draw(RenderContext& context) override;

private:
    std::shared_ptr<const Sprite> mSprite;
};

} // namespace bb
