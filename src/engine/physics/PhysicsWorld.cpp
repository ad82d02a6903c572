#include "engine/physics/PhysicsWorld.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/ContactRecorder.h"
#include "engine/physics/PhysicsPose.h"
#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <array>
#include <cassert>
#include <cstdint>

// Box2D times the parts of every step for its profile (b2World::GetProfile) with a stopwatch
// that reads the wall clock several times per island per step: with a few dozen balls that is a
// fifth of the step's CPU, on every step of every game. Nothing in the game reads the profile, so
// the stopwatch is replaced here for the whole program (the library calls it through its symbol
// table, so these definitions take the place of its own): it never reads the clock and every
// profile figure is 0. The step's results do not depend on it.
b2Timer::b2Timer() {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.0f; }

namespace bb {

namespace {
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr float kDeg2Rad = math::kDeg2Rad;
constexpr float kRad2Deg = math::kRad2Deg;

// Wakes the bodies touching `body` after it was moved by hand: Box2D does not update the contacts
// of sleeping bodies, so a platform moved under a resting ball would otherwise leave it floating.
void WakeTouching(b2Body* body)
{
    for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next)
        edge->other->SetAwake(true);
}

enum class Side { A, B };

// The sync loops walk components, their objects and their Box2D bodies, each a separate block on
// the heap; with a thousand balls waiting for that memory is most of their time, and each entry
// takes too little work to hide it. So the loops walk packed arrays of what they need (below),
// which the processor streams in by itself, and ask for the rest of the entry kAhead on: its
// object's hot block, and for a body its Box2D body.
constexpr size_t kAhead = 16;

// What the body loops read and write of a body, in one array in the order bodies entered: the
// loops walk it from end to end instead of reaching into every Rigidbody2D.
struct BodySync {
    Rigidbody2D* rigidbody;
    b2Body* body;
    GameObject* object;
    // The object's world pose as the body last saw it; a different pose means code moved it.
    Vector2 syncedPosition;
    float syncedRotation;
    // The body's pose when it last wrote its object; unchanged means asleep or at rest.
    Vector2 bodyPosition;
    float bodyAngle;
    // The object's transform stamp right after the body last wrote it (0: never). While neither
    // the object nor any node above it has a newer stamp, its pose is the one the body wrote.
    uint64_t writtenStamp = 0;
};

void PrefetchBody(const std::vector<BodySync>& list, size_t i)
{
    if (i + kAhead < list.size()) {
        const BodySync& ahead = list[i + kAhead];
        ahead.object->PrefetchHot();
        __builtin_prefetch(ahead.body);
    }
}

// What the collider loop reads of a collider, likewise in one array. A ball's collider sits on
// its body's object: the loop tells from the object alone (its layer, its world scale) that the
// fixtures are still right, and reaches into the collider only when either changed.
struct ColliderSync {
    Collider2D* collider;
    GameObject* object;
    b2Body* ownBody; // its own static body, which follows the object; null on a Rigidbody2D's
    int layer;       // the collider's layer (its fixtures' filter), as the collider has it
    // On a child of its body's object: its frame holds a pose relative to the body, worked out
    // afresh each step. Otherwise its frame is just the object's world scale.
    bool onChild;
    Vector2 checkedScale; // the world scale the collider's frame was last checked against
    // An own body's pose as last set; a different pose means code moved the object.
    Vector2 syncedPosition;
    float syncedRotation;
};

void PrefetchCollider(const std::vector<ColliderSync>& list, size_t i)
{
    if (i + kAhead < list.size())
        list[i + kAhead].object->PrefetchHot();
}

} // namespace

struct PhysicsWorld::Impl {
    std::array<uint32_t, 32> matrix{};
    ContactRecorder recorder{matrix};
    b2World world{b2Vec2(0.0f, -9.81f)};
    std::vector<BodySync> bodies;
    std::vector<ColliderSync> colliders;
    // Reused buffers: dispatch allocates nothing once they have grown.
    std::vector<ContactRecorder::Event> dispatching;
    std::vector<ContactRecorder::TouchingPair> stays;
    bool dispatchingNow = false;

    Impl()
    {
        matrix.fill(0xFFFFFFFFu);
        world.SetContactListener(&recorder);
        world.SetContactFilter(&recorder);
    }
    ~Impl()
    {
        world.SetContactListener(nullptr);
        world.SetContactFilter(nullptr);
    }
};

PhysicsWorld::PhysicsWorld(Scene& scene) : mImpl(std::make_unique<Impl>()), mScene(scene)
{
    mImpl->bodies.reserve(256);
    mImpl->colliders.reserve(256);
}

