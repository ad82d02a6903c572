#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace bb {

// What a bound control action receives: nothing, or its control's value.
using ActionArg = std::variant<std::monostate, bool, int, float, std::string>;

// Component classes and control actions by name, for templates. Each layer registers its classes
// in one function (RegisterEngineComponents, the game's RegisterGameComponents, ...), called by
// the launcher and the test harness; static registration objects are avoided because the linker
// drops unreferenced ones from static libraries.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using Action = std::function<void(Component&, const ActionArg&)>;

    static ComponentRegistry& Get();

    template<typename T>
    void Register()
    {
        mFactories[T::kClassName] = [] { return std::make_unique<T>(); };
    }
    // "Class.Operation" -> a member function of no argument or of one bool/int/float/string.
    template<typename T>
    void RegisterAction(std::string_view operation, void (T::*method)())
    {
        mActions[Key(T::kClassName, operation)] = [method](Component& c, const ActionArg&) {
            (static_cast<T&>(c).*method)();
        };
    }
    template<typename T, typename A>
    void RegisterAction(std::string_view operation, void (T::*method)(A))
    {
        using Arg = std::decay_t<A>;
        mActions[Key(T::kClassName, operation)] = [method](Component& c, const ActionArg& arg) {
            if (const Arg* v = std::get_if<Arg>(&arg))
                (static_cast<T&>(c).*method)(*v);
            else
                (static_cast<T&>(c).*method)(Arg{});
        };
    }

    std::unique_ptr<Component> Create(std::string_view className) const;
    bool HasComponent(std::string_view className) const;
    const Action* FindAction(std::string_view qualifiedName) const;

private:
    static std::string Key(std::string_view cls, std::string_view op) { return std::string(cls) + "." + std::string(op); }
    std::unordered_map<std::string, Factory> mFactories;
    std::unordered_map<std::string, Action> mActions;
};

// Registers the engine's own components (camera, renderers, UI widgets, physics, ...).
void RegisterEngineComponents();

} // namespace bb
