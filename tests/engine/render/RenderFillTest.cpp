#include "engine/render/RenderTestFixture.h"

#include "engine/TestCaseName.h"

#include <fmt/format.h>

namespace bb::test {

namespace {

struct Fill {
    Image::FillMethod method;
    int origin;
    bool clockwise;
    Vector2 filledPoint; // inside the half that must be drawn
    Vector2 emptyPoint;  // inside the half that must not
};

class RenderFillTest : public RenderFixture, public ::testing::WithParamInterface<Fill> {};

using M = Image::FillMethod;

} // namespace

TEST_P(RenderFillTest, HalfFilledImageCoversHalfItsRectangle)
{
    const Fill f = GetParam();
    Image* image = AddImage("Countdown", {0, 0}, {200, 200}, Color(1, 1, 1, 1));
    image->type = Image::Type::Filled;
    image->fillMethod = f.method;
    image->fillOrigin = f.origin;
    image->fillClockwise = f.clockwise;
    image->SetFillAmount(0.5f);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(f.filledPoint.x, f.filledPoint.y)), kWhite);
    EXPECT_EQ(Rgb(AtCanvas(f.emptyPoint.x, f.emptyPoint.y)), kBlack);

    // Counting the drawn pixels: half the rectangle, within a line of pixels.
    int lit = 0;
    for (int y = 540; y < 740; ++y)
        for (int x = 260; x < 460; ++x)
            lit += Rgb(At(x, y)) != kBlack;
    EXPECT_NEAR(lit, 20000, 400);

    image->SetFillAmount(1);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(f.emptyPoint.x, f.emptyPoint.y)), kWhite);
    image->SetFillAmount(0);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(f.filledPoint.x, f.filledPoint.y)), kBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, RenderFillTest,
    ::testing::Values(Fill{M::Horizontal, 0, true, {-50, 0}, {50, 0}},   // from the left
                      Fill{M::Horizontal, 1, true, {50, 0}, {-50, 0}},   // from the right
                      Fill{M::Vertical, 0, true, {0, -50}, {0, 50}},     // from the bottom
                      Fill{M::Vertical, 1, true, {0, 50}, {0, -50}},     // from the top
                      Fill{M::Radial360, 0, true, {-50, 10}, {50, 10}},  // bottom, clockwise: the left half
                      Fill{M::Radial360, 0, false, {50, 10}, {-50, 10}}, // bottom, anticlockwise: the right half
                      Fill{M::Radial360, 2, true, {50, -10}, {-50, -10}}, // top, clockwise: the right half
                      Fill{M::Radial360, 1, true, {10, -50}, {10, 50}}), // right, clockwise: the lower half
                         [](const ::testing::TestParamInfo<Fill>& i) {
                             const char* method = i.param.method == M::Horizontal ? "Horizontal"
                                                  : i.param.method == M::Vertical ? "Vertical"
                                                                                  : "Radial";
                             return CaseName(i.index, fmt::format("{} from {} {}", method, i.param.origin,
                                                                  i.param.clockwise ? "clockwise" : "anticlockwise"));
                         });

TEST_F(RenderFixture, RadialFillSweepsFromItsOrigin)
{
    Image* image = AddImage("Clock", {0, 0}, {200, 200}, Color(1, 1, 1, 1));
    image->type = Image::Type::Filled;
    image->fillMethod = Image::FillMethod::Radial360;
    image->fillOrigin = 2; // top, clockwise, like a clock hand
    image->SetFillAmount(0.25f);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(60, 60)), kWhite);  // the first quarter: top-right
    EXPECT_EQ(Rgb(AtCanvas(60, -60)), kBlack);
    EXPECT_EQ(Rgb(AtCanvas(-60, 60)), kBlack);
    image->SetFillAmount(0.8f);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(60, -60)), kWhite);
    EXPECT_EQ(Rgb(AtCanvas(-60, -60)), kWhite);
    EXPECT_EQ(Rgb(AtCanvas(-80, 20)), kWhite);  // just past three quarters
    EXPECT_EQ(Rgb(AtCanvas(-40, 80)), kBlack);  // the last part stays empty
}

TEST_F(RenderFixture, FillAmountIsClamped)
{
    Image* image = AddImage("Bar", {0, 0}, {100, 10}, Color(1, 1, 1, 1));
    image->SetFillAmount(1.7f);
    EXPECT_FLOAT_EQ(image->GetFillAmount(), 1.0f);
    image->SetFillAmount(-3);
    EXPECT_FLOAT_EQ(image->GetFillAmount(), 0.0f);
}

} // namespace bb::test
