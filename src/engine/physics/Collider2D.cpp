/*
 * Keeps a collider's Box2D fixtures in step with its component state. Enabling attaches it: a body
 * is found or created, the frame is computed, the subclass supplies convex pieces, and the usable
 * ones become fixtures. Later edits reach those fixtures by reshaping, rebuilding or a material
 * update; outside the world they are just stored for the next attach. Detaching removes the
 * fixtures and clears the body pointers, so repeating it does nothing. mFrame must be current
 * before fixtures are created, because they are built from it.
 */
#include "engine/physics/Collider2D.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/ContactRecorder.h"
#include "engine/physics/ConvexDecomposition.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/PhysicsPose.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace bb {

namespace {

// Box2D welds polygon points closer than half a linear slop; weld a little more generously first
// so that what we hand it is always a valid hull.
constexpr float kWeld = 0.6f * b2_linearSlop;
constexpr float kMinArea = 1e-6f;
constexpr float kMinRadius = 1e-4f;

// A Box2D shape for one piece, or false when the piece is too small to simulate.
struct BuiltShape {
    b2CircleShape circle;
    b2PolygonShape polygon;
    bool isCircle = true;
    int count = 0;
    // The pointer leads into this object, so it is valid only as long as the BuiltShape stays in
    // place.
    const b2Shape* Get() const { return isCircle ? static_cast<const b2Shape*>(&circle) : &polygon; }
};

bool Build(const ColliderShape& piece, BuiltShape& out)
{
    if (piece.kind == ColliderShape::Kind::Circle) {
        // A NaN radius fails the negated comparison and is rejected along with the small ones.
        if (!(piece.radius >= kMinRadius) || !std::isfinite(piece.center.x) || !std::isfinite(piece.center.y))
            return false;
        out.isCircle = true;
        out.circle.m_radius = piece.radius;
        out.circle.m_p.Set(piece.center.x, piece.center.y);
        return true;
    }
    const std::vector<Vector2> hull = ConvexDecomposition::Hull(piece.points.data(), piece.count, kWeld);
    // The upper bound also keeps the copy below inside v. SignedArea2 is twice the area, hence the
    // doubled minimum.
    if (hull.size() < 3 || hull.size() > static_cast<size_t>(b2_maxPolygonVertices) ||
        ConvexDecomposition::SignedArea2(hull) < 2 * kMinArea)
        return false;
    b2Vec2 v[b2_maxPolygonVertices];
    for (size_t i = 0; i < hull.size(); ++i)
        v[i].Set(hull[i].x, hull[i].y);
    out.isCircle = false;
    out.polygon.Set(v, static_cast<int32>(hull.size()));
    // Read back from Box2D, not from the hull, because Set can weld points; Reshape compares this
    // count with the live polygon's.
    out.count = out.polygon.m_count;
    return true;
}

} // namespace

Vector2 ColliderFrame::Apply(Vector2 p) const
{
    // Scale comes first, so it acts along the collider's local axes. With scale (2, 1), a quarter
    // turn and position (5, 0), the point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
    const Vector2 s{p.x * scale.x, p.y * scale.y};
    if (rotation == 0.0f)
        return s + position;
    const float c = std::cos(rotation), sn = std::sin(rotation);
    return Vector2{c * s.x - sn * s.y, sn * s.x + c * s.y} + position;
}

bool ColliderFrame::NearlyEquals(const ColliderFrame& o) const
{
    // The tolerance is relative for large values and absolute below 1: about 0.002 at 200, but
    // 0.00001 at 0.5. NaN is close to nothing.
    auto close = [](float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::max(std::fabs(a), std::fabs(b))); };
    return close(scale.x, o.scale.x) && close(scale.y, o.scale.y) && close(position.x, o.position.x) &&
           close(position.y, o.position.y) && close(rotation, o.rotation);
}

// Fixtures carry a raw pointer to this collider, so they have to be gone before the object is.
Collider2D::~Collider2D() { Detach(); }

void Collider2D::SetTrigger(bool trigger)
{
    if (trigger == mIsTrigger)
        return;
    mIsTrigger = trigger;
    if (mBody) {
        // A pair is either a trigger pair or a solid one for its whole life: rebuild.
        DestroyFixtures();
        CreateFixtures();
        if (mRigidbody)
            mRigidbody->UpdateMass();
    }
}

void Collider2D::SetOffset(Vector2 offset)
{
    mOffset = offset;
    OnShapeChanged();
}

const std::shared_ptr<const PhysicsMaterial2D>& Collider2D::GetMaterial() const
{
    return mMaterial ? mMaterial : PhysicsMaterial2D::Default();
}

void Collider2D::SetMaterial(std::shared_ptr<const PhysicsMaterial2D> material)
{
    mMaterial = std::move(material);
    ApplyMaterial();
}