PhysicsWorld::~PhysicsWorld()
{
    // The scene destroys its objects first; anything left is cut loose so that no component
    // touches the freed Box2D world later.
    for (const ColliderSync& entry : mImpl->colliders) {
        Collider2D* c = entry.collider;
        c->mFixtures.clear();
        c->mBody = c->mOwnBody = nullptr;
        c->mRigidbody = nullptr;
        c->mWorld = nullptr;
        c->mWorldIndex = -1;
    }
    for (const BodySync& entry : mImpl->bodies) {
        Rigidbody2D* r = entry.rigidbody;
        r->mBody = nullptr;
        r->mWorld = nullptr;
        r->mWorldIndex = -1;
        r->mColliders.clear();
    }
}

void PhysicsWorld::SetGravity(Vector2 g) { mImpl->world.SetGravity(b2Vec2(g.x, g.y)); }

Vector2 PhysicsWorld::GetGravity() const
{
    const b2Vec2 g = mImpl->world.GetGravity();
    return {g.x, g.y};
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide)
{
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Warn("PhysicsWorld: layer pair ({}, {}) is outside 0..31; ignored", a, b);
        return;
    }
    auto set = [&](int x, int y) {
        if (collide)
            mImpl->matrix[static_cast<size_t>(x)] |= (1u << y);
        else
            mImpl->matrix[static_cast<size_t>(x)] &= ~(1u << y);
    };
    const bool before = GetLayerCollision(a, b);
    set(a, b);
    set(b, a);
    if (before != collide)
        RefilterAll();
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const
{
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return false;
    return (mImpl->matrix[static_cast<size_t>(a)] >> b) & 1u;
}

void PhysicsWorld::ResetLayerCollisions()
{
    mImpl->matrix.fill(0xFFFFFFFFu);
    RefilterAll();
}

void PhysicsWorld::RefilterAll()
{
    for (const ColliderSync& entry : mImpl->colliders)
        for (b2Fixture* f : entry.collider->mFixtures)
            f->Refilter();
}

void PhysicsWorld::AddBody(Rigidbody2D* body, Vector2 position, float rotation)
{
    assert(body->mWorldIndex < 0);
    body->mWorldIndex = static_cast<int>(mImpl->bodies.size());
    mImpl->bodies.push_back({body, body->mBody, body->GetGameObject(), position, rotation, position,
                             body->mBody->GetAngle()});
}

void PhysicsWorld::RemoveBody(Rigidbody2D* body)
{
    const int index = body->mWorldIndex;
    if (index < 0)
        return;
    auto& list = mImpl->bodies;
    list[static_cast<size_t>(index)] = list.back();
    list[static_cast<size_t>(index)].rigidbody->mWorldIndex = index;
    list.pop_back();
    body->mWorldIndex = -1;
}

void PhysicsWorld::AddCollider(Collider2D* collider, Vector2 position, float rotation)
{
    assert(collider->mWorldIndex < 0);
    collider->mWorldIndex = static_cast<int>(mImpl->colliders.size());
    GameObject* object = collider->GetGameObject();
    const Rigidbody2D* rigidbody = collider->mRigidbody;
    mImpl->colliders.push_back({collider, object, collider->mOwnBody, collider->mLayer,
                                rigidbody && rigidbody->GetGameObject() != object, collider->mFrame.scale, position,
                                rotation});
}

void PhysicsWorld::RemoveCollider(Collider2D* collider)
{
    const int index = collider->mWorldIndex;
    if (index < 0)
        return;
    auto& list = mImpl->colliders;
    list[static_cast<size_t>(index)] = list.back();
    list[static_cast<size_t>(index)].collider->mWorldIndex = index;
    list.pop_back();
    collider->mWorldIndex = -1;
}

