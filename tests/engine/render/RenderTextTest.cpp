/*
 * Draws labels through the headless renderer and judges them in two ways: by how often text was
 * rendered or uploaded, and by how many pixels lit up where. A test adds a label, calls Capture()
 * to draw it into the shared pixel buffer and then reads that buffer, so a changed label needs a
 * new Capture() before its pixels are checked. Counters are compared with a baseline read inside
 * the test, not with fixed numbers.
 */
#include "engine/render/RenderTestFixture.h"

#include "engine/render/Text.h"
#include "engine/render/TextCache.h"
#include "engine/render/Texture.h"

#include <functional>

namespace bb::test {

namespace {

class RenderTextTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // The cache is static, so a label rendered by an earlier test could otherwise be found in
        // it and spoil the render counts.
        TextCache::Clear();
    }
    Text* AddLabel(const char* text, int size, Vector2 centre = {0, 0}, Vector2 rect = {600, 200})
    {
        Text* t = AddNode("Label", centre, rect)->AddComponent<Text>();
        t->text = text;
        t->fontSize = size;
        t->SetColor(Color(1, 1, 1, 1));
        return t;
    }
    // Counts the pixels of the last capture that are not pure black, so half-covered glyph edges
    // count too. x1 and y1 are exclusive.
    int LitPixels(int x0, int y0, int x1, int y1) const
    {
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                lit += Rgb(At(x, y)) != kBlack;
        return lit;
    }
};

} // namespace

TEST_F(RenderTextTest, UnchangedLabelIsRenderedOnce)
{
    AddLabel("Score 120", 40);
    const uint64_t renders = TextCache::RenderCount();
    const uint64_t uploads = Texture::UploadCount();
    Capture();
    Capture();
    EXPECT_EQ(TextCache::RenderCount(), renders + 1);
    EXPECT_EQ(Texture::UploadCount(), uploads + 1); // one texture for both frames
    EXPECT_GT(LitPixels(0, 540, 720, 740), 200);
}

TEST_F(RenderTextTest, OnlyTextAndStyleChangesRenderAgain)
{
    Text* label = AddLabel("x 5", 40);
    Capture();
    const uint64_t base = TextCache::RenderCount();
    struct Step {
        const char* what;
        std::function<void()> change;
        int renders; // new renders caused by the change
    };
    // The steps build on each other: "text back" finds the size 40 "x 5" of the first capture, and
    // "bold" is rendered at size 60.
    const Step steps[] = {
        {"colour", [&] { label->SetColor(Color(1, 0, 0, 1)); }, 0},
        {"scale", [&] { label->GetGameObject()->SetLocalScale({1.3f, 1.3f, 1}); }, 0},
        {"position", [&] { label->GetGameObject()->SetAnchoredPosition({10, 10}); }, 0},
        {"text", [&] { label->text = "x 6"; }, 1},
        {"text back", [&] { label->text = "x 5"; }, 0}, // still cached
        {"size", [&] { label->fontSize = 60; }, 1},
        {"bold", [&] { label->bold = true; }, 1},
    };
    uint64_t expected = base;
    for (const Step& s : steps) {
        s.change();
        Capture();
        expected += static_cast<uint64_t>(s.renders);
        EXPECT_EQ(TextCache::RenderCount(), expected) << s.what;
    }
}

TEST_F(RenderTextTest, AlignmentPlacesTheTextInItsRectangle)
{
    // On the 720 x 1280 view this rectangle spans x 60 to 660 and y 540 to 740; the left and right
    // probes look at its outer 140 columns.
    Text* label = AddLabel("Hello", 40, {0, 0}, {600, 200});
    label->alignment = Text::Alignment::MiddleLeft;
    Capture();
    EXPECT_GT(LitPixels(60, 540, 200, 740), 100);
    EXPECT_EQ(LitPixels(520, 540, 660, 740), 0);
    label->alignment = Text::Alignment::MiddleRight;
    Capture();
    EXPECT_EQ(LitPixels(60, 540, 200, 740), 0);
    EXPECT_GT(LitPixels(520, 540, 660, 740), 100);
    label->alignment = Text::Alignment::UpperCenter;
    Capture();
    EXPECT_GT(LitPixels(0, 540, 720, 600), 100);
    EXPECT_EQ(LitPixels(0, 660, 720, 740), 0);
}

TEST_F(RenderTextTest, BiggerFontsCoverMorePixelsAndTheLabelTakesItsColour)
{
    Text* label = AddLabel("Game Over", 24);
    label->SetColor(Color(0, 1, 0, 1));
    Capture();
    const int small = LitPixels(0, 540, 720, 740);
    label->fontSize = 48;
    Capture();
    const int big = LitPixels(0, 540, 720, 740);
    // Doubling the font size covers about four times the area; asking for three leaves room for
    // edge pixels.
    EXPECT_GT(big, small * 3);
    bool pureGreen = false;
    // Edge pixels blend with the background, so one fully covered pixel is enough to show the
    // colour.
    for (int y = 540; y < 740 && !pureGreen; ++y)
        for (int x = 0; x < 720; ++x)
            pureGreen |= Rgb(At(x, y)) == kGreen;
    EXPECT_TRUE(pureGreen);
}

TEST_F(RenderTextTest, LongTextWrapsAtTheRectangleWidth)
{
    // Centred and 300 wide, the rectangle spans x 210 to 510, so the side probes stay 10 pixels
    // clear of it.
    Text* label = AddLabel("Touch the jump board to bounce every ball back up", 32, {0, 0}, {300, 400});
    Capture();
    EXPECT_EQ(LitPixels(0, 440, 200, 840), 0);   // nothing left of the rectangle
    EXPECT_EQ(LitPixels(520, 440, 720, 840), 0); // nor right of it
    label->wrap = false;
    Capture();
    EXPECT_GT(LitPixels(0, 440, 200, 840), 0);   // one long line overflows
}

TEST_F(RenderTextTest, EmptyLabelDrawsNothingAndRendersNothing)
{
    AddLabel("", 40);
    const uint64_t renders = TextCache::RenderCount();
    Capture();
    EXPECT_EQ(TextCache::RenderCount(), renders);
    EXPECT_EQ(LitPixels(0, 0, 720, 1280), 0);
}

} // namespace bb::test
