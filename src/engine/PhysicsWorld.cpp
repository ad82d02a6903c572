/*
 * Wraps a Box2D world and a table of which layers may collide, both held in the hidden Impl.
 */
#include "engine/PhysicsWorld.h"

#include "engine/Scene.h"

#include <box2d/box2d.h>

#include <array>
#include <cstdint>

namespace bb {

struct PhysicsWorld::Impl {
    b2World world{b2Vec2(0.0f, -9.81f)};
    // Row x, bit y says whether layers x and y collide; all bits start set.
    std::array<uint32_t, 32> matrix{};
    Impl() { matrix.fill(0xFFFFFFFFu); }
};

PhysicsWorld::PhysicsWorld(Scene& scene) : mImpl(std::make_unique<Impl>()), mScene(scene) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(Vector2 g) { mImpl->world.SetGravity(b2Vec2(g.x, g.y)); }
Vector2 PhysicsWorld::GetGravity() const
{
    const b2Vec2 g = mImpl->world.GetGravity();
    return {g.x, g.y};
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide)
{
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return;
    // Both directions are written to keep the table symmetric: turning off 3 and 5 clears bit 5 of
    // row 3 and bit 3 of row 5.
    auto set = [&](int x, int y) {
        if (collide)
            mImpl->matrix[static_cast<size_t>(x)] |= (1u << y);
        else
            mImpl->matrix[static_cast<size_t>(x)] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const
{
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return false;
    return (mImpl->matrix[static_cast<size_t>(a)] >> b) & 1u;
}

// Box2D runs 8 velocity and 3 position iterations per step.
void PhysicsWorld::Step(float dt) { mImpl->world.Step(dt, 8, 3); }
void PhysicsWorld::DispatchEvents() { (void)mScene; }
b2World& PhysicsWorld::GetB2World() { return mImpl->world; }

} // namespace bb
