/*
 * Writes pictures and JSON sidecars into a scratch folder, makes it the resource root and checks
 * what Sprites loads from it: frames, borders, pivots, placeholders and log messages. Some results
 * are also drawn, to show that the right region or the checker reaches the screen. The resource
 * root and the sprite cache are static state that outlives a test, so SetUp and TearDown swap and
 * clear them. Files have to be written before the first load of their path, since results are
 * cached.
 */
#include "engine/TestScratchDir.h"
#include "engine/render/RenderTestFixture.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Sprites.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>

namespace bb::test {

namespace {

// A resource folder of its own, so the checks do not depend on the shipped art.
class RenderResourcesTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // Kept as a copy, so it still holds the old root after SetRoot.
        previousRoot = Resources::Root();
        Resources::SetRoot(dir.Path());
        std::filesystem::create_directories(dir / "Textures");
        // Clears sprites cached under the old root, which could otherwise answer for the same path
        // here.
        Sprites::ClearCache();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the cache is emptied while the fixture is still up, so no
        // sprite from the scratch folder reaches a later test.
        Sprites::ClearCache();
        Resources::SetRoot(previousRoot);
        RenderFixture::TearDown();
    }
    // A picture of `w` x `h` pixels whose column x has the colour colours[x / cell].
    void WriteStrip(const std::string& name, int w, int h, int cell, const std::vector<uint32_t>& colours)
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        // The pitch is in bytes, hence the division by 4. With w = 30 and cell = 10, columns 0-9
        // take colour 0, 10-19 colour 1 and 20-29 colour 2; `colours` needs an entry for every
        // cell the width reaches.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = colours[static_cast<size_t>(x / cell)];
        // A failure here leaves only this helper; the calling test carries on.
        ASSERT_EQ(IMG_SavePNG(s, (dir / ("Textures/" + name + ".png")).c_str()), 0);
        SDL_FreeSurface(s);
    }
    void WriteText(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }

    // As a member it outlives TearDown, so the root no longer points at this folder when it is
    // destroyed.
    ScratchDir dir;
    std::string previousRoot;
};

} // namespace

TEST_F(RenderResourcesTest, SheetGivesEveryFrameInOrderWithItsRegion)
{
    // Red starts at x = 0, green at 10 and blue at 20. The list below starts at 20, then 0, then
    // 10, so the frames come out blue, red, green.
    WriteStrip("Balls", 30, 10, 10, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu});
    // Frames listed out of picture order: the list's order counts.
    WriteText("Textures/Balls.json", R"({"frames":[{"name":"Balls_1","rect":[20,0,10,10]},
                                                 {"name":"Balls_2","rect":[0,0,10,10]},
                                                 {"name":"Balls_3","rect":[10,0,10,10]}]})");
    const auto& frames = Sprites::LoadSheet("Textures/Balls");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0]->name, "Balls_1");
    EXPECT_EQ(frames[0]->x, 20);
    EXPECT_EQ(frames[2]->name, "Balls_3");
    // Compares addresses, not contents: the second call must return the very same list.
    EXPECT_EQ(&Sprites::LoadSheet("Textures/Balls"), &frames); // read once
    // "#" takes a zero-based position in the list and ":" a frame name, so #1 is the second frame,
    // Balls_2.
    EXPECT_EQ(Sprites::Resolve("Textures/Balls#1"), frames[1]);
    EXPECT_EQ(Sprites::Resolve("Textures/Balls:Balls_3"), frames[2]);

    // Each frame draws its own region.
    for (size_t i = 0; i < frames.size(); ++i) {
        GameObject* node = GameObject::Create("Ball", canvas);
        node->SetLocalPosition({-100.0f + 100.0f * static_cast<float>(i), 0, 0});
        // A 10-pixel frame at scale 5 is 50 units wide; with centres 100 apart, the three do not
        // overlap.
        node->SetLocalScale({5, 5, 1});
        node->AddComponent<SpriteRenderer>()->SetSprite(frames[i]);
    }
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-100, 0)), kBlue);
    EXPECT_EQ(Rgb(AtCanvas(0, 0)), kRed);
    EXPECT_EQ(Rgb(AtCanvas(100, 0)), kGreen);
}

