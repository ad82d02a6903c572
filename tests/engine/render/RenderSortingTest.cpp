#include "engine/render/RenderTestFixture.h"

#include "engine/TestCaseName.h"
#include "engine/render/Letterbox.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <fmt/format.h>

namespace bb::test {

namespace {

std::shared_ptr<const Sprite> WhiteSprite()
{
    auto s = std::make_shared<Sprite>();
    s->texture = Texture::White();
    s->width = s->height = 1;
    return s;
}

struct Sorted {
    const char* layerA;
    int orderA;
    const char* layerB;
    int orderB;
    uint32_t expected; // A is red and comes first in the hierarchy, B is green
};

class RenderSortingTest : public RenderFixture, public ::testing::WithParamInterface<Sorted> {
protected:
    SpriteRenderer* AddSprite(const char* name, Vector2 centre, Color color, const char* layer, int order)
    {
        GameObject* node = GameObject::Create(name, canvas);
        node->SetLocalPosition({centre.x, centre.y, 0});
        auto* sr = node->AddComponent<SpriteRenderer>();
        sr->SetSprite(WhiteSprite());
        sr->size = {100, 100};
        sr->color = color;
        sr->SetSortingLayerName(layer);
        sr->sortingOrder = order;
        return sr;
    }
};

} // namespace

TEST_P(RenderSortingTest, LayerThenOrderThenHierarchyDecidesWhatIsOnTop)
{
    const Sorted c = GetParam();
    AddSprite("A", {0, 0}, Color(1, 0, 0, 1), c.layerA, c.orderA);
    AddSprite("B", {40, 0}, Color(0, 1, 0, 1), c.layerB, c.orderB);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(20, 0)), c.expected);
    EXPECT_EQ(Rgb(AtCanvas(-40, 0)), kRed);
    EXPECT_EQ(Rgb(AtCanvas(80, 0)), kGreen);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderSortingTest,
                         ::testing::Values(Sorted{"Default", 0, "Default", 0, kGreen}, // hierarchy: B later
                                           Sorted{"Default", 1, "Default", 2, kGreen},
                                           Sorted{"Default", 2, "Default", 1, kRed},
                                           Sorted{"Ball", 0, "Field", 10, kRed}, // layer beats order
                                           Sorted{"Field", 5, "Ball", -5, kGreen},
                                           Sorted{"Overlay", 0, "UI", 100, kRed}),
                         [](const ::testing::TestParamInfo<Sorted>& i) {
                             return bb::test::CaseName(i.index, fmt::format("A {} {} B {} {}", i.param.layerA, i.param.orderA, i.param.layerB, i.param.orderB));
                         });

TEST_F(RenderSortingTest, SpriteSizeIsItsPixelSizeTimesTheNodeScale)
{
    SpriteRenderer* sr = AddSprite("S", {0, 0}, Color(1, 0, 0, 1), "Default", 0);
    sr->size = {0, 0};
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = Texture::White();
    sprite->width = 1;
    sprite->height = 1;
    // A 1-pixel sprite under the canvas at scale 60 covers 60 UI units.
    sr->SetSprite(sprite);
    sr->GetGameObject()->SetLocalScale({60, 60, 1});
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(28, 28)), kRed);
    EXPECT_EQ(Rgb(AtCanvas(32, 0)), kBlack);
}

TEST_F(RenderSortingTest, CanvasSortsAsOneEntryAndAnOverridingCanvasAsAnother)
{
    // The root canvas is in "Default": a ball sprite in "Ball" draws over its images, but a
    // pop-up canvas in "UI" draws over the ball.
    AddImage("Background", {0, 0}, {300, 300}, Color(0, 0, 1, 1));
    AddSprite("Ball", {0, 0}, Color(1, 0, 0, 1), "Ball", 0);
    GameObject* popup = AddNode("Popup", {100, 0}, {100, 100});
    auto* popupCanvas = popup->AddComponent<Canvas>();
    popupCanvas->overrideSorting = true;
    popupCanvas->SetSortingLayerName("UI");
    AddImage("Panel", {0, 0}, {100, 100}, Color(0, 1, 0, 1), popup);
    // The canvas graphic after the ball in the hierarchy still draws with its canvas, below it.
    AddImage("Late", {-20, 0}, {20, 20}, Color(1, 1, 1, 1));
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-100, 100)), kBlue);
    EXPECT_EQ(Rgb(AtCanvas(-20, 0)), kRed);
    EXPECT_EQ(Rgb(AtCanvas(70, 0)), kGreen);
}