bool Collider2D::IsTouching(const Collider2D& other) const
{
    return mWorld && mWorld->IsTouching(*this, other);
}

void Collider2D::BindFields(FieldBinder& b)
{
    // Fields are bound to locals and applied through the setters, so a collider already in the
    // world updates its fixtures as well.
    bool trigger = mIsTrigger;
    b.Bind("isTrigger", trigger);
    Vector2 offset = mOffset;
    b.Bind("offset", offset);
    std::string material;
    b.Bind("material", material);
    if (!material.empty()) {
        if (auto m = PhysicsMaterial2D::Load(material))
            SetMaterial(std::move(m));
        else
            b.Error("field 'material': no material '{}'; using the default", material);
    }
    SetTrigger(trigger);
    SetOffset(offset);
}

void Collider2D::OnEnable() { Attach(); }
void Collider2D::OnDisable() { Detach(); }
void Collider2D::OnDestroyRequested() { Detach(); }

void Collider2D::OnShapeChanged()
{
    // Without a body there is nothing to reshape; Attach builds from the current fields later.
    if (mBody)
        Reshape(ComputeFrame());
}

Rigidbody2D* Collider2D::FindRigidbody() const
{
    // The search starts at the collider's own object, so the nearest usable body wins. An object
    // that is no longer alive ends it, even if a body exists further up.
    for (const GameObject* o = GetGameObject(); o; o = o->GetParent()) {
        if (!o->IsAlive())
            return nullptr;
        for (const auto& c : o->GetAllComponents())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->CanTakeColliders())
                return rb;
    }
    return nullptr;
}

ColliderFrame Collider2D::ComputeFrame() const
{
    const GameObject& o = *GetGameObject();
    ParentFrame frame;
    frame.Use(o.GetParent());
    ColliderFrame f;
    f.scale = frame.LossyScale(o);
    // On the body's own object, or with a static body of its own, position and rotation stay zero
    // because the body already carries the pose.
    if (mRigidbody && mRigidbody->GetGameObject() != &o) {
        // A collider on a child: its pose relative to the body's object.
        const WorldPose2D body = ReadWorldPose(*mRigidbody->GetGameObject());
        const Vector2 p = frame.WorldPosition(o);
        const float a = -body.rotation * math::kDeg2Rad;
        // The world offset is turned by minus the body's angle. For a body at (2, 0) rotated 90
        // degrees and a child at (2, 3), d is (0, 3) and the result is (3, 0).
        const Vector2 d = p - body.position;
        f.position = {std::cos(a) * d.x - std::sin(a) * d.y, std::sin(a) * d.x + std::cos(a) * d.y};
        f.rotation = (frame.WorldRotation(o) - body.rotation) * math::kDeg2Rad;
    }
    return f;
}

void Collider2D::Attach()
{
    if (mBody || !IsActiveAndEnabled())
        return;
    GameObject& o = *GetGameObject();
    mWorld = &o.GetScene().GetPhysics();
    b2World& world = mWorld->GetB2World();
    assert(!world.IsLocked() && "colliders never change inside the physics step");
    if (Rigidbody2D* rb = FindRigidbody()) {
        rb->EnsureBody();
        // If EnsureBody leaves no body, the collider falls through to a static one of its own.
        if (rb->mBody) {
            mRigidbody = rb;
            mBody = rb->mBody;
            rb->mColliders.push_back(this);
        }
    }
    WorldPose2D pose;
    if (!mBody) {
        pose = ReadWorldPose(o);
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(pose.position.x, pose.position.y);
        def.angle = pose.rotation * math::kDeg2Rad;
        mOwnBody = mBody = world.CreateBody(&def);
    }
    mLayer = o.GetLayer();
    // ComputeFrame reads mRigidbody, so this has to follow the choice of body.
    mFrame = ComputeFrame();
    CreateFixtures();
    mWorld->AddCollider(this, pose.position, pose.rotation);
    if (mRigidbody)
        mRigidbody->UpdateMass();
}

void Collider2D::Detach()
{
    if (!mBody || !mWorld)
        return;
    // Fixtures go while mBody and this collider's id are still valid, since ending contacts call
    // back into the recorder, which reads both colliders.
    DestroyFixtures();
    if (mOwnBody) {
        mWorld->GetB2World().DestroyBody(mOwnBody);
    } else if (Rigidbody2D* rb = mRigidbody) {
        // Leave the list before the mass update, so that the rigidbody no longer counts this
        // collider among its own.
        std::erase(rb->mColliders, this);
        rb->UpdateMass();
    }
    mWorld->RemoveCollider(this);
    mBody = mOwnBody = nullptr;
    mRigidbody = nullptr;
}

