#include "engine/physics/ContactRecorder.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"

#include <algorithm>

namespace bb {

namespace {

uint64_t Pack(ObjectId id) { return (static_cast<uint64_t>(id.slot) << 32) | id.generation; }

Vector2 ToVector(const b2Vec2& v) { return {v.x, v.y}; }

// Velocity of `body` at world point `p`.
b2Vec2 PointVelocity(const b2Body* body, const b2Vec2& p)
{
    return body->GetLinearVelocityFromWorldPoint(p);
}

} // namespace

ContactRecorder::Key ContactRecorder::MakeKey(ObjectId a, ObjectId b, bool trigger)
{
    const uint64_t pa = Pack(a);
    const uint64_t pb = Pack(b);
    return {std::min(pa, pb), std::max(pa, pb), trigger};
}

Collider2D* ContactRecorder::ColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

namespace {
// A layer outside 0..31 has no row in the matrix: it collides with everything.
constexpr uint16_t kNoLayerRow = 0xFFFF;
} // namespace

b2Filter ContactRecorder::FilterFor(int layer)
{
    b2Filter filter;
    filter.categoryBits = layer >= 0 && layer <= 31 ? static_cast<uint16_t>(layer) : kNoLayerRow;
    return filter;
}

void ContactRecorder::SetLayerOf(b2Fixture& fixture, int layer)
{
    const b2Filter filter = FilterFor(layer);
    if (fixture.GetFilterData().categoryBits != filter.categoryBits)
        fixture.SetFilterData(filter); // refilters: contacts between layers that no longer meet end
    else
        fixture.Refilter();
}

bool ContactRecorder::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    if (fixtureA->GetUserData().pointer == 0 || fixtureB->GetUserData().pointer == 0)
        return false;
    const uint16_t la = fixtureA->GetFilterData().categoryBits;
    const uint16_t lb = fixtureB->GetFilterData().categoryBits;
    if (la == kNoLayerRow || lb == kNoLayerRow)
        return true;
    return (mMatrix[la] >> lb) & 1u;
}

bool ContactRecorder::SidesOf(b2Contact* contact, Sides& sides)
{
    sides.fa = contact->GetFixtureA();
    sides.fb = contact->GetFixtureB();
    sides.a = ColliderOf(sides.fa);
    sides.b = ColliderOf(sides.fb);
    sides.trigger = sides.fa->IsSensor() || sides.fb->IsSensor();
    return sides.a && sides.b;
}

void ContactRecorder::BeginContact(b2Contact* contact)
{
    Sides sides;
    if (!SidesOf(contact, sides))
        return;
    auto [fa, fb, a, b, trigger] = sides;
    PairState& state = mPairs.FindOrInsert(MakeKey(a->Id(), b->Id(), trigger));
    if (state.fixtures++ > 0)
        return; // another fixture pair of the same colliders already touches
    if (state.exitPending) {
        state.exitPending = false;
        WithdrawExit(a->Id(), b->Id(), trigger);
        if (trigger)
            --mEndedTriggerPairs;
        return;
    }
    Event e{trigger ? Kind::TriggerEnter : Kind::CollisionEnter, Ref<Collider2D>(a), Ref<Collider2D>(b)};
    if (!trigger) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        const int n = std::clamp(contact->GetManifold()->pointCount, 0, 2);
        e.pointCount = n;
        e.normal = ToVector(wm.normal);
        b2Vec2 at(0.0f, 0.0f);
        for (int i = 0; i < n; ++i) {
            e.points[static_cast<size_t>(i)] = ToVector(wm.points[i]);
            at += wm.points[i];
        }
        if (n > 0)
            at *= 1.0f / static_cast<float>(n);
        else
            at = 0.5f * (fa->GetBody()->GetWorldCenter() + fb->GetBody()->GetWorldCenter());
        e.relativeVelocity = ToVector(PointVelocity(fb->GetBody(), at) - PointVelocity(fa->GetBody(), at));
    } else {
        mTriggerPairs.push_back({e.a, e.b});
    }
    mEvents.push_back(e);
}

void ContactRecorder::EndContact(b2Contact* contact)
{
    Sides sides;
    if (!SidesOf(contact, sides))
        return;
    Collider2D* a = sides.a;
    Collider2D* b = sides.b;
    const bool trigger = sides.trigger;
    const Key key = MakeKey(a->Id(), b->Id(), trigger);
    PairState* state = mPairs.Find(key);
    if (!state || state->fixtures == 0)
        return;
    if (--state->fixtures > 0)
        return;
    // The pair stays known until the take, in case its fixtures touch again before then.
    state->exitPending = true;
    mEnded.push_back(key);
    if (trigger)
        ++mEndedTriggerPairs;
    mEvents.push_back({trigger ? Kind::TriggerExit : Kind::CollisionExit, Ref<Collider2D>(a), Ref<Collider2D>(b)});
}

