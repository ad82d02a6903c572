// A ball's look in the real main scene: its picture by theme and rank, its trail colour by rank
// and its size when double.
#include "gameplay/GameFixture.h"

#include "data/DataTheme.h"
#include "engine/TestCaseName.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Sprites.h"

#include <fmt/format.h>

namespace bb::test {
namespace {

// The theme counts from 0 and the rank from 1, so the test adds one to the theme for the sheet's
// name and takes one from the rank for an index.
struct LookCase {
    int theme, rank;
};

// GameFixture is already a test class, so only the parameter interface is added to it.
class BallLook : public GameFixture, public ::testing::WithParamInterface<LookCase> {};

TEST_P(BallLook, PictureComesFromTheThemesSheetAndTheTrailFromTheRank)
{
    const LookCase& c = GetParam();
    // The theme is selected before Boot, so the scene starts up with it already in place.
    DataTheme::Instance()->SetDataTheme(c.theme, DataTheme::kSelected);
    ASSERT_NE(Boot(), nullptr);
    Ball* ball = BallsPool::Instance()->CreateOneBall();
    ASSERT_NE(ball, nullptr);
    ball->SetRank(c.rank);
    // Theme 2 with rank 7, for example, reads Textures/Ball_03 and expects its picture at index 6.
    const auto& sheet = Sprites::LoadSheet("Textures/Ball_0" + std::to_string(c.theme + 1));
    ASSERT_GE(sheet.size(), 10u);
    EXPECT_EQ(ball->mFace->GetSprite(), sheet[static_cast<size_t>(c.rank - 1)]);
    EXPECT_EQ(ball->GetTrailColor(), Ball::RankColors()[static_cast<size_t>(c.rank - 1)]);
    EXPECT_EQ(ball->GetGameObject()->GetLocalScale(), (Vector3{1, 1, 1}));
    // Doubling enlarges the ball to 1.3 times its size and must leave the picture of its rank
    // alone.
    ball->SetRankDouble();
    EXPECT_EQ(ball->GetGameObject()->GetLocalScale(), (Vector3{1.3f, 1.3f, 1.3f}));
    EXPECT_EQ(ball->mFace->GetSprite(), sheet[static_cast<size_t>(c.rank - 1)]);
}

// The cases take in themes 0 to 2 and both ends of the rank range, 1 and 10, where an index off by
// one would show.
INSTANTIATE_TEST_SUITE_P(Cases, BallLook,
                         ::testing::Values(LookCase{0, 1}, LookCase{0, 10}, LookCase{1, 5}, LookCase{2, 7}, LookCase{2, 10}),
                         [](const ::testing::TestParamInfo<LookCase>& i) {
                             return CaseName(i.index, fmt::format("theme {} rank {}", i.param.theme, i.param.rank));
                         });

// Needs no scene, as the colour table is static. Entry 0 belongs to rank 1, and bytes are scaled
// to the range 0 to 1: rank 6 has green 109 / 255, about 0.427.
TEST(BallColors, RanksHaveTheirColours)
{
    const auto& colors = Ball::RankColors();
    const unsigned char expected[10][3] = {{255, 255, 255}, {19, 255, 0},  {235, 226, 0},   {0, 219, 255}, {0, 255, 194},
                                           {255, 109, 0},   {219, 131, 255}, {255, 141, 244}, {6, 0, 255},   {255, 0, 0}};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(colors[i].r, expected[i][0] / 255.0f, 1e-6) << "rank " << i + 1;
        EXPECT_NEAR(colors[i].g, expected[i][1] / 255.0f, 1e-6) << "rank " << i + 1;
        EXPECT_NEAR(colors[i].b, expected[i][2] / 255.0f, 1e-6) << "rank " << i + 1;
        EXPECT_FLOAT_EQ(colors[i].a, 1.0f);
    }
}

} // namespace
} // namespace bb::test
