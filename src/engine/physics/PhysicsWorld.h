#pragma once

#include "engine/core/Math.h"

#include <cstddef>
#include <memory>
#include <vector>

class b2World;

namespace bb {

class Collider2D;
class Rigidbody2D;
class Scene;

// The scene's 2D physics world (Box2D 2.4 underneath), in world units. Owned by the scene.
//
// A fixed step is: (1) bodies whose objects code has moved are teleported to them (velocity
// kept), static colliders follow their objects, colliders whose object scale changed are
// reshaped, colliders whose object changed layer are refiltered; (2) Box2D steps, while the
// contact recorder only notes begins and ends; (3) dynamic and kinematic bodies write their pose
// back to their objects (the z coordinate is kept). DispatchEvents then delivers, in this order
// and each in the order recorded: trigger enters, one trigger stay for every touching trigger
// pair (every step, including the step a pair began), trigger exits, collision enters (bodies
// already carry the velocities the collision gave them), collision exits. Each hook goes to every
// active, enabled component of both objects (and of the bodies' objects when a collider sits on a
// child). Before each call both colliders are checked again: a pair whose collider has been
// destroyed or disabled since is dropped, so handlers may destroy, create, enable and disable
// bodies and colliders freely; their own contacts show up in the next dispatch.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetGravity(Vector2 gravity);
    Vector2 GetGravity() const;

    // Layers 0..31; by default every layer collides with every other. Changing the matrix
    // refilters every collider, so existing contacts between layers that no longer collide end.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool GetLayerCollision(int layerA, int layerB) const;
    // Every layer collides with every other again (a new scene's settings start from here).
    void ResetLayerCollisions();

    // One fixed step: moved objects push their bodies, Box2D steps, bodies write back.
    void Step(float dt);
    // Delivers the step's recorded trigger and collision events (handlers may change the world).
    void DispatchEvents();

    // True while the two colliders touch (as of the last step).
    bool IsTouching(const Collider2D& a, const Collider2D& b) const;
    size_t GetTouchingTriggerPairCount() const;
    size_t GetBodyCount() const;
    size_t GetColliderCount() const;

    b2World& GetB2World();

private:
    friend class Collider2D;
    friend class Rigidbody2D;
    // A body enters at its object's world pose (`rotation` in degrees), as it was made there.
    void AddBody(Rigidbody2D* body, Vector2 position, float rotation);
    void RemoveBody(Rigidbody2D* body);
    // A collider enters once its fixtures exist; `position` and `rotation` (degrees) are the pose
    // its own static body was made at (unused when it sits on a Rigidbody2D's body).
    void AddCollider(Collider2D* collider, Vector2 position, float rotation);
    void RemoveCollider(Collider2D* collider);
    void SyncBeforeStep();
    void SyncAfterStep();
    void RefilterAll();

    struct Impl;
    std::unique_ptr<Impl> mImpl;
    Scene& mScene;
};

} // namespace bb
