/*
 * Draws a UI picture whole, in nine slices or partly filled, and tells whether one hides the
 * entire view. Draw takes the node's world matrix and local rectangle once, fits the rectangle to
 * the sprite when asked, and hands both to the path for the image type; partial fills go through
 * DrawFilled, which passes radial ones on to DrawRadial. Rectangles have y growing upwards while
 * texture rows count from the top, so the paths that pick source pixels themselves flip the
 * vertical axis.
 */
#include "engine/render/Image.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Sprite.h"
#include "engine/render/Sprites.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bb {

namespace {

// Largest rectangle of the sprite's proportions centred in `rect`: a square sprite in 200 x 100
// becomes 100 x 100, moved 50 to the right. An empty size or rectangle comes back unchanged, which
// also keeps the divisions away from zero.
Rect FitAspect(const Rect& rect, Vector2 size)
{
    if (size.x <= 0 || size.y <= 0 || rect.width <= 0 || rect.height <= 0)
        return rect;
    const float aspect = size.x / size.y;
    Rect r = rect;
    if (rect.width / rect.height > aspect) {
        r.width = rect.height * aspect;
        r.x = rect.x + (rect.width - r.width) * 0.5f;
    } else {
        r.height = rect.width / aspect;
        r.y = rect.y + (rect.height - r.height) * 0.5f;
    }
    return r;
}

// The position in `names` is cast to the enum, so the names must stand in the order of the
// enumerators, which must count from 0. Empty or unknown text leaves `value` as it was; only
// unknown text is reported.
template<typename E>
void BindEnum(FieldBinder& b, const char* name, E& value, std::initializer_list<const char*> names)
{
    std::string text;
    b.Bind(name, text);
    if (text.empty())
        return;
    int i = 0;
    for (const char* n : names) {
        if (text == n) {
            value = static_cast<E>(i);
            return;
        }
        ++i;
    }
    b.Error("unknown {} '{}'", name, text);
}

} // namespace

void Image::SetFillAmount(float amount) { mFillAmount = math::Clamp01(amount); }

void Image::BindFields(FieldBinder& b)
{
    Graphic::BindFields(b);
    std::string reference;
    b.Bind("sprite", reference);
    // An empty reference keeps the sprite already held.
    if (!reference.empty())
        mSprite = Sprites::Resolve(reference);
    BindEnum(b, "imageType", type, {"Simple", "Sliced", "Filled"}); // "type" names the component
    BindEnum(b, "fillMethod", fillMethod, {"Horizontal", "Vertical", "Radial360"});
    b.Bind("fillOrigin", fillOrigin);
    b.Bind("fillClockwise", fillClockwise);
    b.Bind("preserveAspect", preserveAspect);
    b.Bind("fillCenter", fillCenter);
    float amount = mFillAmount;
    b.Bind("fillAmount", amount);
    // Going through the setter clamps a bound amount to 0..1, which the fill arithmetic relies on.
    SetFillAmount(amount);
}

void Image::Draw(RenderContext& context)
{
    const Color color = mColor;
    const Affine2D world = GetGameObject()->GetWorldMatrix();
    Rect rect = GetGameObject()->GetLocalRect();
    // A sliced image ignores `preserveAspect` and takes the whole rectangle.
    if (preserveAspect && mSprite && type != Type::Sliced)
        rect = FitAspect(rect, mSprite->Size());
    switch (type) {
    case Type::Simple:
        if (mSprite)
            context.DrawSprite(*mSprite, world, rect, color);
        else
            context.FillQuad(world, rect, color);
        break;
    case Type::Sliced:
        if (mSprite && mSprite->HasBorder())
            DrawSliced(context, world, rect, color);
        else if (mSprite)
            context.DrawSprite(*mSprite, world, rect, color);
        else
            context.FillQuad(world, rect, color);
        break;
    case Type::Filled:
        DrawFilled(context, world, rect, color);
        break;
    }
}

