#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <vector>

namespace bb {

class Collider2D;

// Box2D's contact listener and filter for one physics world. Box2D calls it from inside the step
// (and when fixtures or bodies are destroyed or disabled), where the world must not change, so it
// only records: it counts touching fixture pairs per collider pair, notes an enter when a pair's
// first fixtures start touching and an exit when its last ones stop, and keeps the list of
// touching trigger pairs in the order they began. PhysicsWorld delivers the events afterwards.
//
// A pair whose last fixtures stop touching and whose fixtures touch again before its exit was
// taken (a ball hopping from one piece of a concave collider to the next within a step, a collider
// switched off and on between two steps) never stopped touching as far as handlers can tell: the
// pending exit is withdrawn, no second enter is noted, and the pair keeps its place in the list.
// Delivered enters come before exits, so letting both through would end such a pair on an exit
// while it still touches.
//
// The filter reads both colliders' layers from their fixtures' filter data (SetLayerOf), which the
// physics world keeps equal to the objects' layers from before every step: Box2D asks only inside
// the step, for every pair of overlapping boxes it finds, so the answer comes from memory Box2D is
// already reading rather than from two game objects elsewhere. Costs: one hash lookup per begin or
// end of a fixture contact, a scan of the record's events when a pair touches again before its
// exit was taken, and a scan of the trigger list per trigger pair that ended; nothing per step
// for pairs that keep touching.
class ContactRecorder final : public b2ContactListener, public b2ContactFilter {
public:
    enum class Kind : uint8_t { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };
    struct Event {
        Kind kind;
        Ref<Collider2D> a;
        Ref<Collider2D> b;
        Vector2 normal;           // world, from a towards b
        Vector2 relativeVelocity; // velocity of b relative to a at the contact
        std::array<Vector2, 2> points{};
        int pointCount = 0;
    };
    struct TouchingPair {
        Ref<Collider2D> a;
        Ref<Collider2D> b;
    };

    explicit ContactRecorder(const std::array<uint32_t, 32>& layerMatrix) : mMatrix(layerMatrix) {}

    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    // Stores an object's layer in a fixture's filter data (refiltering it when it changed).
    static void SetLayerOf(b2Fixture& fixture, int layer);
    // The filter data a new fixture of an object on `layer` starts with.
    static b2Filter FilterFor(int layer);
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    // Moves the recorded events into `out` (cleared first) and starts a new record.
    // Touching trigger pairs are final for the record just taken.
    void TakeEvents(std::vector<Event>& out);
    // The trigger pairs in the order they began; between takes it may still hold pairs whose exit
    // is pending (IsTouching tells them apart).
    const std::vector<TouchingPair>& TriggerPairs() const { return mTriggerPairs; }
    size_t TouchingTriggerPairCount() const { return mTriggerPairs.size() - mEndedTriggerPairs; }
    bool IsTouching(ObjectId a, ObjectId b) const;
    size_t PendingEventCount() const { return mEvents.size(); }

private:
    struct Key {
        uint64_t lo = 0;
        uint64_t hi = 0;
        bool trigger = false;
        bool operator==(const Key&) const = default;
    };
    struct PairState {
        uint32_t fixtures = 0;    // touching fixture pairs
        bool exitPending = false; // its exit waits in mEvents
    };
    // The touching collider pairs: an open-addressed table (linear probing, at most half full,
    // deletion by shifting back), one flat array with no allocation per pair. Box2D begins and
    // ends contacts by the thousand a second with a thousand balls in flight, and a node-based map
    // paid an allocation, a free and a pointer chase into scattered nodes for each.
    class PairTable {
    public:
        PairState* Find(const Key& key);
        const PairState* Find(const Key& key) const;
        PairState& FindOrInsert(const Key& key);
        void Erase(const Key& key);

    private:
        struct Slot {
            Key key;
            PairState state;
            bool used = false;
        };
        static size_t Hash(const Key& key);
        size_t IndexOf(const Key& key) const; // its slot, or the empty slot where it would go
        void Grow();

        std::vector<Slot> mSlots;
        size_t mSize = 0;
    };
    static Key MakeKey(ObjectId a, ObjectId b, bool trigger);
    static Collider2D* ColliderOf(b2Fixture* fixture);
    // A contact's fixtures, their colliders, and whether either fixture is a trigger; false when
    // a fixture belongs to no collider (the contact is none of the game's).
    struct Sides {
        b2Fixture* fa;
        b2Fixture* fb;
        Collider2D* a;
        Collider2D* b;
        bool trigger;
    };
    static bool SidesOf(b2Contact* contact, Sides& sides);
    bool Touches(const Key& key) const;
    void WithdrawExit(ObjectId a, ObjectId b, bool trigger);

    const std::array<uint32_t, 32>& mMatrix;
    PairTable mPairs;
    std::vector<Event> mEvents;
    std::vector<TouchingPair> mTriggerPairs;
    std::vector<Key> mEnded;         // pairs that stopped touching since the last take
    size_t mEndedTriggerPairs = 0;   // those of them that are trigger pairs and have not touched again
};

} // namespace bb
