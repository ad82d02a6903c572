/*
 * Keeps one Box2D body in step with the component's settings. Waking or enabling creates the body
 * from the stored fields, and enabling also draws in colliders below it; disabling only switches
 * the body off, while a destroy request frees it and lets its colliders attach elsewhere. The
 * setters here store their value and also pass it to the body if there is one, so settings made
 * before the body exists are not lost. Angles are degrees in this class and radians in Box2D.
 */
#include "engine/physics/Rigidbody2D.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsPose.h"
#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace bb {

namespace {

b2BodyType ToB2(RigidbodyType2D type)
{
    switch (type) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
    }
}

// The isfinite test also turns away NaN and infinity, which must not reach Box2D's damping.
bool IsDrag(float v) { return std::isfinite(v) && v >= 0.0f; }

// Matches the field's text against `names` and casts the index to the enum, so the names must
// stand in the enumerators' order: "Static" at index 2 gives the enumerator with value 2. A
// missing field returns false silently, an unknown name reports an error, and both leave `value`
// as it was.
template<typename Enum, size_t N>
bool ParseEnum(FieldBinder& b, const char* field, const std::array<const char*, N>& names, Enum& value)
{
    if (!b.Has(field))
        return false;
    std::string text;
    b.Bind(field, text);
    for (size_t i = 0; i < N; ++i)
        if (text == names[i]) {
            value = static_cast<Enum>(i);
            return true;
        }
    std::string expected;
    for (const char* n : names)
        expected += (expected.empty() ? "" : ", ") + std::string(n);
    b.Error("field '{}': '{}' is not one of {}", field, text, expected);
    return false;
}

} // namespace

Rigidbody2D::~Rigidbody2D()
{
    // Normally the body left with OnDestroyRequested; this covers a component freed otherwise.
    if (mBody && mWorld) {
        // Makes CanTakeColliders false, so this body accepts no colliders while it is being torn
        // down.
        mReleasing = true;
        // Walks a copy, so the loop stays valid if detaching changes mColliders. Unlike
        // ReleaseBody, nothing is attached again here.
        for (Collider2D* c : std::vector<Collider2D*>(mColliders))
            c->Detach();
        mWorld->GetB2World().DestroyBody(mBody);
        mWorld->RemoveBody(this);
        mBody = nullptr;
    }
}

bool Rigidbody2D::CanTakeColliders() const { return IsAlive() && !mReleasing; }

bool Rigidbody2D::IsInWorld() const { return mBody && mBody->IsEnabled(); }

// Creates the body at the object's current world pose, and does nothing if one exists, so Awake
// and OnEnable can both call it. An inactive object gets no body yet, and a component that has
// begun releasing never gets a new one.
void Rigidbody2D::EnsureBody()
{
    if (mBody || mReleasing || !IsAlive())
        return;
    GameObject& o = *GetGameObject();
    if (!o.ActiveInHierarchy())
        return;
    mWorld = &o.GetScene().GetPhysics();
    b2World& world = mWorld->GetB2World();
    assert(!world.IsLocked() && "bodies never change inside the physics step");
    const WorldPose2D pose = ReadWorldPose(o);
    b2BodyDef def;
    def.type = ToB2(mBodyType);
    def.position.Set(pose.position.x, pose.position.y);
    def.angle = pose.rotation * math::kDeg2Rad;
    def.linearVelocity.Set(mVelocity.x, mVelocity.y);
    def.angularVelocity = mAngularVelocity * math::kDeg2Rad;
    def.linearDamping = mLinearDrag;
    def.angularDamping = mAngularDrag;
    def.gravityScale = mGravityScale;
    def.bullet = mCollisionDetection == CollisionDetectionMode2D::Continuous;
    def.fixedRotation = mFreezeRotation;
    // A disabled or unsimulated component on an active object still gets a body, only switched
    // off; ApplyEnabled turns it on later.
    def.enabled = IsActiveAndEnabled() && mSimulated;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    mBody = world.CreateBody(&def);
    mWorld->AddBody(this, pose.position, pose.rotation);
    // Needed at creation too, so that the configured mass replaces the one Box2D works out itself.
    UpdateMass();
}

// Takes the body out for good: mReleasing stays true afterwards, so EnsureBody will not make
// another and CanTakeColliders keeps refusing.
void Rigidbody2D::ReleaseBody()
{
    if (!mBody)
        return;
    // Colliders go back to static bodies (or to a body further up) before this one goes.
    mReleasing = true;
    // The copy is needed twice: to detach safely, and to remember which colliders to attach again
    // once the body is gone.
    std::vector<Collider2D*> colliders = mColliders;
    for (Collider2D* c : colliders)
        c->Detach();
    // The velocity is saved before the body is destroyed, so GetVelocity and GetAngularVelocity
    // still answer with the last motion.
    const b2Vec2 v = mBody->GetLinearVelocity();
    mVelocity = {v.x, v.y};
    mAngularVelocity = mBody->GetAngularVelocity() * math::kRad2Deg;
    mWorld->GetB2World().DestroyBody(mBody);
    mWorld->RemoveBody(this);
    mBody = nullptr;
    // Attaching waits until mBody is null. Colliders that are being destroyed themselves are left
    // detached.
    for (Collider2D* c : colliders)
        if (c->IsAlive())
            c->Attach();
}

