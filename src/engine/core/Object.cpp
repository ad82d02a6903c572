/*
 * Hands each Object a slot and generation when it is constructed and takes them back when it is
 * revoked or destroyed, bumping the generation so that older ids stop matching; freed slots are
 * reused, last freed first.
 */
#include "engine/core/Object.h"

namespace bb {

std::vector<ObjectTable::Slot>& ObjectTable::Slots()
{
    static std::vector<Slot> slots(1); // slot 0 stays unused so a zeroed id never resolves
    sTable = &slots;
    return slots;
}

std::vector<uint32_t>& ObjectTable::FreeSlots()
{
    static std::vector<uint32_t> free;
    return free;
}

ObjectId ObjectTable::Acquire(Object* object)
{
    auto& slots = Slots();
    auto& free = FreeSlots();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = object;
    return {index, slots[index].generation};
}

void ObjectTable::Release(ObjectId id)
{
    auto& slots = Slots();
    // An id {3, 2} frees slot 3 and moves it to generation 3, so releasing that id again fails
    // this test and the slot cannot enter the free list twice.
    if (id.slot == 0 || id.slot >= slots.size() || slots[id.slot].generation != id.generation)
        return;
    Slot& s = slots[id.slot];
    s.object = nullptr;
    ++sRevoked;
    // Wrapping past the largest value skips 0, which marks an empty id.
    if (++s.generation == 0)
        s.generation = 1;
    FreeSlots().push_back(id.slot);
}

size_t ObjectTable::LiveCount() { return Slots().size() - 1 - FreeSlots().size(); }

Object::Object() : mId(ObjectTable::Acquire(this)) {}

Object::~Object() { Revoke(); }

void Object::Revoke()
{
    if (!mAlive)
        return;
    mAlive = false;
    ObjectTable::Release(mId);
}

} // namespace bb