void PhysicsWorld::SyncBeforeStep()
{
    ParentFrame frame;
    std::vector<BodySync>& bodies = mImpl->bodies;
    for (size_t i = 0; i < bodies.size(); ++i) {
        PrefetchBody(bodies, i);
        BodySync& r = bodies[i];
        const GameObject& o = *r.object;
        frame.Use(o.GetParent());
        // Untouched since the body wrote it (a ball in flight): its pose is the body's, and the
        // body need not even be read.
        if (r.writtenStamp != 0 && o.GetTransformStamp() == r.writtenStamp && frame.ChainStamp() < r.writtenStamp)
            continue;
        b2Body* body = r.body;
        if (!body->IsEnabled())
            continue;
        const Vector2 p = frame.WorldPosition(o);
        const float rot = frame.WorldRotation(o);
        if (p == r.syncedPosition && rot == r.syncedRotation)
            continue;
        // Code moved the object: teleport the body there, keeping its velocity.
        r.syncedPosition = p;
        r.syncedRotation = rot;
        body->SetTransform(b2Vec2(p.x, p.y), rot * kDeg2Rad);
        r.bodyPosition = p;
        r.bodyAngle = body->GetAngle();
        body->SetAwake(true);
        if (body->GetType() != b2_dynamicBody)
            WakeTouching(body);
    }
    frame.Invalidate();
    std::vector<ColliderSync>& colliders = mImpl->colliders;
    for (size_t i = 0; i < colliders.size(); ++i) {
        PrefetchCollider(colliders, i);
        ColliderSync& s = colliders[i];
        const GameObject& o = *s.object;
        if (o.GetLayer() != s.layer) {
            Collider2D* c = s.collider;
            s.layer = c->mLayer = o.GetLayer();
            for (b2Fixture* f : c->mFixtures)
                ContactRecorder::SetLayerOf(*f, c->mLayer);
        }
        frame.Use(o.GetParent());
        if (s.ownBody) {
            const Vector2 p = frame.WorldPosition(o);
            const float rot = frame.WorldRotation(o);
            if (p != s.syncedPosition || rot != s.syncedRotation) {
                s.syncedPosition = p;
                s.syncedRotation = rot;
                s.ownBody->SetTransform(b2Vec2(p.x, p.y), rot * kDeg2Rad);
                WakeTouching(s.ownBody);
            }
        }
        ColliderFrame shapeFrame;
        if (s.onChild) {
            shapeFrame = s.collider->ComputeFrame();
        } else {
            // The frame is the world scale alone; one the collider was checked against already
            // needs nothing (it reshaped to it, or found it close enough to its own).
            shapeFrame.scale = frame.LossyScale(o);
            if (shapeFrame.scale == s.checkedScale)
                continue;
            s.checkedScale = shapeFrame.scale;
        }
        Collider2D* c = s.collider;
        if (!shapeFrame.ExactlyEquals(c->mFrame) && !shapeFrame.NearlyEquals(c->mFrame))
            c->Reshape(shapeFrame);
    }
}

void PhysicsWorld::SyncAfterStep()
{
    ParentFrame frame;
    std::vector<BodySync>& bodies = mImpl->bodies;
    for (size_t i = 0; i < bodies.size(); ++i) {
        PrefetchBody(bodies, i);
        BodySync& r = bodies[i];
        b2Body* body = r.body;
        if (!body->IsEnabled() || body->GetType() == b2_staticBody)
            continue;
        const b2Vec2 bp = body->GetPosition();
        const float angle = body->GetAngle();
        if (bp.x == r.bodyPosition.x && bp.y == r.bodyPosition.y && angle == r.bodyAngle)
            continue; // asleep or at rest: nothing to write
        r.bodyPosition = {bp.x, bp.y};
        r.bodyAngle = angle;
        GameObject& o = *r.object;
        frame.Use(o.GetParent());
        o.SetLocalPosition(frame.LocalPositionFor(o, {bp.x, bp.y}));
        o.SetLocalRotation(frame.LocalRotationFor(angle * kRad2Deg));
        r.syncedPosition = frame.WorldPosition(o);
        r.syncedRotation = frame.WorldRotation(o);
        r.writtenStamp = o.GetTransformStamp();
    }
}

void PhysicsWorld::Step(float dt)
{
    Impl& im = *mImpl;
    SyncBeforeStep();
    im.world.Step(dt, kVelocityIterations, kPositionIterations);
    SyncAfterStep();
}

