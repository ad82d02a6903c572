#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class b2Body;
class b2Fixture;

namespace bb {

class PhysicsMaterial2D;
class PhysicsWorld;
class Rigidbody2D;

// One convex piece of a collider in its body's frame: a circle or a polygon of up to 8 vertices.
struct ColliderShape {
    static constexpr int kMaxVertices = 8;
    enum class Kind { Circle, Polygon } kind = Kind::Circle;
    Vector2 center;
    float radius = 0;
    int count = 0;
    std::array<Vector2, kMaxVertices> points{};
};

// Maps a collider's local space into its body's frame: scale (the object's lossy scale), then
// rotation, then translation (non-zero for a collider on a child of the body's object).
struct ColliderFrame {
    Vector2 scale{1, 1};
    Vector2 position;
    float rotation = 0; // radians
    Vector2 Apply(Vector2 p) const;
    bool NearlyEquals(const ColliderFrame& other) const;
    // The common case of the physics sync, cheaper to tell: nothing changed at all.
    bool ExactlyEquals(const ColliderFrame& o) const
    {
        return scale == o.scale && position == o.position && rotation == o.rotation;
    }
};

// Base of the 2D colliders. A collider is part of the simulation while it is enabled and its
// object active: it becomes fixtures of the nearest Rigidbody2D on its object or above it, or of
// a static body of its own at its object's pose when there is none (such a static collider follows
// its object when code moves it). Shapes follow the object's world scale: when the lossy scale
// changes the fixtures are reshaped in place, so touching pairs stay touching and no spurious
// exit and enter events are sent. Disabling the collider removes its fixtures; contacts end
// without events to it.
//
// Trigger colliders send OnTriggerEnter2D / Stay / Exit, solid ones OnCollisionEnter2D / Exit, to
// every component of both objects involved, after the physics step (see PhysicsWorld).
class Collider2D : public Component {
public:
    ~Collider2D() override;

    bool IsTrigger() const { return mIsTrigger; }
    void SetTrigger(bool trigger);
    Vector2 GetOffset() const { return mOffset; }
    void SetOffset(Vector2 offset);
    // Never null: Default() when none was given.
    const std::shared_ptr<const PhysicsMaterial2D>& GetMaterial() const;
    void SetMaterial(std::shared_ptr<const PhysicsMaterial2D> material);
    // The body this collider is a fixture of; null for a static collider or one outside the world.
    Rigidbody2D* GetAttachedRigidbody() const { return mRigidbody; }
    // True while the collider has fixtures in the world.
    bool IsInWorld() const { return mBody != nullptr; }
    // True while this collider and `other` touch (as of the last physics step).
    bool IsTouching(const Collider2D& other) const;
    int GetFixtureCount() const { return static_cast<int>(mFixtures.size()); }

    void BindFields(FieldBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyRequested() override;

protected:
    Collider2D() = default;
    // The collider's convex pieces in the body's frame. A piece that is too small to simulate
    // is left out by the caller.
    virtual void BuildShapes(const ColliderFrame& frame, std::vector<ColliderShape>& out) const = 0;
    // Subclasses call this when a shape field changes.
    void OnShapeChanged();

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;

    void Attach();
    void Detach();
    Rigidbody2D* FindRigidbody() const;
    ColliderFrame ComputeFrame() const;
    void CreateFixtures();
    void DestroyFixtures();
    // Re-reads the shapes for the current frame: in place when the pieces match the fixtures,
    // else by re-creating the fixtures.
    void Reshape(const ColliderFrame& frame);
    void ApplyMaterial();

    bool mIsTrigger = false;
    Vector2 mOffset;
    std::shared_ptr<const PhysicsMaterial2D> mMaterial;

    PhysicsWorld* mWorld = nullptr;
    b2Body* mBody = nullptr;    // the body the fixtures are on
    b2Body* mOwnBody = nullptr; // == mBody for a static collider
    Rigidbody2D* mRigidbody = nullptr;
    std::vector<b2Fixture*> mFixtures;
    int mWorldIndex = -1; // its entry in the physics world's sync list
    ColliderFrame mFrame;
    int mLayer = 0;       // the object's layer when contacts were last filtered
    bool mWarnedTooSmall = false; // the too-small line is written once per collider
};

} // namespace bb
