#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace bb {

// Names one target of a Callback or one MessageBus listener so that it can be removed again.
// A target bound to an object and a member function is named by the pair (as a multicast
// delegate is), so a second binding of the same pair removes it; any other target is named by
// the token handed out when it was added.
struct CallbackId {
    const void* owner = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> method{};
    uint64_t token = 0;

    bool operator==(const CallbackId&) const = default;

    static CallbackId NewToken();

    template<typename Class, typename Method>
    static CallbackId ForMethod(const Class* owner, Method method)
    {
        static_assert(std::is_member_function_pointer_v<Method>);
        static_assert(sizeof(Method) <= sizeof(CallbackId::method), "unusual member function pointer size");
        CallbackId id;
        id.owner = owner;
        std::memcpy(id.method.data(), &method, sizeof(Method));
        return id;
    }
};

} // namespace bb
