/*
 * Builds small physics scenes, steps them and records what the objects were told. MakeBall gives a
 * moving object with a body, MakeBox a collider without one, and a ContactLog is added by the test
 * to whichever object it wants to listen on. The hooks feed one Add, which stores an Entry and
 * then runs the optional handler; tests read the entries back by count or in order.
 */
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

#include <functional>
#include <string>
#include <vector>

namespace bb::test {

// Records every physics hook its object receives, with the fixed step it came in, and can run a
// handler for each.
class ContactLog : public Component {
    BB_COMPONENT(ContactLog)
public:
    struct Entry {
        std::string hook;  // "TriggerEnter", "TriggerStay", "TriggerExit", "CollisionEnter", "CollisionExit"
        std::string other; // the other object's name
        // Tells apart objects that share a name, and lets a handler look the object up again.
        ObjectId otherId;
        uint64_t step = 0;
        Collision2D collision; // solid hooks only; pointers valid during the call only
        // Keeps its default value when this object has no Rigidbody2D, as with a box from MakeBox.
        Vector2 ownVelocity;   // this object's body velocity when the hook ran
    };
    std::vector<Entry> entries;
    // Runs after the entry is stored, so counts taken inside it include the current event. The
    // reference points into entries and holds only until the log grows.
    std::function<void(const Entry&)> onEvent;

    // Compares the exact text: a misspelt hook name gives 0, not an error.
    int Count(const std::string& hook) const
    {
        int n = 0;
        for (const auto& e : entries)
            n += e.hook == hook;
        return n;
    }
    int Count(const std::string& hook, const std::string& other) const
    {
        int n = 0;
        for (const auto& e : entries)
            n += e.hook == hook && e.other == other;
        return n;
    }

    void OnTriggerEnter2D(Collider2D* other) override { Add("TriggerEnter", other, nullptr); }
    void OnTriggerStay2D(Collider2D* other) override { Add("TriggerStay", other, nullptr); }
    void OnTriggerExit2D(Collider2D* other) override { Add("TriggerExit", other, nullptr); }
    void OnCollisionEnter2D(const Collision2D& c) override { Add("CollisionEnter", c.collider, &c); }
    void OnCollisionExit2D(const Collision2D& c) override { Add("CollisionExit", c.collider, &c); }

private:
    void Add(const char* hook, Collider2D* other, const Collision2D* c)
    {
        // Name and id are copied now, so the entry can still be read after the other object is
        // destroyed.
        Entry e{hook, other->GetGameObject()->GetName(), other->GetGameObject()->Id(), Time::FixedStepCount()};
        if (c)
            e.collision = *c;
        if (auto* rb = GetComponent<Rigidbody2D>())
            e.ownVelocity = rb->GetVelocity();
        entries.push_back(e);
        if (onEvent)
            onEvent(entries.back());
    }
};

inline GameObject* MakeBall(const std::string& name, Vector2 position, float radius = 0.25f, GameObject* parent = nullptr)
{
    GameObject* ball = GameObject::Create(name, parent);
    // World space, so the place asked for holds whatever the parent's transform is.
    ball->SetWorldPosition({position.x, position.y, 0});
    ball->AddComponent<CircleCollider2D>()->SetRadius(radius);
    auto* body = ball->AddComponent<Rigidbody2D>();
    body->SetMass(0);
    body->SetCollisionDetection(CollisionDetectionMode2D::Continuous);
    return ball;
}

inline GameObject* MakeBox(const std::string& name, Vector2 position, Vector2 size, bool trigger = false,
                           GameObject* parent = nullptr)
{
    GameObject* box = GameObject::Create(name, parent);
    box->SetWorldPosition({position.x, position.y, 0});
    auto* collider = box->AddComponent<BoxCollider2D>();
    // Full width and height, not half: {10, 1} at the origin reaches from y -0.5 to 0.5.
    collider->SetSize(size);
    collider->SetTrigger(trigger);
    return box;
}

inline Rigidbody2D* BodyOf(GameObject* o) { return o->GetComponent<Rigidbody2D>(); }
inline Vector2 PositionOf(GameObject* o) { return o->GetWorldPosition().XY(); }

// The trigger tests expect 12 frames to bring 12 stays per pair, so they depend on each Frame
// running one fixed step.
inline void RunFrames(Engine& engine, int frames)
{
    for (int i = 0; i < frames; ++i)
        engine.Frame();
}

} // namespace bb::test
