/*
 * Shows a texture, or the part of it picked by uvRect, over the node's rectangle. LoadTexture
 * keeps a running load in mLoad, Update polls it and settles it once, and Draw uses whatever
 * mTexture holds at that moment, so the old picture stays up in the meantime.
 */
#include "engine/render/RawImage.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Sprite.h"
#include "engine/render/Sprites.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureLoad.h"

namespace bb {

void RawImage::BindFields(FieldBinder& b)
{
    Graphic::BindFields(b);
    std::string reference;
    b.Bind("texture", reference);
    if (!reference.empty())
        mTexture = Sprites::Load(reference)->texture;
    Vector2 uvMin{uvRect.x, uvRect.y}, uvSize{uvRect.width, uvRect.height};
    b.Bind("uvMin", uvMin);
    b.Bind("uvSize", uvSize);
    uvRect = {uvMin.x, uvMin.y, uvSize.x, uvSize.y};
}

std::shared_ptr<TextureLoad> RawImage::LoadTexture(const std::string& url, TextureLoad::Origin origin)
{
    mLoad = TextureLoad::Start(url, origin);
    Update(); // an address that cannot be loaded at all fails at once
    return mLoad;
}

void RawImage::Update()
{
    if (!mLoad || !mLoad->IsDone())
        return;
    if (mLoad->Error().empty() && mLoad->GetTexture()) {
        mTexture = mLoad->GetTexture();
        mLastError.clear();
    } else {
        mLastError = mLoad->Error();
        Log::Warn("RawImage: {} ({})", mLastError, GetGameObject()->GetPath());
    }
    // Dropping the load applies its result only once; later updates return at the first check
    // until LoadTexture runs again.
    mLoad.reset();
}

void RawImage::Draw(RenderContext& context)
{
    const Affine2D world = GetGameObject()->GetWorldMatrix();
    const Rect rect = GetGameObject()->GetLocalRect();
    if (!mTexture) {
        context.FillQuad(world, rect, mColor);
        return;
    }
    const float w = static_cast<float>(mTexture->Width()), h = static_cast<float>(mTexture->Height());
    // uvRect counts up from the bottom but DrawQuad wants rows from the top: y 0.25 and height 0.5
    // on 100 rows start at (1 - 0.25 - 0.5) * 100 = 25.
    const Rect src{uvRect.x * w, (1 - uvRect.y - uvRect.height) * h, uvRect.width * w, uvRect.height * h};
    context.DrawQuad(*mTexture, world, rect, src, mColor);
}

} // namespace bb
