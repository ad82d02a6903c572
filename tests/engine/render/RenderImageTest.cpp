/*
 * Builds small UI scenes on the fixture's canvas, draws them with Capture and reads single pixels
 * back to check what the images cover. Canvas coordinates have their origin in the middle of a 720
 * x 1280 view with y pointing up, so the visible range is -360 to 360 by -640 to 640. Each change
 * to a scene is followed by another Capture before the next pixels are read. Sample points sit a
 * little inside or outside an edge, so a shape that is misplaced or wrongly sized changes a
 * colour.
 */
#include "engine/render/RenderTestFixture.h"

#include "engine/TestCaseName.h"
#include "engine/render/CanvasGroup.h"
#include "engine/render/RectMask2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <fmt/format.h>

namespace bb::test {

namespace {

struct PlacedRect {
    Vector2 centre;
    Vector2 size;
};

class RenderImageTest : public RenderFixture, public ::testing::WithParamInterface<PlacedRect> {};

// A sprite made from a 2 x 1 picture: left pixel red, right pixel blue.
std::shared_ptr<const Sprite> TwoColourSprite()
{
    // One row of 32-bit pixels, so p[1] is simply the right-hand neighbour and the pitch plays no
    // part.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* p = static_cast<uint32_t*>(s->pixels);
    p[0] = 0xFFFF0000u;
    p[1] = 0xFF0000FFu;
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = Texture::FromSurface(s, "two colours");
    sprite->width = 2;
    sprite->height = 1;
    return sprite;
}

} // namespace

// Worked case: centre (-200, 300) and size 80 x 40 give x from -240 to -160 and y from 280 to 320.
// The corners are sampled at (-239, 282) and (-162, 319), the left outside at (-242, 300). The
// full-view case has left - 2 = -362, so that check and its three counterparts are skipped: there
// is no pixel beyond the view to read.
TEST_P(RenderImageTest, SolidImageCoversExactlyItsRectangle)
{
    const PlacedRect r = GetParam();
    AddImage("Red", r.centre, r.size, Color(1, 0, 0, 1));
    Capture();
    const float left = r.centre.x - r.size.x / 2, right = r.centre.x + r.size.x / 2;
    const float bottom = r.centre.y - r.size.y / 2, top = r.centre.y + r.size.y / 2;
    EXPECT_EQ(Rgb(AtCanvas(r.centre.x, r.centre.y)), kRed);
    EXPECT_EQ(Rgb(AtCanvas(left + 1, bottom + 2)), kRed);
    EXPECT_EQ(Rgb(AtCanvas(right - 2, top - 1)), kRed);
    // Just outside each edge: the camera's background.
    if (left - 2 >= -360) {
        EXPECT_EQ(Rgb(AtCanvas(left - 2, r.centre.y)), kBlack);
    }
    if (right + 2 < 360) {
        EXPECT_EQ(Rgb(AtCanvas(right + 2, r.centre.y)), kBlack);
    }
    if (top + 2 < 640) {
        EXPECT_EQ(Rgb(AtCanvas(r.centre.x, top + 2)), kBlack);
    }
    if (bottom - 2 >= -640) {
        EXPECT_EQ(Rgb(AtCanvas(r.centre.x, bottom - 2)), kBlack);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, RenderImageTest,
                         ::testing::Values(PlacedRect{{0, 0}, {100, 100}}, PlacedRect{{-200, 300}, {80, 40}},
                                           PlacedRect{{250, -500}, {200, 60}}, PlacedRect{{0, 0}, {720, 1280}}),
                         [](const ::testing::TestParamInfo<PlacedRect>& i) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores, while this text holds spaces and minus signs; hence
                             // CaseName and the index.
                             return bb::test::CaseName(i.index, fmt::format("at {} {} size {} {}", i.param.centre.x, i.param.centre.y, i.param.size.x, i.param.size.y));
                         });

TEST_F(RenderFixture, SpriteImageKeepsItsPictureAndTint)
{
    // Two pixels stretched over 200 units give 100 units each. Sampling at -50 and 50 hits the
    // middle of each, away from the seam at 0 where scaling could blend them.
    Image* image = AddImage("Pair", {0, 0}, {200, 100}, Color(1, 1, 1, 1));
    image->SetSprite(TwoColourSprite());
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-50, 0)), kRed);
    EXPECT_EQ(Rgb(AtCanvas(50, 0)), kBlue);
    image->SetColor(Color(0, 0, 1, 1)); // blue tint: red turns black, blue stays
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-50, 0)), kBlack);
    EXPECT_EQ(Rgb(AtCanvas(50, 0)), kBlue);
}

