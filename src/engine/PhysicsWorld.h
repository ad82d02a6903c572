#pragma once

#include "engine/Math.h"

#include <memory>

class b2World;

namespace bb {

class Scene;

// The scene's 2D physics world (Box2D 2.4 underneath), in world units. Owned by the scene.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetGravity(Vector2 gravity);
    Vector2 GetGravity() const;

    // Layers 0..31; by default every layer collides with every other.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool GetLayerCollision(int layerA, int layerB) const;

    // One fixed step: moved objects push their bodies, Box2D steps, bodies write back.
    void Step(float dt);
    // Delivers the step's recorded trigger and collision events (handlers may change the world).
    void DispatchEvents();

    b2World& GetB2World();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    Scene& mScene;
};

} // namespace bb