void Rigidbody2D::ApplyEnabled()
{
    if (!mBody)
        return;
    const bool on = IsActiveAndEnabled() && mSimulated;
    if (mBody->IsEnabled() != on)
        mBody->SetEnabled(on);
}

void Rigidbody2D::AdoptColliders()
{
    if (!mBody)
        return;
    // Colliders that were static (or on a body further up) before this body existed move onto it.
    for (Collider2D* c : GetGameObject()->GetComponentsInChildren<Collider2D>())
        if (c->mBody && c->mRigidbody != this && c->FindRigidbody() == this) {
            // Reached only by colliders that already have a body, are not yet on this one, and
            // find this as their rigidbody. A collider below a nearer Rigidbody2D therefore stays
            // where it is.
            c->Detach();
            c->Attach();
        }
}

// Replaces the density-based mass with the configured one and scales the inertia by the same
// ratio. If the fixtures give mass 4 and inertia 6 and mMass is 2, the body ends with mass 2 and
// inertia 3. The centre of mass stays where the fixtures put it.
void Rigidbody2D::UpdateMass()
{
    if (!mBody || mBody->GetType() != b2_dynamicBody)
        return;
    // Starts again from the fixtures; otherwise a repeated call would scale figures that were
    // already scaled.
    mBody->ResetMassData();
    b2MassData data;
    mBody->GetMassData(&data);
    const float mass = std::max(mMass, kMinMass);
    // A body whose fixtures add no mass would cause a division by zero here.
    if (data.mass > 0.0f)
        data.I *= mass / data.mass;
    data.mass = mass;
    mBody->SetMassData(&data);
}

void Rigidbody2D::Awake() { EnsureBody(); }

// The order matters: adopting colliders needs the body that EnsureBody makes, and ApplyEnabled
// switches on a body left over from an earlier disable.
void Rigidbody2D::OnEnable()
{
    EnsureBody();
    ApplyEnabled();
    AdoptColliders();
}

void Rigidbody2D::OnDisable() { ApplyEnabled(); }

void Rigidbody2D::OnDestroyRequested() { ReleaseBody(); }

void Rigidbody2D::SetBodyType(RigidbodyType2D type)
{
    mBodyType = type;
    if (mBody && mBody->GetType() != ToB2(type)) {
        mBody->SetType(ToB2(type));
        // SetType makes Box2D recompute the mass from density, so the configured mass has to be
        // put back.
        UpdateMass();
    }
}

void Rigidbody2D::SetMass(float mass)
{
    // Bad input is stored as 0 and clamped only in UpdateMass: after SetMass(-5), GetMass returns
    // 0 while a dynamic body weighs kMinMass.
    if (!std::isfinite(mass) || mass < 0.0f) {
        Log::Warn("Rigidbody2D: mass {} is not a mass; using the smallest", mass);
        mass = 0.0f;
    }
    mMass = mass;
    UpdateMass();
}

void Rigidbody2D::SetLinearDrag(float drag)
{
    if (!IsDrag(drag)) {
        Log::Warn("Rigidbody2D: linear drag {} must be >= 0; keeping {}", drag, mLinearDrag);
        return;
    }
    mLinearDrag = drag;
    if (mBody)
        mBody->SetLinearDamping(drag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    if (!IsDrag(drag)) {
        Log::Warn("Rigidbody2D: angular drag {} must be >= 0; keeping {}", drag, mAngularDrag);
        return;
    }
    mAngularDrag = drag;
    if (mBody)
        mBody->SetAngularDamping(drag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    if (!std::isfinite(scale)) {
        Log::Warn("Rigidbody2D: gravity scale {} is not a number; keeping {}", scale, mGravityScale);
        return;
    }
    mGravityScale = scale;
    if (mBody) {
        mBody->SetGravityScale(scale);
        mBody->SetAwake(true); // a sleeping body would not notice gravity coming back
    }
}

void Rigidbody2D::SetCollisionDetection(CollisionDetectionMode2D mode)
{
    mCollisionDetection = mode;
    // A Box2D bullet is also swept against other moving bodies, so fast objects do not pass
    // through them, at extra cost per step.
    if (mBody)
        mBody->SetBullet(mode == CollisionDetectionMode2D::Continuous);
}

void Rigidbody2D::SetFreezeRotation(bool freeze)
{
    mFreezeRotation = freeze;
    if (mBody) {
        mBody->SetFixedRotation(freeze);
        // SetFixedRotation resets the mass data as well, so the configured mass is applied again.
        UpdateMass();
    }
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    mSimulated = simulated;
    ApplyEnabled();
}

Vector2 Rigidbody2D::GetVelocity() const
{
    if (!mBody)
        return mVelocity;
    const b2Vec2 v = mBody->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 velocity)
{
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y)) {
        Log::Warn("Rigidbody2D: velocity ({}, {}) is not a number; ignored", velocity.x, velocity.y);
        return;
    }
    mVelocity = velocity;
    if (mBody) {
        mBody->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
        // Setting a zero velocity does not wake a sleeping body.
        if (velocity.x != 0.0f || velocity.y != 0.0f)
            mBody->SetAwake(true);
    }
}

