#include "gameplay/BallsPool.h"

#include "gameplay/Ball.h"
#include "engine/FieldBinder.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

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
    const int n = static_cast<int>(mBalls.size());
    GameObject* node = ball->GetGameObject();
    node->SetParent(Anchor(), GameObject::KeepWorld::No);
    node->SetLocalScale({1, 1, 1});
    node->SetLocalPosition({0, 0, 0});
    node->SetAnchoredPosition({static_cast<float>((n - 1) % kColumns) * kSpacing,
                               static_cast<float>((n - 1) / kColumns) * kSpacing});
    ball->SetGravityScale(0);
}

std::vector<Ref<Ball>> BallsPool::ReleaseBalls(int num, int rank)
{
    std::vector<Ref<Ball>> result;
    if (num <= 0)
        return result;
    // Balls destroyed with an abandoned game are no longer in the reserve.
    std::erase_if(mBalls, [](const Ref<Ball>& b) { return b.IsEmpty(); });
    while (static_cast<int>(mBalls.size()) < num) {
        Ball* ball = Ball::Creat(Anchor());
        if (!ball) {
            Log::Error("BallsPool: cannot create balls; released {} of {}", result.size(), num);
            break;
        }
        AddOneBall(ball);
    }
    const int clamped = std::clamp(rank, Ball::kMinRank, Ball::kMaxRank);
    const int count = std::min(num, static_cast<int>(mBalls.size()));
    for (int i = 0; i < count; ++i) {
        Ball* ball = mBalls[static_cast<size_t>(i)].Get();
        ball->SetRank(clamped);
        ball->SetGravityScale(-1);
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