// Errs towards false: true needs an opaque texture, full alpha and a rectangle that reaches all
// four edges of the view. Other image types return false even where they would cover it.
bool Image::CoversViewOpaquely(const RenderContext& context) const
{
    if (type != Type::Simple || preserveAspect || !mSprite || !mSprite->texture || !mSprite->texture->IsOpaque() ||
        mColor.a < 1.0f || context.GroupAlpha() < 1.0f)
        return false;
    const Affine2D world = GetGameObject()->GetWorldMatrix();
    // With no rotation, skew or mirroring, two opposite corners are enough to describe the drawn
    // area.
    if (world.b != 0 || world.c != 0 || world.a <= 0 || world.d <= 0)
        return false;
    const Rect r = GetGameObject()->GetLocalRect();
    const Vector2 lo = context.ToOutput(world.Apply({r.x, r.y}));
    const Vector2 hi = context.ToOutput(world.Apply({r.x + r.width, r.y + r.height}));
    // Half an output pixel of slack absorbs rounding: with scale 0.5 and offsetX 100 the right
    // edge must reach 100 + 360 - 0.5 = 459.5.
    const Letterbox& v = context.Output();
    // Output y grows downwards: `hi` is the top-left corner, `lo` the bottom-right one.
    return hi.x <= v.offsetX + 0.5f && hi.y <= v.offsetY + 0.5f && lo.x >= v.offsetX + 720 * v.scale - 0.5f &&
           lo.y >= v.offsetY + 1280 * v.scale - 0.5f;
}

void Image::DrawSliced(RenderContext& context, const Affine2D& world, const Rect& rect, Color color)
{
    const Sprite& s = *mSprite;
    float l = s.borderLeft, r = s.borderRight, bottom = s.borderBottom, top = s.borderTop;
    // A rectangle smaller than its borders shrinks them in proportion.
    if (l + r > rect.width && l + r > 0) {
        // Borders of 30 and 50 in a width of 40 give k = 0.5, so 15 and 25; the middle column is
        // then 0 wide and is skipped below.
        const float k = rect.width / (l + r);
        l *= k;
        r *= k;
    }
    if (bottom + top > rect.height && bottom + top > 0) {
        const float k = rect.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const std::array<float, 4> xs{rect.x, rect.x + l, rect.x + rect.width - r, rect.x + rect.width};
    const std::array<float, 4> ys{rect.y, rect.y + bottom, rect.y + rect.height - top, rect.y + rect.height};
    // Source columns and rows in texture pixels; rows from the top of the texture.
    const float sx = static_cast<float>(s.x), sy = static_cast<float>(s.y);
    const float sw = static_cast<float>(s.width), sh = static_cast<float>(s.height);
    // The source keeps the full borders even when the drawn ones shrink, so corners are scaled
    // down rather than cropped.
    const std::array<float, 4> us{sx, sx + s.borderLeft, sx + sw - s.borderRight, sx + sw};
    // Runs from the bottom up to match `ys`: for sy 0, height 64, bottom border 10 and top border
    // 8 it holds 64, 54, 8, 0, so row 0 reads 10 texture rows from 54.
    const std::array<float, 4> vs{sy + sh, sy + sh - s.borderBottom, sy + s.borderTop, sy};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !fillCenter)
                continue;
            const Rect dst{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            const Rect src{us[col], vs[row + 1], us[col + 1] - us[col], vs[row] - vs[row + 1]};
            if (dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0)
                continue;
            context.DrawQuad(*s.texture, world, dst, src, color);
        }
}

// Straight fills cut the target and the source by the same fraction, so the picture is uncovered
// rather than squeezed.
void Image::DrawFilled(RenderContext& context, const Affine2D& world, const Rect& rect, Color color)
{
    if (mFillAmount <= 0)
        return;
    if (fillMethod == FillMethod::Radial360) {
        DrawRadial(context, world, rect, color);
        return;
    }
    Rect dst = rect;
    Rect src{};
    if (mSprite)
        src = {static_cast<float>(mSprite->x), static_cast<float>(mSprite->y), static_cast<float>(mSprite->width),
               static_cast<float>(mSprite->height)};
    const float a = mFillAmount;
    if (fillMethod == FillMethod::Horizontal) {
        dst.width = rect.width * a;
        // An amount of 0.25 on a 200 wide rectangle with an 80 wide sprite draws 50 units from 20
        // pixels; origin 1 moves the target by 150 and the source by 60, keeping the right-hand
        // part.
        const float cut = src.width * (1 - a);
        src.width -= cut;
        if (fillOrigin == 1) {
            dst.x = rect.x + rect.width - dst.width;
            src.x += cut;
        }
    } else {
        dst.height = rect.height * a;
        const float cut = src.height * (1 - a);
        src.height -= cut;
        if (fillOrigin == 1)
            dst.y = rect.y + rect.height - dst.height; // the top part of the picture: src keeps its top
        else
            src.y += cut; // the bottom part: skip the rows above it
    }
    if (mSprite)
        context.DrawQuad(*mSprite->texture, world, dst, src, color);
    else
        context.FillQuad(world, dst, color);
}