float Rigidbody2D::GetAngularVelocity() const
{
    return mBody ? mBody->GetAngularVelocity() * math::kRad2Deg : mAngularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (!std::isfinite(degreesPerSecond))
        return;
    mAngularVelocity = degreesPerSecond;
    if (mBody)
        mBody->SetAngularVelocity(degreesPerSecond * math::kDeg2Rad);
}

// An impulse works without a body by changing the stored velocity: an impulse of 6 on mass 2 adds
// 3 units per second. A continuous force has no step to act over then, so it is dropped. With a
// body, both kinds wake it.
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode)
{
    if (!std::isfinite(force.x) || !std::isfinite(force.y))
        return;
    if (!mBody) {
        if (mode == ForceMode2D::Impulse)
            mVelocity += force / std::max(mMass, kMinMass);
        return;
    }
    if (mode == ForceMode2D::Impulse)
        mBody->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
    else
        mBody->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

// Reads the body and not the object, so a move made by code shows here only once a step has copied
// it over. Without a body the object's pose is used.
Vector2 Rigidbody2D::GetPosition() const
{
    if (!mBody)
        return GetGameObject() ? ReadWorldPose(*GetGameObject()).position : Vector2{};
    const b2Vec2 p = mBody->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::GetRotation() const
{
    if (!mBody)
        return GetGameObject() ? ReadWorldPose(*GetGameObject()).rotation : 0.0f;
    return mBody->GetAngle() * math::kRad2Deg;
}

bool Rigidbody2D::IsAwake() const { return mBody && mBody->IsAwake(); }

// The locals start from the stored values, and the results go through the setters, so loaded data
// gets the same checks as calls from code and reaches a body that already exists.
void Rigidbody2D::BindFields(FieldBinder& b)
{
    RigidbodyType2D type = mBodyType;
    if (ParseEnum(b, "bodyType", std::array<const char*, 3>{"Dynamic", "Kinematic", "Static"}, type))
        SetBodyType(type);
    CollisionDetectionMode2D detection = mCollisionDetection;
    if (ParseEnum(b, "collisionDetection", std::array<const char*, 2>{"Discrete", "Continuous"}, detection))
        SetCollisionDetection(detection);
    RigidbodyInterpolation2D interpolation = mInterpolation;
    if (ParseEnum(b, "interpolation", std::array<const char*, 3>{"None", "Interpolate", "Extrapolate"}, interpolation))
        SetInterpolation(interpolation);
    float mass = mMass, drag = mLinearDrag, angularDrag = mAngularDrag, gravity = mGravityScale;
    float angularVelocity = mAngularVelocity;
    Vector2 velocity = mVelocity;
    bool freeze = mFreezeRotation, simulated = mSimulated;
    b.Bind("mass", mass);
    b.Bind("drag", drag); // Unity's older name for the linear drag
    // Both names fill the same local, so `linearDrag` wins when both are present.
    b.Bind("linearDrag", drag);
    b.Bind("angularDrag", angularDrag);
    b.Bind("gravityScale", gravity);
    b.Bind("freezeRotation", freeze);
    b.Bind("simulated", simulated);
    b.Bind("velocity", velocity);
    b.Bind("angularVelocity", angularVelocity);
    SetMass(mass);
    SetLinearDrag(drag);
    SetAngularDrag(angularDrag);
    SetGravityScale(gravity);
    SetFreezeRotation(freeze);
    SetSimulated(simulated);
    SetVelocity(velocity);
    SetAngularVelocity(angularVelocity);
}

// Uses the getters, so the values come from the live body when there is one and from the stored
// fields otherwise.
std::optional<std::array<float, 4>> Rigidbody2D::HashState() const
{
    const Vector2 v = GetVelocity();
    return std::array<float, 4>{v.x, v.y, GetAngularVelocity(), mGravityScale};
}

} // namespace bb