namespace {

bool Usable(const Ref<Collider2D>& a, const Ref<Collider2D>& b)
{
    const Collider2D* ca = a.Get();
    const Collider2D* cb = b.Get();
    return ca && cb && ca->IsActiveAndEnabled() && cb->IsActiveAndEnabled();
}

// Calls `hook` on every active, enabled component of `own`'s object (and of its body's object
// when that is another one) that overrides it, stopping as soon as the pair is no longer usable.
// Components added by a handler wait for the next event.
template<typename Call>
bool SendToSide(const Ref<Collider2D>& own, const Ref<Collider2D>& other, Component::HookBits hook, Call&& call)
{
    std::array<GameObject*, 2> targets{own->GetGameObject(), nullptr};
    if (Rigidbody2D* rb = own->GetAttachedRigidbody(); rb && rb->GetGameObject() != targets[0])
        targets[1] = rb->GetGameObject();
    for (GameObject* target : targets) {
        if (!target)
            continue;
        const auto& components = target->GetAllComponents();
        const size_t count = components.size();
        for (size_t i = 0; i < count && i < components.size(); ++i) {
            Component* c = components[i].get();
            if (!c->IsAlive() || !c->WantsHook(hook) || !c->IsActiveAndEnabled())
                continue;
            call(c);
            if (!Usable(own, other))
                return false;
        }
    }
    return true;
}

void SendTrigger(const Ref<Collider2D>& a, const Ref<Collider2D>& b, Component::HookBits hook)
{
    if (!Usable(a, b))
        return;
    auto callFor = [hook](Collider2D* other) {
        return [hook, other](Component* c) {
            switch (hook) {
            case Component::kHookTriggerEnter: c->OnTriggerEnter2D(other); break;
            case Component::kHookTriggerStay: c->OnTriggerStay2D(other); break;
            default: c->OnTriggerExit2D(other); break;
            }
        };
    };
    if (!SendToSide(a, b, hook, callFor(b.Get())))
        return;
    SendToSide(b, a, hook, callFor(a.Get()));
}

Collision2D MakeCollision(const ContactRecorder::Event& e, Side side)
{
    Collider2D* own = side == Side::A ? e.a.Get() : e.b.Get();
    Collider2D* other = side == Side::A ? e.b.Get() : e.a.Get();
    Collision2D c;
    c.collider = other;
    c.otherCollider = own;
    c.rigidbody = other->GetAttachedRigidbody();
    c.otherRigidbody = own->GetAttachedRigidbody();
    c.gameObject = other->GetGameObject();
    // The recorder's normal points from a to b and its velocity is b's relative to a.
    c.normal = side == Side::A ? -e.normal : e.normal;
    c.relativeVelocity = side == Side::A ? e.relativeVelocity : -e.relativeVelocity;
    c.points = e.points;
    c.pointCount = e.pointCount;
    return c;
}

void SendCollision(const ContactRecorder::Event& e, Component::HookBits hook)
{
    if (!Usable(e.a, e.b))
        return;
    auto callFor = [hook, &e](Side side) {
        return [hook, &e, side](Component* c) {
            // Rebuilt per call: an earlier handler may have moved a collider to another body.
            const Collision2D collision = MakeCollision(e, side);
            if (hook == Component::kHookCollisionEnter)
                c->OnCollisionEnter2D(collision);
            else
                c->OnCollisionExit2D(collision);
        };
    };
    if (!SendToSide(e.a, e.b, hook, callFor(Side::A)))
        return;
    SendToSide(e.b, e.a, hook, callFor(Side::B));
}

} // namespace

void PhysicsWorld::DispatchEvents()
{
    Impl& im = *mImpl;
    if (im.dispatchingNow)
        return; // a handler asked for a nested dispatch: its events wait for the next step
    im.dispatchingNow = true;
    using Kind = ContactRecorder::Kind;
    im.recorder.TakeEvents(im.dispatching);
    for (const auto& e : im.dispatching)
        if (e.kind == Kind::TriggerEnter)
            SendTrigger(e.a, e.b, Component::kHookTriggerEnter);
    im.stays.assign(im.recorder.TriggerPairs().begin(), im.recorder.TriggerPairs().end());
    for (const auto& p : im.stays)
        if (p.a && p.b && im.recorder.IsTouching(p.a.Id(), p.b.Id()))
            SendTrigger(p.a, p.b, Component::kHookTriggerStay);
    for (const auto& e : im.dispatching)
        if (e.kind == Kind::TriggerExit)
            SendTrigger(e.a, e.b, Component::kHookTriggerExit);
    for (const auto& e : im.dispatching)
        if (e.kind == Kind::CollisionEnter)
            SendCollision(e, Component::kHookCollisionEnter);
    for (const auto& e : im.dispatching)
        if (e.kind == Kind::CollisionExit)
            SendCollision(e, Component::kHookCollisionExit);
    im.dispatching.clear();
    im.dispatchingNow = false;
    (void)mScene;
}

bool PhysicsWorld::IsTouching(const Collider2D& a, const Collider2D& b) const
{
    return mImpl->recorder.IsTouching(a.Id(), b.Id());
}

size_t PhysicsWorld::GetTouchingTriggerPairCount() const { return mImpl->recorder.TouchingTriggerPairCount(); }
size_t PhysicsWorld::GetBodyCount() const { return mImpl->bodies.size(); }
size_t PhysicsWorld::GetColliderCount() const { return mImpl->colliders.size(); }
b2World& PhysicsWorld::GetB2World() { return mImpl->world; }

} // namespace bb