TEST_F(RenderResourcesTest, SidecarGivesBorderAndPivot)
{
    WriteStrip("Panel", 20, 20, 20, {0xFFFFFFFFu});
    // The border reads left, bottom, right, top. Four different values make any mix-up of sides
    // visible.
    WriteText("Textures/Panel.json", R"({"border":[4,5,6,7],"pivot":[0,1]})");
    const auto panel = Sprites::Load("Textures/Panel");
    EXPECT_FALSE(panel->placeholder);
    EXPECT_EQ(panel->width, 20);
    EXPECT_FLOAT_EQ(panel->borderLeft, 4);
    EXPECT_FLOAT_EQ(panel->borderBottom, 5);
    EXPECT_FLOAT_EQ(panel->borderRight, 6);
    EXPECT_FLOAT_EQ(panel->borderTop, 7);
    EXPECT_FLOAT_EQ(panel->pivot.x, 0);
    EXPECT_FLOAT_EQ(panel->pivot.y, 1);
    EXPECT_EQ(Sprites::LoadSheet("Textures/Panel").size(), 1u); // no frame list: one frame
}

TEST_F(RenderResourcesTest, MissingPictureIsLoggedOnceAndDrawnAsAChecker)
{
    // Capturing starts before the first load, because the second one gets the cached placeholder
    // and logs nothing.
    LogCapture log;
    const auto a = Sprites::Load("Textures/NoSuchThing");
    const auto b = Sprites::Load("Textures/NoSuchThing");
    EXPECT_TRUE(a->placeholder);
    EXPECT_EQ(a, b);
    EXPECT_EQ(log.Count("Sprites: missing picture 'Textures/NoSuchThing'"), 1);
    // A missing sheet yields an empty list, not a placeholder frame, so callers have to check the
    // size before indexing.
    EXPECT_TRUE(Sprites::LoadSheet("Textures/NoSuchSheet").empty());
    EXPECT_EQ(log.Count("NoSuchSheet"), 1);

    Image* image = AddImage("Missing", {0, 0}, {64, 64}, Color(1, 1, 1, 1));
    image->SetSprite(a);
    Capture();
    int magenta = 0, white = 0;
    // The image spans x from 328 to 392 and y from 608 to 672. This window stays two pixels inside
    // and holds 3600 pixels, of which each checker colour must fill over 1000.
    for (int y = 610; y < 670; ++y)
        for (int x = 330; x < 390; ++x) {
            magenta += Rgb(At(x, y)) == 0xFF00FF;
            white += Rgb(At(x, y)) == kWhite;
        }
    EXPECT_GT(magenta, 1000);
    EXPECT_GT(white, 1000);
}

TEST_F(RenderResourcesTest, BadSidecarsAndFramesAreReportedNotFatal)
{
    WriteStrip("Odd", 10, 10, 10, {0xFFFFFFFFu});
    // "out" would end at 8 + 5 = 13 in a 10-pixel picture, and the third rect is not an array.
    // Both are dropped and only "ok" remains.
    WriteText("Textures/Odd.json", R"({"frames":[{"name":"ok","rect":[0,0,5,5]},{"name":"out","rect":[8,8,5,5]},
                                                {"rect":"no"}]})");
    WriteStrip("Broken", 10, 10, 10, {0xFFFFFFFFu});
    WriteText("Textures/Broken.json", "{ not json");
    LogCapture log;
    EXPECT_EQ(Sprites::LoadSheet("Textures/Odd").size(), 1u);
    EXPECT_TRUE(log.Contains("outside the picture"));
    EXPECT_TRUE(log.Contains("no valid \"rect\""));
    // A sidecar that cannot be parsed costs only its settings; the picture itself still loads.
    EXPECT_FALSE(Sprites::Load("Textures/Broken")->placeholder);
    EXPECT_TRUE(log.Contains("malformed sidecar"));
    EXPECT_TRUE(Sprites::Resolve("Textures/Odd#7")->placeholder);
    EXPECT_TRUE(Sprites::Resolve("Textures/Odd#x")->placeholder);
    // Only an empty reference gives null. A bad index or a bad path gives the placeholder, which
    // can be drawn.
    EXPECT_EQ(Sprites::Resolve(""), nullptr);
    EXPECT_TRUE(Sprites::Load("../outside")->placeholder);
}

} // namespace bb::test