void Collider2D::CreateFixtures()
{
    std::vector<ColliderShape> pieces;
    BuildShapes(mFrame, pieces);
    const auto& material = GetMaterial();
    for (const ColliderShape& piece : pieces) {
        BuiltShape shape;
        if (!Build(piece, shape)) {
            // An object scaled to nothing (a hidden piece that will grow back, say) is a normal
            // state: its collider sits out quietly and comes back when the scale does. A size
            // too small for its own sake is worth one line.
            const bool scaledAway = mFrame.scale.x == 0.0f || mFrame.scale.y == 0.0f;
            // The flag is never reset here, so several small pieces, or repeated rebuilds, still
            // give one line.
            if (!scaledAway && !mWarnedTooSmall) {
                mWarnedTooSmall = true;
                Log::Warn("{}: '{}': a collider piece is too small to simulate; left out", GetClassName(),
                          GetGameObject()->GetPath());
            }
            continue;
        }
        b2FixtureDef def;
        // CreateFixture clones the shape, so the local one may go out of scope after this
        // iteration.
        def.shape = shape.Get();
        def.density = 1.0f;
        def.friction = material->GetFriction();
        def.restitution = material->GetBounciness();
        def.isSensor = mIsTrigger;
        def.filter = ContactRecorder::FilterFor(mLayer);
        // The way back from a fixture to its collider; the contact recorder and ApplyMaterial both
        // read it.
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        mFixtures.push_back(mBody->CreateFixture(&def));
    }
}

void Collider2D::DestroyFixtures()
{
    // Box2D reports the end of every touching contact here; the recorder notes the exits.
    for (b2Fixture* f : mFixtures)
        mBody->DestroyFixture(f);
    mFixtures.clear();
}

void Collider2D::Reshape(const ColliderFrame& frame)
{
    // Stored first because the rebuild path below reads mFrame, not the parameter.
    mFrame = frame;
    std::vector<ColliderShape> pieces;
    BuildShapes(frame, pieces);
    std::vector<BuiltShape> built(pieces.size());
    // Pieces that were left out have no fixture, so two pieces with one fixture force a rebuild;
    // indexes would no longer pair up.
    bool inPlace = pieces.size() == mFixtures.size();
    for (size_t i = 0; i < pieces.size() && inPlace; ++i) {
        inPlace = Build(pieces[i], built[i]);
        if (!inPlace)
            break;
        const b2Shape* current = mFixtures[i]->GetShape();
        // A fixture's shape object keeps its type for life, so a circle can only be overwritten by
        // a circle, and a polygon by one with the same vertex count.
        if (built[i].isCircle)
            inPlace = current->GetType() == b2Shape::e_circle;
        else
            inPlace = current->GetType() == b2Shape::e_polygon &&
                      static_cast<const b2PolygonShape*>(current)->m_count == built[i].count;
    }
    if (!inPlace) {
        DestroyFixtures();
        CreateFixtures();
    } else {
        // Same pieces, new sizes: change the shapes under the fixtures so touching pairs stay
        // touching, then let the broad-phase see the new bounds.
        for (size_t i = 0; i < mFixtures.size(); ++i) {
            b2Shape* shape = mFixtures[i]->GetShape();
            if (built[i].isCircle)
                *static_cast<b2CircleShape*>(shape) = built[i].circle;
            else
                *static_cast<b2PolygonShape*>(shape) = built[i].polygon;
        }
    }
    // Box2D does not recompute mass when a shape is written directly.
    if (mRigidbody)
        mRigidbody->UpdateMass();
    // The pose is unchanged; the call is made because SetTransform recomputes the fixtures' bounds
    // in the broad-phase.
    mBody->SetTransform(mBody->GetPosition(), mBody->GetAngle());
    // A sleeping body would otherwise not react to its new shape.
    mBody->SetAwake(true);
}

void Collider2D::ApplyMaterial()
{
    if (mFixtures.empty())
        return;
    const auto& material = GetMaterial();
    for (b2Fixture* f : mFixtures) {
        f->SetFriction(material->GetFriction());
        f->SetRestitution(material->GetBounciness());
    }
    // Box2D mixes friction and restitution into a contact when it is created, so existing contacts
    // keep the old values until reset. The body may hold other colliders' fixtures, hence the
    // check on both sides.
    for (b2ContactEdge* edge = mBody->GetContactList(); edge; edge = edge->next) {
        b2Contact* c = edge->contact;
        if (reinterpret_cast<Collider2D*>(c->GetFixtureA()->GetUserData().pointer) == this ||
            reinterpret_cast<Collider2D*>(c->GetFixtureB()->GetUserData().pointer) == this) {
            c->ResetFriction();
            c->ResetRestitution();
        }
    }
}

} // namespace bb
