/*
 * Maps class names to factories and qualified action names to callables, filled through the
 * templates in the header. Unknown names give null, not an error.
 */
#include "engine/core/ComponentRegistry.h"

namespace bb {

ComponentRegistry& ComponentRegistry::Get()
{
    static ComponentRegistry registry;
    return registry;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view className) const
{
    auto it = mFactories.find(std::string(className));
    if (it == mFactories.end())
        return nullptr;
    return it->second();
}

bool ComponentRegistry::HasComponent(std::string_view className) const
{
    return mFactories.count(std::string(className)) != 0;
}

const ComponentRegistry::Action* ComponentRegistry::FindAction(std::string_view qualifiedName) const
{
    auto it = mActions.find(std::string(qualifiedName));
    // The pointer stays good while further actions are registered, since unordered_map does not
    // move its elements.
    return it == mActions.end() ? nullptr : &it->second;
}

} // namespace bb
