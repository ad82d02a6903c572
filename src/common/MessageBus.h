#pragma once

#include "common/CallbackId.h"
#include "engine/core/Ref.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace bb {

// The process-wide broadcaster of named messages ("UPDATE_COINS", "GAME_CONTINUE", ...). A
// listener is a name and a handler taking no argument or one argument; every handler of one
// name takes the same argument type (a listener of another type is refused with an error line,
// a broadcast of another type reaches no handler and is logged). Broadcasting calls the
// handlers at once, synchronously, in registration order; a handler added twice runs twice; a
// name without handlers is dropped. A handler removed while a broadcast is running is not called
// by it any more; one added during a broadcast first runs on the next one. The table outlives
// scene changes. Main thread only.
//
//     MessageBus::AddListener("UPDATE_COINS", this, &UIGame::UpdateCoins);
//     MessageBus::RemoveListener("UPDATE_COINS", this, &UIGame::UpdateCoins);
//     MessageBus::Broadcast("UPDATE_COINS");
//     MessageBus::Broadcast<SelfAdIconData*>("AD_ICON_DOWNLOAD_COMPLETED", icon);
class MessageBus {
public:
    // Handlers without an argument.
    template<typename Class, typename M>
        requires std::is_invocable_v<M, Class*>
    static CallbackId AddListener(std::string_view name, Class* object, M method)
    {
        return Add(name, CallbackId::ForMethod(object, method), NoArgument(),
                   [object, method](const void*) { (object->*method)(); });
    }
    // A listener on a component that is skipped once the component is destroyed.
    template<typename Class, typename M>
        requires std::is_invocable_v<M, Class*>
    static CallbackId AddListener(std::string_view name, Ref<Class> object, M method)
    {
        return Add(name, CallbackId::ForMethod(object.Get(), method), NoArgument(), [object, method](const void*) {
            if (Class* live = object.Get())
                (live->*method)();
        });
    }
    // Handlers of one argument of type Arg (taken by value or const reference).
    template<typename Arg, typename Class, typename M>
        requires std::is_invocable_v<M, Class*, const Arg&>
    static CallbackId AddListener(std::string_view name, Class* object, M method)
    {
        return Add(name, CallbackId::ForMethod(object, method), std::type_index(typeid(Arg)),
                   [object, method](const void* arg) { (object->*method)(*static_cast<const Arg*>(arg)); });
    }
    // Any callable; remove it with the returned id.
    template<typename F>
        requires std::is_invocable_v<F&>
    static CallbackId AddListener(std::string_view name, F function)
    {
        return Add(name, CallbackId::NewToken(), NoArgument(), [function](const void*) mutable { function(); });
    }
    template<typename Arg, typename F>
        requires std::is_invocable_v<F&, const Arg&>
    static CallbackId AddListener(std::string_view name, F function)
    {
        return Add(name, CallbackId::NewToken(), std::type_index(typeid(Arg)),
                   [function](const void* arg) mutable { function(*static_cast<const Arg*>(arg)); });
    }

    // Removes one registration (the last one) of this object and method; nothing when absent.
    template<typename Class, typename M>
        requires std::is_member_function_pointer_v<M>
    static bool RemoveListener(std::string_view name, const Class* object, M method)
    {
        return Remove(name, CallbackId::ForMethod(object, method));
    }
    static bool RemoveListener(std::string_view name, const CallbackId& id) { return Remove(name, id); }
    // Removes every listener bound to `owner`, under every name.
    static void RemoveAllOf(const void* owner);

    static void Broadcast(std::string_view name) { Dispatch(name, NoArgument(), nullptr); }
    template<typename Arg>
    static void Broadcast(std::string_view name, const std::type_identity_t<Arg>& arg)
    {
        Dispatch(name, std::type_index(typeid(Arg)), &arg);
    }

    static size_t ListenerCount(std::string_view name);
    // Forgets every listener (tests).
    static void Clear();

private:
    using Handler = std::function<void(const void*)>;
    struct NoArgumentTag {};
    static std::type_index NoArgument() { return std::type_index(typeid(NoArgumentTag)); }

    static CallbackId Add(std::string_view name, CallbackId id, std::type_index argument, Handler handler);
    static bool Remove(std::string_view name, const CallbackId& id);
    static void Dispatch(std::string_view name, std::type_index argument, const void* arg);
};

} // namespace bb