void Image::DrawRadial(RenderContext& context, const Affine2D& world, const Rect& rect, Color color)
{
    // Points on the rectangle's outline, in 0..1 of the rectangle, swept from the origin's
    // direction through `fillAmount` of a turn; the fan from the centre covers exactly the filled
    // part because the outline is straight between corners.
    constexpr float kTurn = 2 * math::kPi;
    // Angles run counter-clockwise from the right, so origins 0 to 3 are bottom, right, top and
    // left.
    static constexpr std::array<float, 4> kOriginAngle{-math::kPi / 2, 0, math::kPi / 2, math::kPi};
    const float start = kOriginAngle[static_cast<size_t>(std::clamp(fillOrigin, 0, 3))];
    const float dir = fillClockwise ? -1.0f : 1.0f;
    const float sweep = mFillAmount * kTurn;

    // Room for the worst case: the start, four corners and the end of the sweep.
    std::array<float, 6> offsets{};
    size_t count = 0;
    offsets[count++] = 0;
    std::array<float, 4> corners{};
    size_t cornerCount = 0;
    for (int k = 0; k < 4; ++k) {
        const float corner = math::kPi / 4 + static_cast<float>(k) * math::kPi / 2;
        // Distance from the start to this corner along the sweep. fmod keeps the sign of its
        // input, so negative results are moved up into 0..one turn.
        float d = std::fmod((corner - start) * dir, kTurn);
        if (d < 0)
            d += kTurn;
        // Only corners strictly inside the sweep are added, as the two ends are stored separately.
        // Half a fill clockwise from the bottom finds 135 and then 45 degrees, which is why they
        // need sorting; the offsets become 0, 45, 135, 180.
        if (d > 0 && d < sweep)
            corners[cornerCount++] = d;
    }
    for (size_t i = 1; i < cornerCount; ++i) // at most four: a plain insertion sort
        for (size_t j = i; j > 0 && corners[j] < corners[j - 1]; --j)
            std::swap(corners[j], corners[j - 1]);
    for (size_t i = 0; i < cornerCount; ++i)
        offsets[count++] = corners[i];
    offsets[count++] = sweep;

    Texture* texture = mSprite ? mSprite->texture.get() : nullptr;
    // Without a texture the size of 1 is only a placeholder, since u and v then stay 0.
    const float tw = texture ? static_cast<float>(texture->Width()) : 1.0f;
    const float th = texture ? static_cast<float>(texture->Height()) : 1.0f;
    auto vertexAt = [&](float nx, float ny) {
        const Vector2 local{rect.x + nx * rect.width, rect.y + ny * rect.height};
        float u = 0, v = 0;
        if (mSprite) {
            u = (static_cast<float>(mSprite->x) + nx * static_cast<float>(mSprite->width)) / tw;
            // `ny` = 1 is the top of the rectangle and must read the sprite's first row, hence 1 -
            // ny.
            v = (static_cast<float>(mSprite->y) + (1 - ny) * static_cast<float>(mSprite->height)) / th;
        }
        Color c = color;
        // These vertices are built by hand, so the group's fade is multiplied in here.
        c.a *= context.GroupAlpha();
        return RenderContext::MakeVertex(context.ToOutput(world.Apply(local)), c, u, v);
    };
    int base = 0;
    // One vertex for the centre plus one for each outline point.
    RenderVertex* v = context.BeginTriangles(texture, static_cast<int>(count + 1), base);
    v[0] = vertexAt(0.5f, 0.5f);
    for (size_t i = 0; i < count; ++i) {
        const float angle = start + dir * offsets[i];
        const float cs = std::cos(angle), sn = std::sin(angle);
        // Stretches the direction until its larger component is 0.5, which puts the point on the
        // outline: at 45 degrees both become 0.5, giving the corner (1, 1).
        const float k = 0.5f / std::max(std::fabs(cs), std::fabs(sn));
        v[i + 1] = vertexAt(0.5f + cs * k, 0.5f + sn * k);
    }
    // Each triangle joins the centre with two neighbouring outline points, so `count` points make
    // count - 1 triangles. Indices are relative to `base`, where this fan's vertices begin.
    for (size_t i = 0; i + 1 < count; ++i) {
        context.AddIndex(base);
        context.AddIndex(base + static_cast<int>(i) + 1);
        context.AddIndex(base + static_cast<int>(i) + 2);
    }
}

} // namespace bb