TEST(RenderLetterboxTest, FitsTheViewAndMapsWindowPointsToScreenPoints)
{
    struct Case {
        int outW, outH;
        float scale, offX, offY;
    };
    for (const Case c : {Case{720, 1280, 1, 0, 0}, Case{1080, 1920, 1.5f, 0, 0}, Case{1000, 1280, 1, 140, 0},
                         Case{720, 1600, 1, 0, 160}, Case{450, 800, 0.625f, 0, 0}}) {
        const Letterbox l = Letterbox::Fit(c.outW, c.outH);
        EXPECT_FLOAT_EQ(l.scale, c.scale) << c.outW << "x" << c.outH;
        EXPECT_FLOAT_EQ(l.offsetX, c.offX);
        EXPECT_FLOAT_EQ(l.offsetY, c.offY);
        // The view's corners (output, top-left origin) become screen corners (bottom-left origin).
        const Vector2 topLeft = l.OutputToScreen({c.offX, c.offY});
        const Vector2 bottomRight = l.OutputToScreen({c.outW - c.offX, c.outH - c.offY});
        EXPECT_NEAR(topLeft.x, 0, 1e-3);
        EXPECT_NEAR(topLeft.y, 1280, 1e-3);
        EXPECT_NEAR(bottomRight.x, 720, 1e-3);
        EXPECT_NEAR(bottomRight.y, 0, 1e-3);
    }
    // High-DPI: a 500 x 640-point window with a 1000 x 1280-pixel output.
    const Letterbox hidpi = Letterbox::Fit(1000, 1280);
    const Vector2 centre = hidpi.WindowToScreen({250, 320}, 500, 640);
    EXPECT_NEAR(centre.x, 360, 1e-3);
    EXPECT_NEAR(centre.y, 640, 1e-3);
    const Vector2 inBar = hidpi.WindowToScreen({10, 320}, 500, 640);
    EXPECT_LT(inBar.x, 0); // clicks in the bars fall outside the view
    const Vector2 click = hidpi.WindowToScreen({70 + 90, 0 + 64}, 500, 640);
    EXPECT_NEAR(click.x, 180, 1e-3);
    EXPECT_NEAR(click.y, 1280 - 128, 1e-3);
}

TEST(RenderLetterboxTest, InitialWindowIsPortraitAndFitsTheDesktop)
{
    int w = 0, h = 0;
    Letterbox::InitialWindowSize(1920, 1080, w, h);
    EXPECT_EQ(h, 918);
    EXPECT_EQ(w, 918 * 720 / 1280);
    Letterbox::InitialWindowSize(0, 0, w, h);
    EXPECT_EQ(w, 450);
    EXPECT_EQ(h, 800);
    Letterbox::InitialWindowSize(400, 2000, w, h);
    EXPECT_LE(w, 400);
    EXPECT_EQ(h, w * 1280 / 720);
}

TEST_F(RenderFixture, WideOutputShowsBarsBesideTheView)
{
    // A renderer on a 1000 x 1280 picture: the view sits in the middle with black bars.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1000, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    host.reset(); // one renderer at a time
    {
        Renderer wide(*engine, SDL_CreateSoftwareRenderer(surface), 1000, 1280, Renderer::Schedule::EveryFrame);
        Camera::Main()->backgroundColor = Color(0, 0, 1, 1);
        AddImage("Full", {0, 0}, {2000, 100}, Color(1, 0, 0, 1)); // wider than the view
        engine->Frame();
        auto px = [&](int x, int y) {
            return static_cast<uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x] & 0xFFFFFFu;
        };
        EXPECT_EQ(px(500, 100), kBlue);   // the view's background
        EXPECT_EQ(px(500, 640), kRed);    // the image
        EXPECT_EQ(px(100, 100), kBlack);  // left bar
        EXPECT_EQ(px(100, 640), kBlack);  // the image does not spill into the bar
        EXPECT_EQ(px(900, 640), kBlack);  // right bar
        EXPECT_EQ(px(141, 640), kRed);
    }
    SDL_FreeSurface(surface);
}

} // namespace bb::test
