// The reserve of idle balls in the real main scene: parking in rows of eleven, releasing in
// batches with the rank clamped, and making up a short reserve.
#include "gameplay/GameFixture.h"

#include "engine/TestCaseName.h"

#include <fmt/format.h>

namespace bb::test {
namespace {

class Reserve : public GameFixture {
protected:
    // A reserve of `n` fresh balls, as the pool makes when it is created. The first game is
    // given up first, so that none of its balls is still falling past the reserve's places.
    BallsPool* Refill(int n)
    {
        game->GameGiveUp();
        Frames(1);
        BallsPool* pool = BallsPool::Instance();
        EXPECT_EQ(pool->GetCount(), 0) << "the first game took the whole reserve";
        for (int i = 0; i < n; ++i)
            pool->AddOneBall(Ball::Creat(pool->mBallsAnchor ? pool->mBallsAnchor.Get() : pool->GetGameObject()));
        return pool;
    }
};

TEST_F(Reserve, ParksBallsInRowsOfElevenFiftyUnitsApartWithTheirGravityOff)
{
    ASSERT_NE(Boot(), nullptr);
    BallsPool* pool = Refill(13);
    ASSERT_EQ(pool->GetCount(), 13);
    for (int n = 1; n <= 13; ++n) {
        Ball* ball = pool->mBalls[static_cast<size_t>(n - 1)].Get();
        EXPECT_EQ(ball->GetGameObject()->GetParent(), pool->mBallsAnchor ? pool->mBallsAnchor.Get() : pool->GetGameObject());
        EXPECT_EQ(ball->GetGameObject()->GetAnchoredPosition(),
                  (Vector2{static_cast<float>((n - 1) % 11) * 50.0f, static_cast<float>((n - 1) / 11) * 50.0f}))
            << "ball " << n;
        ASSERT_NE(ball->GetBody(), nullptr);
        EXPECT_FLOAT_EQ(ball->GetBody()->GetGravityScale(), 0.0f);
        EXPECT_EQ(ball->GetGameObject()->GetLayer(), LayerManager::Instance()->LayerBall);
        EXPECT_EQ(ball->mRank, 1);
        EXPECT_FALSE(ball->mTrail->IsEnabled());
    }
    // Parked balls hang where they were put.
    const Vector3 before = pool->mBalls[12]->GetGameObject()->GetWorldPosition();
    Frames(30);

    const Vector3 after = pool->mBalls[12]->GetGameObject()->GetWorldPosition();
    EXPECT_NEAR(after.y, before.y, 1e-4);
}

struct ReleaseCase {
    int reserve, num, rank;
    int expectedRank;
};

class ReserveRelease : public Reserve, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReserveRelease, TakesBallsFromTheFrontMakingUpTheShortfallAndClampsTheRank)
{
    const ReleaseCase& c = GetParam();
    ASSERT_NE(Boot(), nullptr);
    BallsPool* pool = Refill(c.reserve);
    std::vector<Ball*> front;
    for (const Ref<Ball>& ball : pool->mBalls)
        front.push_back(ball.Get());
    const std::vector<Ref<Ball>> released = pool->ReleaseBalls(c.num, c.rank);
    ASSERT_EQ(released.size(), static_cast<size_t>(c.num));
    EXPECT_EQ(pool->GetCount(), std::max(0, c.reserve - c.num));
    for (size_t i = 0; i < released.size(); ++i) {
        Ball* ball = released[i].Get();
        ASSERT_NE(ball, nullptr);
        if (i < front.size()) {
            EXPECT_EQ(ball, front[i]) << "release order is reserve order";
        }
        EXPECT_EQ(ball->mRank, c.expectedRank);
        EXPECT_FALSE(ball->isDouble);
        EXPECT_FALSE(ball->isCopy);
        EXPECT_EQ(ball->GetGameObject()->GetLayer(), LayerManager::Instance()->LayerBall);
        ASSERT_NE(ball->GetBody(), nullptr);
        EXPECT_FLOAT_EQ(ball->GetBody()->GetGravityScale(), -1.0f) << "released balls fall";
        EXPECT_EQ(ball->GetTrailColor(), Ball::RankColors()[static_cast<size_t>(c.expectedRank - 1)]);
    }
    // They fall from their places towards the funnel.
    const float y = released.back()->GetGameObject()->GetWorldPosition().y;
    Frames(20);
    EXPECT_LT(released.back()->GetGameObject()->GetWorldPosition().y, y);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReserveRelease,
                         ::testing::Values(ReleaseCase{50, 60, 3, 3}, ReleaseCase{50, 5, 0, 1}, ReleaseCase{50, 5, 12, 10},
                                           ReleaseCase{50, 50, 7, 7}, ReleaseCase{0, 20, 1, 1}, ReleaseCase{10, 4, -3, 1}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& i) {
                             return CaseName(i.index, fmt::format("{} of {} at rank {}", i.param.num, i.param.reserve, i.param.rank));
                         });

} // namespace
} // namespace bb::test
