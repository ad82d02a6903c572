#pragma once

#include "engine/core/Math.h"

#include <memory>
#include <string>

namespace bb {

class Texture;

// A region of a texture with a pivot and a 9-slice border. One texture pixel is one UI unit.
// Sprites are immutable once loaded and shared (std::shared_ptr<const Sprite>).
struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    // The region in texture pixels, from the top-left corner of the texture.
    int x = 0, y = 0, width = 0, height = 0;
    // Pivot in 0..1 of the region, from its lower-left corner.
    Vector2 pivot{0.5f, 0.5f};
    // 9-slice border in pixels: left, bottom, right, top.
    float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    // Drawn in place of a picture that could not be loaded.
    bool placeholder = false;

    bool HasBorder() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }
    Vector2 Size() const { return {static_cast<float>(width), static_cast<float>(height)}; }
};

} // namespace bb
