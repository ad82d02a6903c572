// The player's board: input turned into horizontal moves, and the width that follows the number
// of balls in play.
#include "gameplay/UIGame.h"

#include "gameplay/Ball.h"
#include "device/DeviceBridge.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bb {

namespace {

float ScreenToWorldX(Vector3 screen)
{
    if (Camera* camera = Camera::Main())
        return camera->ScreenToWorldPoint(screen).x;
    return EventSystem::ScreenToWorld(screen.XY()).x;
}

} // namespace

GameObject* UIGame::GetJumpBoardImage() const
{
    if (!mJumpBoard)
        return nullptr;
    for (GameObject* child : mJumpBoard->GetChildren())
        if (child->GetComponent<Image>())
            return child;
    return nullptr;
}

GameObject* UIGame::GetJumpBoardCollider() const
{
    if (!mJumpBoard)
        return nullptr;
    for (GameObject* child : mJumpBoard->GetChildren())
        if (child->GetComponent<PolygonCollider2D>())
            return child;
    return nullptr;
}

void UIGame::ReadInput()
{
    if (DeviceBridge::IsInstalled()) {
        if (Input::GetTouchCount() == 0)
            return;
        const Touch touch = Input::GetTouch(0);
        const Vector3 position{touch.position.x, touch.position.y, 0};
        if (touch.phase == TouchPhase::Began)
            mBeginTouchPosition = position;
        if (touch.phase == TouchPhase::Moved)
            MoveTouch(position);
        if (touch.phase == TouchPhase::Ended)
            mBeginTouchPosition = {};
        return;
    }
    const Vector2 mouse = Input::GetMousePosition();
    const Vector3 position{mouse.x, mouse.y, 0};
    if (Input::GetMouseButtonDown(0))
        mBeginTouchPosition = position;
    if (Input::GetMouseButton(0))
        MoveTouch(position);
    if (Input::GetMouseButtonUp(0))
        mBeginTouchPosition = {};
}

void UIGame::MoveTouch(Vector3 clickposition)
{
    if (mDragGuide && mDragGuide->ActiveSelf())
        return;
    if (!mJumpBoard)
        return;
    const float a = ScreenToWorldX(mBeginTouchPosition);
    const float b = ScreenToWorldX(clickposition);
    Vector3 board = mJumpBoard->GetWorldPosition();
    const auto [lo, hi] = GetJumpBoardRange();
    board.x = std::clamp(board.x + (b - a), lo, hi);
    mJumpBoard->SetWorldPosition(board);
    mBeginTouchPosition = clickposition;
}

std::pair<float, float> UIGame::GetJumpBoardRange() const
{
    float lo = mJumpBoardLeftBorder ? mJumpBoardLeftBorder->GetWorldPosition().x : -std::numeric_limits<float>::max();
    float hi = mJumpBoardRightBorder ? mJumpBoardRightBorder->GetWorldPosition().x : std::numeric_limits<float>::max();
    if (mJumpBoard) {
        // The canvas is centred on the world's origin; its UI units scale into world units as
        // the board's own do.
        const float unit = std::fabs(mJumpBoard->GetLossyScale().x);
        const float half = 0.5f * kBoardWidth * GetJumpBoardScale() * unit;
        const float edge = 0.5f * static_cast<float>(Screen::kWidth) * unit;
        lo = std::max(lo, -edge + half);
        hi = std::min(hi, edge - half);
    }
    if (lo > hi)
        lo = hi = 0.5f * (lo + hi);
    return {lo, hi};
}

float UIGame::GetJumpBoardScale() const
{
    GameObject* collider = GetJumpBoardCollider();
    return collider ? collider->GetLocalScale().x : 1.0f;
}

// Each call moves the width a third of the way to its target: ten steps of a thirtieth, of
// which the last one is what stays, so only that one is applied (the same value the tenth step
// gives). Called every frame, so the width glides exponentially.
void UIGame::UpdateMoveTouchScale()
{
    PruneBallLists();
    if (mPoolBalls.empty())
        return;
    const float target = std::clamp(static_cast<float>(mPoolBalls.size()) / 20.0f, kMinBoardScale, 1.0f);
    const float current = GetJumpBoardScale();
    const float step = (target - current) / 30.0f;
    SetJumpBoardScale(current + step * static_cast<float>(10));
    // A board that widens next to a screen edge moves in with it.
    if (mJumpBoard) {
        Vector3 board = mJumpBoard->GetWorldPosition();
        const auto [lo, hi] = GetJumpBoardRange();
        if (board.x < lo || board.x > hi) {
            board.x = std::clamp(board.x, lo, hi);
            mJumpBoard->SetWorldPosition(board);
        }
    }
}

void UIGame::SetJumpBoardScale(float scale)
{
    if (GameObject* image = GetJumpBoardImage())
        image->SetSizeDelta({kBoardWidth * scale, kBoardHeight});
    if (GameObject* collider = GetJumpBoardCollider())
        collider->SetLocalScale({scale, 1, 1});
}

// For the bot: the flying ball that comes down to the board's height soonest, by its ballistic
// path (walls ignored: the bot re-reads every frame).
Ball* UIGame::GetNextLandingBall(float* landingX) const
{
    if (!mJumpBoard)
        return nullptr;
    const float boardY = mJumpBoard->GetWorldPosition().y;
    Ball* best = nullptr;
    float bestTime = std::numeric_limits<float>::max();
    float bestX = 0;
    for (const Ref<Ball>& ref : mFlyBalls) {
        Ball* ball = ref.Get();
        Rigidbody2D* body = ball ? ball->GetBody() : nullptr;
        if (!body)
            continue;
        const Vector2 p = body->GetPosition();
        const Vector2 v = body->GetVelocity();
        const Vector2 gravity = ball->GetGameObject()->GetScene().GetPhysics().GetGravity();
        // y(t) = p.y + v.y t + acc t^2 / 2, with the world's pull times the body's scale.
        const float acc = gravity.y * body->GetGravityScale();
        const float dy = p.y - boardY;
        float t;
        if (std::abs(acc) < 1e-6f) {
            if (v.y >= 0)
                continue;
            t = -dy / v.y;
        } else {
            const float disc = v.y * v.y - 2.0f * acc * dy;
            if (disc < 0)
                continue;
            const float root = std::sqrt(disc);
            const float t1 = (-v.y - root) / acc;
            const float t2 = (-v.y + root) / acc;
            t = std::max(t1, t2);
            if (t < 0)
                continue;
        }
        if (p.y < boardY - 0.2f)
            continue; // already below the board
        if (t < bestTime) {
            bestTime = t;
            best = ball;
            bestX = p.x + v.x * t;
        }
    }
    if (landingX)
        *landingX = bestX;
    return best;
}

} // namespace bb
