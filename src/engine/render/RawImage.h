#pragma once

#include "engine/core/Math.h"
#include "engine/render/Graphic.h"
#include "engine/render/TextureLoad.h"

#include <memory>
#include <string>

namespace bb {

class Texture;

// A whole texture on the canvas (downloaded pictures, icons), stretched over its node's
// rectangle; `uvRect` picks a part of it in 0..1 from the lower-left corner. Without a texture it
// draws a rectangle of its colour.
class RawImage : public Graphic {
    BB_COMPONENT(RawImage)
public:
    void SetTexture(std::shared_ptr<Texture> texture) { mTexture = std::move(texture); }
    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    Rect uvRect{0, 0, 1, 1};

    // Loads a picture file over the next frames and shows it when it is ready. A failed load
    // leaves the current texture as it was; its error text is logged and kept in LastError.
    // A downloaded file is checked before it is decoded (TextureLoad::Origin::Downloaded).
    std::shared_ptr<TextureLoad> LoadTexture(const std::string& url,
                                             TextureLoad::Origin origin = TextureLoad::Origin::Packaged);
    bool IsLoading() const { return mLoad != nullptr; }
    const std::string& LastError() const { return mLastError; }

    void BindFields(FieldBinder& b) override;
    void Update() override;
    void Draw(RenderContext& context) override;

private:
    std::shared_ptr<Texture> mTexture;
    std::shared_ptr<TextureLoad> mLoad;
    std::string mLastError;
};

} // namespace bb
