/*
 * Builds balls from the template and keeps their look, physics and tool effects in step with rank
 * and double state. Creat or InitForCopy prepares a ball, and changes of rank or size end in
 * UpdateState, which redraws it. Tools may spawn copies through BallsPool and hand them to the
 * current UIGame. The object's layer tells flying balls from resting ones, and contact handlers
 * rely on it.
 */
#include "gameplay/Ball.h"

#include "data/DataGameTarget.h"
#include "data/DataTheme.h"
#include "gameplay/BallsPool.h"
#include "gameplay/LayerManager.h"
#include "gameplay/UIGame.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Sprites.h"
#include "engine/render/TrailRenderer.h"

#include <algorithm>

namespace bb {

namespace {

constexpr int kSkinSheets = 3;
// Targets counted when the rank-up tool makes a ball blue (rank 5) or purple (rank 6).
constexpr int kTargetUpgradeToBlue = 6;
constexpr int kTargetUpgradeToPurple = 9;
constexpr float kCopyVelocityX = 1.0f;

} // namespace

const std::array<Color, 10>& Ball::RankColors()
{
    static const std::array<Color, 10> colors{
        Color::FromBytes(255, 255, 255), Color::FromBytes(19, 255, 0),  Color::FromBytes(235, 226, 0),
        Color::FromBytes(0, 219, 255),   Color::FromBytes(0, 255, 194), Color::FromBytes(255, 109, 0),
        Color::FromBytes(219, 131, 255), Color::FromBytes(255, 141, 244), Color::FromBytes(6, 0, 255),
        Color::FromBytes(255, 0, 0),
    };
    return colors;
}

Ball* Ball::Creat(GameObject* parent)
{
    GameObject* object = Templates::Instantiate(kTemplate, parent);
    if (!object)
        return nullptr;
    // A template without the component would leave a stray object in the scene, so the new
    // instance is destroyed before returning null.
    Ball* ball = object->GetComponent<Ball>();
    if (!ball) {
        Log::Error("Ball: template '{}' has no Ball component", kTemplate);
        GameObject::Destroy(object);
        return nullptr;
    }
    object->SetLayer(LayerManager::Instance()->LayerBall);
    ball->Init();
    return ball;
}

Ball* Ball::FlyingBallOf(GameObject* object)
{
    if (!object || object->GetLayer() != LayerManager::Instance()->LayerFlyBall)
        return nullptr;
    return object->GetComponent<Ball>();
}

Ball* Ball::RestingBallOf(GameObject* object)
{
    if (!object || object->GetLayer() != LayerManager::Instance()->LayerBall)
        return nullptr;
    return object->GetComponent<Ball>();
}

void Ball::BindFields(FieldBinder& b)
{
    b.Bind("mMaterial", mMaterial);
    b.Bind("mFace", mFace);
    b.Bind("mTrail", mTrail);
    b.Bind("mRank", mRank);
}

void Ball::Awake() { EnsureCreated(); }

// What happens once when the object is made, before anything else uses the ball: colours, the
// three skin sheets, and the trail drawn in the face's sorting layer and order.
void Ball::EnsureCreated()
{
    // Awake, Init and InitForCopy all call this, so whichever comes first does the work and the
    // later calls return here.
    if (mCreated)
        return;
    mCreated = true;
    mBallColors = RankColors();
    mSkins.clear();
    // Sheet names count from 1 but mSkins from 0, so theme 0 uses Ball_01 and theme 2 uses
    // Ball_03.
    for (int t = 1; t <= kSkinSheets; ++t)
        mSkins.push_back(Sprites::LoadSheet("Textures/Ball_0" + std::to_string(t)));
    if (mFace && mTrail) {
        mTrail->SetSortingLayerName(mFace->GetSortingLayerName());
        mTrail->sortingOrder = mFace->sortingOrder;
    }
}

void Ball::Init()
{
    EnsureCreated();
    mRank = 1;
    // Cleared before UpdateState, which reads it for the scale.
    isDouble = false;
    UpdateState();
    CloseTrail();
}

void Ball::InitForCopy(int rank)
{
    EnsureCreated();
    isCopy = true;
    mRank = std::clamp(rank, kMinRank, kMaxRank);
    isDouble = false;
    UpdateState();
    OpenTrail();
}

void Ball::SetRank(int rank)
{
    mRank = std::clamp(rank, kMinRank, kMaxRank);
    UpdateState();
}

void Ball::SetRankUp()
{
    if (isCopy)
        return;
    mRank += 1;
    if (mRank > kMaxRank) {
        // A rank-10 ball falls back to rank 5 and spawns a second rank-5 ball.
        mRank = 5;
        // The copy takes its rank from mRank, so the reset to 5 has to come first.
        SetBallDouble(1.5f);
    }
    // Checked after the wrap, so a rank-10 ball that falls back to 5 counts for the blue target,
    // just like one rising from 4.
    if (DataGameTarget* targets = DataGameTarget::Instance()) {
        if (mRank == 5)
            targets->CheckGameTargetOut(kTargetUpgradeToBlue);
        else if (mRank == 6)
            targets->CheckGameTargetOut(kTargetUpgradeToPurple);
    }
    UpdateState();
    if (UIGame* game = UIGame::Current())
        game->UpdateTargetProgress();
}

// Spawns a copy at this ball's position with 1 added to its horizontal speed and `diff` to its
// vertical speed. With diff 1.5, a ball moving at (2, 3) gives a copy moving at (3, 4.5). This
// ball's own velocity stays as it is.
void Ball::SetBallDouble(float diff)
{
    BallsPool* pool = BallsPool::Instance();
    Ball* copy = pool ? pool->CreateOneBall() : nullptr;
    if (!copy) {
        Log::Warn("Ball: no ball pool to spawn a copy from");
        return;
    }
    copy->InitForCopy(mRank);
    // InitForCopy has just cleared the copy's marker, so this call only sets it and enlarges the
    // copy; it cannot reach the splitting branch.
    if (isDouble)
        copy->SetRankDouble();
    copy->GetGameObject()->SetWorldPosition(GetGameObject()->GetWorldPosition());
    // On this layer FlyingBallOf accepts the copy, so the field's contact handlers react to it.
    copy->GetGameObject()->SetLayer(LayerManager::Instance()->LayerFlyBall);
    const Vector2 v = GetBodyVelocity();
    copy->SetBodyVelocity({v.x + kCopyVelocityX, v.y + diff});
    if (UIGame* game = UIGame::Current())
        game->AddNewBall(copy);
}

void Ball::SetRankDouble()
{
    if (!isDouble) {
        isDouble = true;
    } else {
        // The marker is cleared first, so the two copies are plain: one double ball becomes
        // three plain balls of its rank.
        isDouble = false;
        SetBallDouble(1.5f);
        SetBallDouble(-1.5f);
    }
    UpdateState();
}

void Ball::UpdateState()
{
    GameObject* node = GetGameObject();
    const float s = isDouble ? kDoubleScale : 1.0f;
    node->SetLocalScale({s, s, s});
    // mRank is public and can be bound from data, so it is clamped again before it serves as an
    // index: rank 1 gives 0, rank 10 gives 9.
    const int index = std::clamp(mRank, kMinRank, kMaxRank) - 1;
    if (mFace) {
        int theme = 0;
        if (DataTheme* themes = DataTheme::Instance())
            theme = themes->GetCurrentThemeId();
        // The theme is tested before its sheet is opened, and the sheet's size before the picture
        // is taken. If either is out of range the face keeps its present sprite.
        if (theme >= 0 && theme < static_cast<int>(mSkins.size()) &&
            index < static_cast<int>(mSkins[static_cast<size_t>(theme)].size()))
            mFace->SetSprite(mSkins[static_cast<size_t>(theme)][static_cast<size_t>(index)]);
        else
            Log::Warn("Ball: no picture for theme {} rank {}", theme, mRank);
    }
    if (mTrail)
        mTrail->SetStartColor(mBallColors[static_cast<size_t>(index)]);
}

Rigidbody2D* Ball::GetBody() const
{
    // InactivePhysics destroys the body, so the cached one is used only while alive. Otherwise the
    // search below refreshes the cache, with null if there is no body.
    if (Rigidbody2D* body = mBody.Get(); body && body->IsAlive())
        return body;
    Rigidbody2D* body = GetComponent<Rigidbody2D>();
    mBody = Ref<Rigidbody2D>(body);
    return body;
}

Vector2 Ball::GetBodyVelocity() const
{
    Rigidbody2D* body = GetBody();
    return body ? body->GetVelocity() : Vector2{};
}

void Ball::SetBodyVelocity(Vector2 velocity)
{
    if (Rigidbody2D* body = GetBody())
        body->SetVelocity(velocity);
}

void Ball::SetGravityScale(float scale)
{
    if (Rigidbody2D* body = GetBody())
        body->SetGravityScale(scale);
}

// The collider is only disabled but the body is destroyed, and its velocity goes with it.
// ActivePhysics enables the collider again and adds a new body.
void Ball::InactivePhysics()
{
    if (auto* collider = GetComponent<CircleCollider2D>())
        collider->SetEnabled(false);
    if (Rigidbody2D* body = GetBody())
        GameObject::Destroy(body);
}

void Ball::ActivePhysics()
{
    if (auto* collider = GetComponent<CircleCollider2D>()) {
        if (auto material = PhysicsMaterial2D::Load(mMaterial))
            collider->SetMaterial(material);
        collider->SetEnabled(true);
    }
    // A body that already exists keeps its velocity and settings; the values below are for a new
    // one.
    if (GetBody())
        return;
    auto* body = GetGameObject()->AddComponent<Rigidbody2D>();
    body->SetMass(0);
    body->SetLinearDrag(0);
    body->SetAngularDrag(0);
    body->SetGravityScale(-1);
    body->SetCollisionDetection(CollisionDetectionMode2D::Continuous);
    body->SetInterpolation(RigidbodyInterpolation2D::Interpolate);
}

void Ball::FreezeBall()
{
    Rigidbody2D* body = GetBody();
    if (!body)
        return;
    // Saved before the velocity is zeroed, for UnfreezeBall to restore. Pair the two calls: a
    // second freeze in between would save zero.
    mVelocity = body->GetVelocity();
    body->SetVelocity({0, 0});
    body->SetGravityScale(0);
}

void Ball::UnfreezeBall()
{
    Rigidbody2D* body = GetBody();
    if (!body)
        return;
    body->SetVelocity(mVelocity);
    // Gravity returns to the -1 that ActivePhysics sets, whatever scale was in force before the
    // freeze.
    body->SetGravityScale(-1);
}

void Ball::OpenTrail()
{
    if (mTrail) {
        // Cleared before enabling, so no points from an earlier flight are drawn.
        mTrail->Clear();
        mTrail->SetEnabled(true);
    }
}

void Ball::CloseTrail()
{
    if (mTrail) {
        mTrail->Clear();
        mTrail->SetEnabled(false);
    }
}

// White stands in when the ball has no trail.
Color Ball::GetTrailColor() const { return mTrail ? mTrail->startColor : Color{1, 1, 1, 1}; }

} // namespace bb
