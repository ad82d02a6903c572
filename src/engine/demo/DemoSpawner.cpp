/*
 * Drops a timed series of balls and counts them as they enter the trigger on this object. Start
 * runs a routine that spawns one ball per interval, and the physics callback recognises those
 * balls by their name prefix. The two halves share only that prefix and the configured ball count.
 */
#include "engine/demo/DemoSpawner.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/Rigidbody2D.h"

#include <fmt/format.h>

#include <algorithm>

namespace bb {

namespace {
constexpr const char* kBallPrefix = "DemoBall ";
}

void DemoSpawner::BindFields(FieldBinder& b)
{
    b.Bind("mBallCount", mBallCount);
    b.Bind("mInterval", mInterval);
    b.Bind("mSpawnPosition", mSpawnPosition);
    b.Bind("mSpread", mSpread);
    b.Bind("mBallRadius", mBallRadius);
    b.Bind("mBallLayer", mBallLayer);
    b.Bind("mBallMaterial", mBallMaterial);
}

void DemoSpawner::Start() { StartRoutine(DropBalls()); }

Routine DemoSpawner::DropBalls()
{
    while (mSpawned < mBallCount) {
        SpawnBall(mSpawned);
        ++mSpawned;
        co_await WaitSeconds(mInterval);
    }
}

GameObject* DemoSpawner::SpawnBall(int index)
{
    // Balls become siblings of the spawner, not children, and are numbered from 1, so index 0
    // makes "DemoBall 1". The prefix must stay, as OnTriggerEnter2D ignores objects without it.
    GameObject* ball = GameObject::Create(fmt::format("{}{}", kBallPrefix, index + 1), GetGameObject()->GetParent());
    ball->SetLayer(mBallLayer);
    const float x = mSpawnPosition.x + Random::Range(-mSpread, mSpread);
    ball->SetWorldPosition({x, mSpawnPosition.y, 0});
    auto* collider = ball->AddComponent<CircleCollider2D>();
    collider->SetRadius(mBallRadius);
    if (auto material = PhysicsMaterial2D::Load(mBallMaterial))
        collider->SetMaterial(std::move(material));
    // The body comes second on purpose: the collider moves from its static body onto it.
    auto* body = ball->AddComponent<Rigidbody2D>();
    body->SetMass(0);
    body->SetLinearDrag(0);
    body->SetAngularDrag(0);
    body->SetCollisionDetection(CollisionDetectionMode2D::Continuous);
    body->SetInterpolation(RigidbodyInterpolation2D::Interpolate);
    return ball;
}

void DemoSpawner::OnTriggerEnter2D(Collider2D* other)
{
    if (!other->GetGameObject()->GetName().starts_with(kBallPrefix))
        return;
    // Counted before the duplicate check, so a ball that bounces back in raises mEntered again but
    // not mThrough.
    ++mEntered;
    const ObjectId id = other->GetGameObject()->Id();
    if (std::find(mThrough.begin(), mThrough.end(), id) != mThrough.end())
        return;
    mThrough.push_back(id);
    // Reached only after a new id is added, so with a fixed mBallCount the total equals it once
    // and the line is logged once.
    if (GetBallsThrough() == mBallCount)
        Log::Info("DemoSpawner: all {} balls passed through '{}'", mBallCount, GetGameObject()->GetName());
}

} // namespace bb
