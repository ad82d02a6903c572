#pragma once

#include "engine/render/Graphic.h"

#include <memory>

namespace bb {

struct Affine2D;
struct Sprite;

// A sprite on the canvas, stretched over its node's rectangle. Without a sprite it is a solid
// rectangle of its colour. Sliced images keep the sprite's 9-slice border at its pixel size;
// filled images show a part of the sprite: a horizontal or vertical bar, or a clock hand sweep
// (radial 360) from its origin, as countdowns do.
class Image : public Graphic {
    BB_COMPONENT(Image)
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Origins: horizontal 0 left, 1 right; vertical 0 bottom, 1 top; radial 0 bottom, 1 right,
    // 2 top, 3 left.
    enum class Origin { Left = 0, Right = 1, Bottom = 0, Top = 1 };

    void SetSprite(std::shared_ptr<const Sprite> sprite) { mSprite = std::move(sprite); }
    const std::shared_ptr<const Sprite>& GetSprite() const { return mSprite; }

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool fillCenter = true; // sliced: draw the middle part

    float GetFillAmount() const { return mFillAmount; }
    void SetFillAmount(float amount);

    void BindFields(FieldBinder& b) override;
    void Draw(RenderContext& context) override;
    // Whether drawing it now would paint every pixel of the view with an opaque picture (a
    // screen's background), so the renderer can skip clearing underneath it.
    bool CoversViewOpaquely(const RenderContext& context) const;

private:
    void DrawSliced(RenderContext& context, const Affine2D& world, const Rect& rect, Color color);
    void DrawFilled(RenderContext& context, const Affine2D& world, const Rect& rect, Color color);
    void DrawRadial(RenderContext& context, const Affine2D& world, const Rect& rect, Color color);

    std::shared_ptr<const Sprite> mSprite;
    float mFillAmount = 1;
};

} // namespace bb
