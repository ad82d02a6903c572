#include "common/SingletonRegistry.h"

#include <utility>
#include <vector>

namespace bb {

namespace {

struct RegistryState {
    std::vector<std::function<void()>> destroyers;
    bool shutDown = false;
};

RegistryState& State()
{
    static RegistryState state;
    return state;
}

} // namespace

void SingletonRegistry::Register(std::function<void()> destroy) { State().destroyers.push_back(std::move(destroy)); }

bool SingletonRegistry::IsShutDown() { return State().shutDown; }

void SingletonRegistry::DestroyAll()
{
    // A destructor may itself ask for (or, before shutdown, create) an instance, so take one
    // entry at a time instead of iterating over the live vector.
    auto& destroyers = State().destroyers;
    while (!destroyers.empty()) {
        std::function<void()> destroy = std::move(destroyers.back());
        destroyers.pop_back();
        destroy();
    }
}

void SingletonRegistry::Shutdown()
{
    State().shutDown = true;
    DestroyAll();
}

void SingletonRegistry::ResetForTests()
{
    State().shutDown = true;
    DestroyAll();
    State().shutDown = false;
}

} // namespace bb
