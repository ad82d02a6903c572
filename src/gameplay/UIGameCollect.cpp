// Collection, the lane and loss: the routines that move balls along the two paths frame by
// frame with their physics off, and the bookkeeping of a lost ball.
#include "gameplay/UIGame.h"

#include "gameplay/Ball.h"
#include "gameplay/FlyTip.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/LayerManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody2D.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace bb {

namespace {

bool Contains(const std::vector<Ref<Ball>>& list, const Ball* ball)
{
    return std::any_of(list.begin(), list.end(), [ball](const Ref<Ball>& b) { return b.Get() == ball; });
}

void Remove(std::vector<Ref<Ball>>& list, const Ball* ball)
{
    std::erase_if(list, [ball](const Ref<Ball>& b) { return b.Get() == ball || b.IsEmpty(); });
}

} // namespace

void UIGame::CheckBallDead(Ball* ball)
{
    if (!ball || !Contains(mPoolBalls, ball))
        return;
    ball->GetGameObject()->SetLayer(LayerManager::Instance()->LayerBall);
    ball->CloseTrail();
    // A lost ball only lies in the dead zone, in a pile with the others: no continuous collision.
    if (Rigidbody2D* body = ball->GetBody())
        body->SetCollisionDetection(CollisionDetectionMode2D::Discrete);
    Remove(mPoolBalls, ball);
    Remove(mFlyBalls, ball);
    mDeadBalls.emplace_back(ball);
    mLostBallsThisGame += 1;
    GameRunStats::OnLost();
    if (mDeadBalls.size() > static_cast<size_t>(kMaxDeadBalls)) {
        if (Ball* oldest = mDeadBalls.front().Get())
            GameObject::Destroy(oldest->GetGameObject());
        mDeadBalls.erase(mDeadBalls.begin());
        ReleaseDeadBalls(); // the pile closes the gap the oldest leaves
    }
    if (mPoolBalls.empty())
        GameOver();
}

void UIGame::CheckBallsOutOfField()
{
    if (!mFieldBottom || --mFramesToFieldCheck > 0)
        return;
    mFramesToFieldCheck = kFieldCheckFrames;
    const float bottom = mFieldBottom->GetWorldPosition().y;
    auto below = [bottom](const Ref<Ball>& ref) {
        const Ball* ball = ref.Get();
        const Rigidbody2D* body = ball ? ball->GetBody() : nullptr;
        return body && body->GetPosition().y < bottom;
    };
    std::vector<Ref<Ball>> gone;
    std::copy_if(mPoolBalls.begin(), mPoolBalls.end(), std::back_inserter(gone), below);
    std::copy_if(mDeadBalls.begin(), mDeadBalls.end(), std::back_inserter(gone), below);
    for (const Ref<Ball>& ref : gone) {
        Ball* ball = ref.Get();
        if (!ball)
            continue;
        const Vector2 at = ball->GetBody()->GetPosition();
        if (Contains(mPoolBalls, ball)) {
            Log::Warn("UIGame: a ball left the field at ({:.2f}, {:.2f}); it counts as lost", at.x, at.y);
            CheckBallDead(ball);
        }
        Remove(mDeadBalls, ball);
        GameObject::Destroy(ball->GetGameObject());
    }
    HoldRestingDeadBalls();
}

void UIGame::CheckStalledFlights()
{
    if (gamePause)
        return; // frozen balls are not held up
    if (++mFlightClock < mNextStallCheck)
        return;
    // A ball stalls at the frame of play its flight (or its time off the board) passes
    // kMaxAirFrames. Bounces only put that later, and every new flight lowers the next check to
    // its own, so until the earliest is due there is nothing to look at.
    std::vector<Ref<Ball>> stalled;
    uint64_t next = ~uint64_t{0};
    for (const Ref<Ball>& ref : mFlyBalls) {
        Ball* ball = ref.Get();
        if (!ball)
            continue;
        const uint64_t due = ball->mAirSince + kMaxAirFrames + 1;
        if (mFlightClock >= due)
            stalled.push_back(ref);
        else
            next = std::min(next, due);
    }
    mNextStallCheck = next;
    for (const Ref<Ball>& ref : stalled)
        EndStalledFlight(ref.Get(), fmt::format("has not come down to the board for {} s", kMaxAirFrames / 60));
}

