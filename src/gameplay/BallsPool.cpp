#include "gameplay/BallsPool.h"

#include "gameplay/Ball.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>

namespace bb {

void BallsPool::BindFields(FieldBinder& b) { b.Bind("mBallsAnchor", mBallsAnchor); }

void BallsPool::Awake()
{
    for (int i = 0; i < kInitialBalls; ++i)
        if (Ball* ball = Ball::Creat(Anchor()))
            AddOneBall(ball);
}

GameObject* BallsPool::Anchor() { return mBallsAnchor ? mBallsAnchor.Get() : GetGameObject(); }

void BallsPool::AddOneBall(Ball* ball)
{
    if (!ball)
        return;
    mBalls.emplace_back(ball);
    Park(*ball, static_cast<int>(mBalls.size()));
}

void BallsPool::Park(Ball& ball, int n)
{
    GameObject* node = ball.GetGameObject();
    node->SetParent(Anchor(), GameObject::KeepWorld::No);
    node->SetLocalScale({1, 1, 1});
    node->SetLocalPosition({0, 0, 0});
    node->SetAnchoredPosition({static_cast<float>((n - 1) % kColumns) * kSpacing,
                               static_cast<float>((n - 1) / kColumns) * kSpacing});
    ball.SetGravityScale(0);
}

// Balls parked earlier keep the place they were given, and a ball added later is placed by the
// new count, so after a partial release the two could share a place; and two releases in one
// frame from a short reserve would hand out the same places twice. Bodies made on top of each
// other burst apart and can be thrown through the funnel's walls. So the reserve is filled to
// `count` first and then laid out afresh, front ball first, one place per ball.
void BallsPool::Prepare(int count)
{
    std::erase_if(mBalls, [](const Ref<Ball>& b) { return b.IsEmpty(); });
    if (static_cast<int>(mBalls.size()) >= count)
        return;
    while (static_cast<int>(mBalls.size()) < count) {
        Ball* ball = Ball::Creat(Anchor());
        if (!ball) {
            Log::Error("BallsPool: cannot create balls; the reserve holds {} of {}", mBalls.size(), count);
            break;
        }
        mBalls.emplace_back(ball);
    }
    for (size_t i = 0; i < mBalls.size(); ++i)
        Park(*mBalls[i].Get(), static_cast<int>(i) + 1);
}

std::vector<Ref<Ball>> BallsPool::ReleaseBalls(int num, int rank)
{
    std::vector<Ref<Ball>> result;
    if (num <= 0)
        return result;
    // Balls destroyed with an abandoned game are no longer in the reserve (Prepare drops them).
    Prepare(num);
    const int clamped = std::clamp(rank, Ball::kMinRank, Ball::kMaxRank);
    const int count = std::min(num, static_cast<int>(mBalls.size()));
    for (int i = 0; i < count; ++i) {
        Ball* ball = mBalls[static_cast<size_t>(i)].Get();
        ball->SetRank(clamped);
        ball->SetGravityScale(-1);
        // Released balls drop slowly into the funnel and pile up there: discrete collision (a
        // ball is made continuous again when it is shot, with a fresh body).
        if (Rigidbody2D* body = ball->GetBody())
            body->SetCollisionDetection(CollisionDetectionMode2D::Discrete);
        result.emplace_back(ball);
    }
    mBalls.erase(mBalls.begin(), mBalls.begin() + count);
    return result;
}

Ball* BallsPool::CreateOneBall()
{
    Ball* ball = Ball::Creat(Anchor());
    if (!ball)
        return nullptr;
    GameObject* node = ball->GetGameObject();
    node->SetLocalScale({1, 1, 1});
    node->SetLocalPosition({0, 0, 0});
    return ball;
}

} // namespace bb
