#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bb {

// Identity of a live engine object: a slot in the object table and the generation the slot had
// when the object took it. A stale id (its object destroyed) resolves to nothing.
struct ObjectId {
    uint32_t slot = 0;
    uint32_t generation = 0; // 0 never names an object
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr explicit operator bool() const { return generation != 0; }
};

// Base of everything that `Ref<T>` can point at: game objects and components. Each object takes a
// slot in the process-wide object table when it is built; `Destroy` revokes the slot at once, so
// every handle reads as empty from then on, while the memory itself is freed at the end of the
// frame by its owner. Objects are not copyable.
class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return mId; }
    // False once Destroy has been called on this object (or on its owner).
    bool IsAlive() const { return mAlive; }

protected:
    Object();
    // Revokes the object's id. Called by the engine when the object is destroyed.
    void Revoke();

private:
    ObjectId mId;
    bool mAlive = true;
};

// The object table. Resolving an id is one bounds check and one compare.
class ObjectTable {
public:
    static Object* Resolve(ObjectId id)
    {
        // Every handle check in the game lands here: the table is reached through a plain
        // pointer, set when the first object takes a slot (no object, no valid id).
        const std::vector<Slot>* slots = sTable;
        if (!slots || id.slot >= slots->size())
            return nullptr;
        const Slot& s = (*slots)[id.slot];
        return s.generation == id.generation ? s.object : nullptr;
    }
    static size_t LiveCount();
    // How many objects have been revoked so far: a list of handles that has been cleared of
    // empty ones stays clear while this does not move (and nothing is added to it).
    static uint64_t RevokedCount() { return sRevoked; }

private:
    friend class Object;
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static std::vector<Slot>& Slots();
    static inline const std::vector<Slot>* sTable = nullptr;
    static inline uint64_t sRevoked = 0;
    static std::vector<uint32_t>& FreeSlots();
    static ObjectId Acquire(Object* object);
    static void Release(ObjectId id);
};

} // namespace bb
