/*
 * Draws a label from a glyph texture rendered at output pixel size and scaled back to UI units.
 * Draw asks Prepare for the entry, which keeps the last one while the text and the rounded style
 * are unchanged and otherwise asks TextCache. The texture is then placed by alignment and drawn as
 * shadow, outline and fill, in that order, so that the fill ends on top.
 */
#include "engine/render/Text.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture.h"

#include <cmath>

namespace bb {

namespace {
// Must follow the order of Text::Alignment, because the index found here is cast to it.
constexpr const char* kAlignmentNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",  "MiddleLeft", "MiddleCenter",
                                           "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
}

void Text::BindFields(FieldBinder& b)
{
    Graphic::BindFields(b);
    b.Bind("text", text);
    b.Bind("fontSize", fontSize);
    b.Bind("bold", bold);
    std::string align;
    b.Bind("alignment", align);
    if (!align.empty()) {
        bool found = false;
        for (int i = 0; i < 9; ++i)
            if (align == kAlignmentNames[i]) {
                alignment = static_cast<Alignment>(i);
                found = true;
            }
        if (!found)
            b.Error("unknown alignment '{}'", align);
    }
    b.Bind("wrap", wrap);
    b.Bind("outline", outline);
    b.Bind("outlineColor", outlineColor);
    b.Bind("outlineWidth", outlineWidth);
    b.Bind("shadow", shadow);
    b.Bind("shadowColor", shadowColor);
    b.Bind("shadowOffset", shadowOffset);
}

const TextCache::Entry* Text::Prepare(float viewScale, float rectWidth)
{
    // fontSize 32 at viewScale 1.5 gives 48. The floor of 1 matters because TextCache returns null
    // for a size of 0.
    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * viewScale)));
    // An enabled outline does not round away: 2 * 0.2 = 0.4 rounds to 0 and is raised to 1.
    const int outlinePx = outline ? std::max(1, static_cast<int>(std::lround(outlineWidth * viewScale))) : 0;
    const int wrapPx = wrap ? std::max(0, static_cast<int>(std::lround(rectWidth * viewScale))) : 0;
    // The enum runs in rows of three, so MiddleRight (5) gives column 5 % 3 = 2 and, in Draw, row
    // 5 / 3 = 1.
    const int align = static_cast<int>(alignment) % 3;
    // The common case, an unchanged label, is a few compares and no lookup.
    if (mEntry && mKey.pixelSize == px && mKey.outlinePixels == outlinePx && mKey.wrapPixels == wrapPx &&
        mKey.bold == bold && mKey.align == align && mKey.text == text)
        return mEntry.get();
    mKey = {text, px, bold, outlinePx, wrapPx, align};
    mEntry = TextCache::Get(mKey);
    // Belongs to the entry: Draw divides the texture's pixels by it to get UI units.
    mEntryScale = viewScale;
    return mEntry.get();
}

Vector2 Text::GetPreferredSize()
{
    // Measured unwrapped at the layout's own scale, without disturbing the drawn entry.
    const int outlinePx = outline ? std::max(1, static_cast<int>(std::lround(outlineWidth))) : 0;
    const auto e = TextCache::Get({text, std::max(1, fontSize), bold, outlinePx, 0, static_cast<int>(alignment) % 3});
    if (!e)
        return {0, 0};
    return {static_cast<float>(e->fill->Width()), static_cast<float>(e->fill->Height())};
}

void Text::Draw(RenderContext& context)
{
    if (text.empty())
        return;
    const Rect rect = GetGameObject()->GetLocalRect();
    const TextCache::Entry* e = Prepare(context.ViewScale(), rect.width);
    if (!e)
        return;
    const float k = 1.0f / mEntryScale; // texture pixels -> UI units
    const float w = static_cast<float>(e->fill->Width()) * k;
    const float h = static_cast<float>(e->fill->Height()) * k;
    const int col = static_cast<int>(alignment) % 3;
    const int row = static_cast<int>(alignment) / 3;
    const float x = col == 0 ? rect.x : col == 1 ? rect.x + (rect.width - w) * 0.5f : rect.x + rect.width - w;
    // Y grows upwards, so the upper row starts one text height below the rectangle's top edge.
    const float y = row == 0 ? rect.y + rect.height - h : row == 1 ? rect.y + (rect.height - h) * 0.5f : rect.y;
    const Affine2D world = GetGameObject()->GetWorldMatrix();
    const Rect fillSrc{0, 0, static_cast<float>(e->fill->Width()), static_cast<float>(e->fill->Height())};
    if (shadow) {
        Color c = shadowColor;
        // The label's alpha fades the shadow along with it: 0.5 under a label at 0.4 gives 0.2.
        c.a *= mColor.a;
        context.DrawQuad(*e->fill, world, {x + shadowOffset.x, y + shadowOffset.y, w, h}, fillSrc, c);
    }
    if (e->outline) {
        const float ow = static_cast<float>(e->outline->Width()) * k;
        const float oh = static_cast<float>(e->outline->Height()) * k;
        const float o = static_cast<float>(e->outlinePixels) * k;
        Color c = outlineColor;
        c.a *= mColor.a;
        // The outline picture reaches past the fill, so it moves left by o and its top edge sits o
        // above the fill's. With h 40, o 2 and oh 44, its bottom lands at y - 2.
        context.DrawQuad(*e->outline, world, {x - o, y + h + o - oh, ow, oh},
                         {0, 0, static_cast<float>(e->outline->Width()), static_cast<float>(e->outline->Height())}, c);
    }
    context.DrawQuad(*e->fill, world, {x, y, w, h}, fillSrc, mColor);
}

} // namespace bb
