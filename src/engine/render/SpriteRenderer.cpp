/*
 * Resolves a bound sprite reference to a shared sprite and hands it to the render context as a
 * quad laid around the node's origin.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Sprite.h"
#include "engine/render/Sprites.h"

namespace bb {

void SpriteRenderer::BindFields(FieldBinder& b)
{
    Drawable::BindFields(b);
    std::string reference;
    b.Bind("sprite", reference);
    // An empty reference leaves the sprite already set in place.
    if (!reference.empty())
        mSprite = Sprites::Resolve(reference);
    b.Bind("color", color);
    b.Bind("flipX", flipX);
    b.Bind("flipY", flipY);
    b.Bind("size", size);
}

void SpriteRenderer::Draw(RenderContext& context)
{
    if (!mSprite)
        return;
    // Both sides must be positive to count: {100, 0} falls back to the pixel size.
    const Vector2 s = size.x > 0 && size.y > 0 ? size : mSprite->Size();
    // A 64 x 64 sprite with a centred pivot gives {-32, -32, 64, 64}.
    const Rect local{-mSprite->pivot.x * s.x, -mSprite->pivot.y * s.y, s.x, s.y};
    context.DrawSprite(*mSprite, GetGameObject()->GetWorldMatrix(), local, color, flipX, flipY);
}

} // namespace bb