TEST_F(RenderFixture, LaterSiblingsDrawOverEarlierOnes)
{
    // Under spans x from -100 to 100 and Over from -50 to 150, so -80 shows Under alone and 20
    // lies in the overlap.
    AddImage("Under", {0, 0}, {200, 200}, Color(1, 0, 0, 1));
    AddImage("Over", {50, 0}, {200, 200}, Color(0, 1, 0, 1));
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-80, 0)), kRed);
    EXPECT_EQ(Rgb(AtCanvas(20, 0)), kGreen);
    canvas->Find("Over")->SetAsFirstSibling();
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(20, 0)), kRed);
}

TEST_F(RenderFixture, InactiveAndDisabledGraphicsAreNotDrawn)
{
    // Two separate ways to hide a graphic: A has its whole node inactive, B only its Image
    // component disabled.
    Image* a = AddImage("A", {-100, 0}, {50, 50}, Color(1, 0, 0, 1));
    Image* b = AddImage("B", {100, 0}, {50, 50}, Color(1, 0, 0, 1));
    a->GetGameObject()->SetActive(false);
    b->SetEnabled(false);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-100, 0)), kBlack);
    EXPECT_EQ(Rgb(AtCanvas(100, 0)), kBlack);
}

TEST_F(RenderFixture, CanvasGroupAlphaFadesItsGraphics)
{
    // The panel has no graphic of its own; the group's alpha has to reach the child image. White
    // at half alpha over black gives about 127.5 a channel, and the tolerance of 3 absorbs
    // rounding.
    GameObject* panel = AddNode("Panel", {0, 0}, {300, 300});
    auto* group = panel->AddComponent<CanvasGroup>();
    AddImage("White", {0, 0}, {100, 100}, Color(1, 1, 1, 1), panel);
    group->alpha = 0.5f;
    Capture();
    const uint32_t half = Rgb(AtCanvas(0, 0));
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 3);
    group->alpha = 0;
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(0, 0)), kBlack);
}

TEST_F(RenderFixture, RectMaskClipsGraphicsToItsRectangle)
{
    // The mask spans -50 to 50 on both axes. Points (60, 0) and (0, -70) lie within the 400-unit
    // content, so black there can only come from clipping.
    GameObject* viewport = AddNode("Viewport", {0, 0}, {100, 100});
    viewport->AddComponent<RectMask2D>();
    AddImage("Content", {0, 0}, {400, 400}, Color(0, 1, 0, 1), viewport);
    AddImage("Outside", {0, -300}, {50, 50}, Color(1, 0, 0, 1)); // not under the mask
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(0, 0)), kGreen);
    EXPECT_EQ(Rgb(AtCanvas(45, 45)), kGreen);
    EXPECT_EQ(Rgb(AtCanvas(60, 0)), kBlack);
    EXPECT_EQ(Rgb(AtCanvas(0, -70)), kBlack);
    EXPECT_EQ(Rgb(AtCanvas(0, -300)), kRed);
}

TEST_F(RenderFixture, SlicedImageKeepsItsBorderAtPixelSize)
{
    // 3 x 3 picture: a red frame one pixel wide around a green centre, border 1 on every side.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 3, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* p = static_cast<uint32_t*>(s->pixels);
    // Index 4 is row 1, column 1, the centre. A flat index works because rows of 32-bit pixels
    // need no padding.
    for (int i = 0; i < 9; ++i)
        p[i] = i == 4 ? 0xFF00FF00u : 0xFFFF0000u;
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = Texture::FromSurface(s, "frame");
    sprite->width = sprite->height = 3;
    sprite->borderLeft = sprite->borderRight = sprite->borderBottom = sprite->borderTop = 1;
    Image* image = AddImage("Frame", {0, 0}, {200, 100}, Color(1, 1, 1, 1));
    image->SetSprite(sprite);
    image->type = Image::Type::Sliced;
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(0, 0)), kGreen);
    // The left border runs from -100 to -99, so -99.5 is its middle. Plain stretching would make
    // the red column about 67 units wide, and the check at -97 would find red instead of green.
    EXPECT_EQ(Rgb(AtCanvas(-99.5f, 0)), kRed); // the one-unit border stays one unit wide
    EXPECT_EQ(Rgb(AtCanvas(-97, 0)), kGreen);
    EXPECT_EQ(Rgb(AtCanvas(0, 49.5f)), kRed);
    EXPECT_EQ(Rgb(AtCanvas(0, 47)), kGreen);
}

} // namespace bb::test
