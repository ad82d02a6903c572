#pragma once

#include "engine/core/Object.h"

#include <type_traits>

namespace bb {

// A weak handle to an engine object (a game object or a component). It reads as empty once the
// object is destroyed — at the Destroy call, not only when memory is freed — so game code tests
// it after every wait. Copying is free; it never keeps an object alive.
template<typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object)
    {
        if (object)
            mId = object->Id();
    }
    template<typename U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) : mId(other.Id())
    {
    }

    T* Get() const { return static_cast<T*>(ObjectTable::Resolve(mId)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return ObjectTable::Resolve(mId) != nullptr; }
    bool IsEmpty() const { return !static_cast<bool>(*this); }

    ObjectId Id() const { return mId; }
    void Reset() { mId = {}; }

    // Two handles are equal when they name the same object (two empty handles are equal).
    template<typename U>
    bool operator==(const Ref<U>& other) const
    {
        return Get() == nullptr ? other.Get() == nullptr : mId == other.Id();
    }
    bool operator==(std::nullptr_t) const { return IsEmpty(); }

    // Downcast: empty when the object is not a U.
    template<typename U>
    Ref<U> As() const
    {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

private:
    ObjectId mId;
};

} // namespace bb
