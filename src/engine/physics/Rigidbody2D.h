#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

class b2Body;

namespace bb {

class Collider2D;
class PhysicsWorld;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class CollisionDetectionMode2D { Discrete, Continuous };
enum class RigidbodyInterpolation2D { None, Interpolate, Extrapolate };
enum class ForceMode2D { Force, Impulse };

// A 2D physics body for its object. Colliders on the object and on its children (down to the
// next body) become fixtures of this body; colliders with no body above them sit on static bodies
// of their own. The body exists while its object is active: deactivating the object (or the
// component, or switching `simulated` off) takes it out of the simulation but keeps its velocity.
// Adding the component moves existing colliders onto it; destroying it moves them back to static
// bodies at once.
//
// Each fixed step the world copies a pose set by code onto the body (a teleport that keeps the
// velocity), steps, and writes dynamic bodies' poses back to their objects. Interpolation is kept
// as a setting for the renderer; with one fixed step per 60 Hz frame it has no visible effect.
//
// Mass: Box2D's density-based mass is replaced by `mass`; 0 (or anything below kMinMass) means
// the smallest mass, like Unity's clamp, so bodies that all say 0 are all alike. Inertia follows
// the colliders' shapes scaled to that mass.
class Rigidbody2D : public Component {
    BB_COMPONENT(Rigidbody2D)
public:
    static constexpr float kMinMass = 0.0001f;

    Rigidbody2D() = default;
    ~Rigidbody2D() override;

    RigidbodyType2D GetBodyType() const { return mBodyType; }
    void SetBodyType(RigidbodyType2D type);
    float GetMass() const { return mMass; }
    void SetMass(float mass);
    float GetLinearDrag() const { return mLinearDrag; }
    void SetLinearDrag(float drag);
    float GetAngularDrag() const { return mAngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return mGravityScale; }
    void SetGravityScale(float scale);
    CollisionDetectionMode2D GetCollisionDetection() const { return mCollisionDetection; }
    void SetCollisionDetection(CollisionDetectionMode2D mode);
    RigidbodyInterpolation2D GetInterpolation() const { return mInterpolation; }
    void SetInterpolation(RigidbodyInterpolation2D mode) { mInterpolation = mode; }
    bool GetFreezeRotation() const { return mFreezeRotation; }
    void SetFreezeRotation(bool freeze);
    bool IsSimulated() const { return mSimulated; }
    void SetSimulated(bool simulated);

    // World units per second; readable and writable whether or not the body is in the world.
    Vector2 GetVelocity() const;
    void SetVelocity(Vector2 velocity);
    // Degrees per second, counter-clockwise.
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    // The body's world position and rotation (degrees) as the simulation has them.
    Vector2 GetPosition() const;
    float GetRotation() const;
    bool IsAwake() const;
    // True while the body takes part in the simulation.
    bool IsInWorld() const;
    const std::vector<Collider2D*>& GetAttachedColliders() const { return mColliders; }

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyRequested() override;
    std::optional<std::array<float, 4>> HashState() const override;

private:
    friend class Collider2D;
    friend class PhysicsWorld;

    void EnsureBody();
    void ReleaseBody();
    void ApplyEnabled();
    void AdoptColliders();
    void UpdateMass();
    bool CanTakeColliders() const;

    RigidbodyType2D mBodyType = RigidbodyType2D::Dynamic;
    float mMass = 1.0f;
    float mLinearDrag = 0.0f;
    float mAngularDrag = 0.05f;
    float mGravityScale = 1.0f;
    CollisionDetectionMode2D mCollisionDetection = CollisionDetectionMode2D::Discrete;
    RigidbodyInterpolation2D mInterpolation = RigidbodyInterpolation2D::None;
    bool mFreezeRotation = false;
    bool mSimulated = true;
    Vector2 mVelocity;          // used while there is no body
    float mAngularVelocity = 0; // degrees per second, ditto

    PhysicsWorld* mWorld = nullptr;
    b2Body* mBody = nullptr;
    bool mReleasing = false;
    int mWorldIndex = -1; // its entry in the physics world's sync list
    std::vector<Collider2D*> mColliders;
};

} // namespace bb