void UIGame::OnBallBounced(Ball* ball)
{
    if (!ball || !Contains(mFlyBalls, ball))
        return;
    ball->mAirSince = mFlightClock;
    if (++ball->mBoardBounces >= kMaxBoardBounces)
        EndStalledFlight(ball, fmt::format("has bounced off the board {} times without reaching the collector",
                                           ball->mBoardBounces));
}

void UIGame::BeginFlight(Ball& ball)
{
    ball.mAirSince = mFlightClock;
    ball.mBoardBounces = 0;
    mNextStallCheck = std::min(mNextStallCheck, mFlightClock + kMaxAirFrames + 1);
}

void UIGame::EndStalledFlight(Ball* ball, const std::string& why)
{
    if (!ball)
        return;
    const Vector3 at = ball->GetGameObject()->GetWorldPosition();
    Log::Warn("UIGame: a ball at ({:.2f}, {:.2f}) {}; it counts as lost", at.x, at.y, why);
    CheckBallDead(ball);
    Remove(mDeadBalls, ball);
    GameObject::Destroy(ball->GetGameObject());
}

float UIGame::GetFieldMiddleX() const
{
    if (!mJumpBoardLeftBorder || !mJumpBoardRightBorder)
        return 0.0f;
    return 0.5f * (mJumpBoardLeftBorder->GetWorldPosition().x + mJumpBoardRightBorder->GetWorldPosition().x);
}

void UIGame::HoldRestingDeadBalls()
{
    // Still for a whole check interval: it has stopped, not just turned at the top of a bounce.
    constexpr float kStill = 0.01f;      // world units moved between two checks
    constexpr float kSlow = 0.05f;       // world units per second
    for (const Ref<Ball>& ref : mDeadBalls) {
        Ball* ball = ref.Get();
        Rigidbody2D* body = ball ? ball->GetBody() : nullptr;
        if (!body || body->GetBodyType() != RigidbodyType2D::Dynamic)
            continue;
        const Vector2 at = body->GetPosition();
        const Vector2 moved = at - ball->mRestCheckPosition;
        const Vector2 v = body->GetVelocity();
        if (moved.x * moved.x + moved.y * moved.y < kStill * kStill && v.x * v.x + v.y * v.y < kSlow * kSlow) {
            body->SetVelocity({0, 0});
            body->SetAngularVelocity(0);
            body->SetBodyType(RigidbodyType2D::Static);
        }
        ball->mRestCheckPosition = at;
    }
}

void UIGame::ReleaseDeadBalls()
{
    for (const Ref<Ball>& ref : mDeadBalls)
        if (Ball* ball = ref.Get())
            if (Rigidbody2D* body = ball->GetBody(); body && body->GetBodyType() == RigidbodyType2D::Static) {
                body->SetBodyType(RigidbodyType2D::Dynamic);
                ball->mRestCheckPosition = {1e9f, 1e9f};
            }
}

void UIGame::CollectBall(Ball* ball)
{
    if (!ball)
        return;
    ball->CloseTrail();
    StartGameRoutine(CollectTheBall(Ref<Ball>(ball)));
    const int points = ball->mRank * (ball->isDouble ? 2 : 1);
    mScore += points;
    GameRunStats::OnCollected();
    if (FlyTip* last = mScoreTip.Get(); last && last->GetAge() < kScoreTipMergeSeconds) {
        mScoreTipPoints += points;
        last->Restart("+ " + std::to_string(mScoreTipPoints), ball->GetTrailColor());
    } else if (FlyTip* tip = FlyTip::Creat()) {
        tip->Init(mTipParent ? mTipParent.Get() : GetGameObject(), "+ " + std::to_string(points), ball->GetTrailColor());
        mScoreTip = Ref<FlyTip>(tip);
        mScoreTipPoints = points;
    }
    UpdateScore();
}

