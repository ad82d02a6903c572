#pragma once

#include "engine/core/Math.h"

#include <array>

namespace bb {

class Collider2D;
class GameObject;
class Rigidbody2D;

// What a solid contact handler receives (OnCollisionEnter2D / OnCollisionExit2D), seen from the
// object whose component is called. The pointers are valid for the call only: keep a Ref to hold
// on to one. Events are delivered after the physics step, so bodies already carry the velocities
// that the collision gave them.
struct Collision2D {
    Collider2D* collider = nullptr;        // the other object's collider
    Collider2D* otherCollider = nullptr;   // this object's collider
    Rigidbody2D* rigidbody = nullptr;      // the other collider's body; null for a static collider
    Rigidbody2D* otherRigidbody = nullptr; // this collider's body; null for a static collider
    GameObject* gameObject = nullptr;      // the other collider's object
    // Velocity of the other collider relative to this one at the contact, when the contact began
    // (before the collision was resolved). Zero for exits.
    Vector2 relativeVelocity;
    // Contact normal in world space, pointing from the other collider towards this one. Zero for
    // exits.
    Vector2 normal;
    std::array<Vector2, 2> points{}; // world contact points when the contact began
    int pointCount = 0;
};

} // namespace bb