void ContactRecorder::WithdrawExit(ObjectId a, ObjectId b, bool trigger)
{
    const Kind kind = trigger ? Kind::TriggerExit : Kind::CollisionExit;
    // The exit is this record's most recent one for the pair: search from the end.
    for (auto e = mEvents.rbegin(); e != mEvents.rend(); ++e) {
        const ObjectId ea = e->a.Id();
        const ObjectId eb = e->b.Id();
        if (e->kind == kind && ((ea == a && eb == b) || (ea == b && eb == a))) {
            mEvents.erase(std::next(e).base());
            return;
        }
    }
}

void ContactRecorder::TakeEvents(std::vector<Event>& out)
{
    out.clear();
    out.swap(mEvents);
    // Forget the pairs that ended for good; an ended pair listed twice (it ended, touched again
    // and ended again) is found once.
    for (const Key& key : mEnded) {
        const PairState* state = mPairs.Find(key);
        if (!state || state->fixtures > 0)
            continue;
        mPairs.Erase(key);
        if (!key.trigger)
            continue;
        auto pair = std::find_if(mTriggerPairs.begin(), mTriggerPairs.end(),
                                 [&](const TouchingPair& p) { return MakeKey(p.a.Id(), p.b.Id(), true) == key; });
        if (pair != mTriggerPairs.end())
            mTriggerPairs.erase(pair);
    }
    mEnded.clear();
    mEndedTriggerPairs = 0;
}

bool ContactRecorder::Touches(const Key& key) const
{
    const PairState* state = mPairs.Find(key);
    return state && state->fixtures > 0;
}

size_t ContactRecorder::PairTable::Hash(const Key& k)
{
    // The two packed ids mixed to the last bit (the table takes the low bits).
    uint64_t h = k.lo * 0x9E3779B97F4A7C15ull ^ (k.hi + 0x632BE59BD9B4E019ull + (k.lo << 6) + (k.lo >> 2));
    h ^= k.trigger ? 0x5bd1e995u : 0u;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

size_t ContactRecorder::PairTable::IndexOf(const Key& key) const
{
    const size_t mask = mSlots.size() - 1;
    size_t i = Hash(key) & mask;
    while (mSlots[i].used && !(mSlots[i].key == key))
        i = (i + 1) & mask;
    return i;
}

ContactRecorder::PairState* ContactRecorder::PairTable::Find(const Key& key)
{
    if (mSize == 0)
        return nullptr;
    Slot& slot = mSlots[IndexOf(key)];
    return slot.used ? &slot.state : nullptr;
}

const ContactRecorder::PairState* ContactRecorder::PairTable::Find(const Key& key) const
{
    if (mSize == 0)
        return nullptr;
    const Slot& slot = mSlots[IndexOf(key)];
    return slot.used ? &slot.state : nullptr;
}

ContactRecorder::PairState& ContactRecorder::PairTable::FindOrInsert(const Key& key)
{
    if ((mSize + 1) * 2 > mSlots.size())
        Grow();
    Slot& slot = mSlots[IndexOf(key)];
    if (!slot.used) {
        slot = Slot{key, PairState{}, true};
        ++mSize;
    }
    return slot.state;
}

void ContactRecorder::PairTable::Erase(const Key& key)
{
    if (mSize == 0)
        return;
    const size_t mask = mSlots.size() - 1;
    size_t hole = IndexOf(key);
    if (!mSlots[hole].used)
        return;
    // Entries after the hole that could not sit in their own slot move back into it, so that
    // every probe still finds its key before the first empty slot.
    for (size_t next = (hole + 1) & mask; mSlots[next].used; next = (next + 1) & mask) {
        const size_t home = Hash(mSlots[next].key) & mask;
        // `next` may move to `hole` unless its home lies cyclically in (hole, next].
        const bool homeBetween = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (homeBetween)
            continue;
        mSlots[hole] = mSlots[next];
        hole = next;
    }
    mSlots[hole].used = false;
    --mSize;
}

void ContactRecorder::PairTable::Grow()
{
    std::vector<Slot> old;
    old.swap(mSlots);
    mSlots.assign(old.empty() ? 256 : old.size() * 2, Slot{});
    for (const Slot& slot : old)
        if (slot.used)
            mSlots[IndexOf(slot.key)] = slot;
}

bool ContactRecorder::IsTouching(ObjectId a, ObjectId b) const
{
    return Touches(MakeKey(a, b, false)) || Touches(MakeKey(a, b, true));
}

} // namespace bb