// Three frames per segment (0 %, 40 %, 80 %), then the ball is dropped into the funnel from
// the last point with its physics on again.
Routine UIGame::CollectTheBall(Ref<Ball> ball)
{
    Remove(mFlyBalls, ball.Get());
    const int segments = static_cast<int>(mBallsPathRightPos.size()) - 1;
    for (int i = 0; i < segments && !gameGiveUp; ++i) {
        const std::vector<Vector3> points = GetCollectPath(i);
        for (size_t index = 0; index < points.size() && !gameGiveUp; index += 2) {
            if (!ball)
                co_return;
            ball->GetGameObject()->SetWorldPosition(points[index]);
            co_await WaitFrame{};
        }
    }
    if (gameGiveUp || !ball)
        co_return;
    ball->GetGameObject()->SetLayer(LayerManager::Instance()->LayerBall);
    ball->ActivePhysics();
    // Back in the funnel the ball is slow and rests on others: continuous collision is for flight
    // (a pile of continuous bodies is Box2D's most expensive case).
    if (Rigidbody2D* body = ball->GetBody())
        body->SetCollisionDetection(CollisionDetectionMode2D::Discrete);
}

std::vector<Vector3> UIGame::GetCollectPath(int from) const { return SegmentPoints(mBallsPathRightPos, from, 5); }

void UIGame::RollTheBall(Ball* ball)
{
    if (!ball)
        return;
    ball->SetBallState(false);
    mBalls.emplace_back(ball);
    StartGameRoutine(MoveForwardTheBall(Ref<Ball>(ball)));
}

// One lane point every five frames while the place ahead is free; the ball that reaches the
// front (point 17) is marked ready and its routine ends.
Routine UIGame::MoveForwardTheBall(Ref<Ball> ball)
{
    int currentIndex = 0;
    if (!ball || ball->GetBallState())
        co_return;
    while (true) {
        while (ball && !NeedForward(currentIndex, ball.Get()))
            co_await WaitFrame{};
        if (gameGiveUp || !ball)
            co_return;
        const std::vector<Vector3> points = GetRollPath(currentIndex);
        for (size_t index = 0; index < points.size() && !gameGiveUp; index += 2) {
            if (!ball)
                co_return;
            ball->GetGameObject()->SetWorldPosition(points[index]);
            co_await WaitFrame{};
        }
        if (gameGiveUp || !ball)
            co_return;
        currentIndex += 1;
        if (currentIndex == kLaneFull)
            ball->SetBallState(true);
        if (ball->GetBallState())
            co_return;
    }
}

bool UIGame::NeedForward(int currentIndex, const Ball* ball) const
{
    return static_cast<int>(mBallsPathLeftPos.size()) - 1 - GetBallListIndex(ball) != currentIndex;
}

int UIGame::GetBallListIndex(const Ball* ball) const
{
    // Every ball in the lane asks this every frame: a live ball is found by its id, without
    // resolving each handle on the way (an id names one live object only).
    if (ball && ball->IsAlive()) {
        const ObjectId id = ball->Id();
        for (size_t i = 0; i < mBalls.size(); ++i)
            if (mBalls[i].Id() == id)
                return static_cast<int>(i);
        return 0;
    }
    for (size_t i = 0; i < mBalls.size(); ++i)
        if (mBalls[i].Get() == ball)
            return static_cast<int>(i);
    return 0;
}

std::vector<Vector3> UIGame::GetRollPath(int from) const { return SegmentPoints(mBallsPathLeftPos, from, 9); }

std::vector<Vector3> UIGame::SegmentPoints(const std::vector<Ref<GameObject>>& path, int from, int steps)
{
    std::vector<Vector3> out;
    if (from < 0 || from + 1 >= static_cast<int>(path.size()))
        return out;
    const Vector3 p0 = PathPointPosition(path[static_cast<size_t>(from)]);
    const Vector3 p1 = PathPointPosition(path[static_cast<size_t>(from + 1)]);
    const float n = static_cast<float>(steps);
    for (int k = 0; k <= steps; ++k)
        out.push_back({p0.x + (p1.x - p0.x) / n * static_cast<float>(k), p0.y + (p1.y - p0.y) / n * static_cast<float>(k), p0.z});
    return out;
}

} // namespace bb
