#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>

namespace bb {

uint32_t* Component::ClassSkipHooksOf(const Component& c)
{
    // Nodes of an unordered_map stay where they are: each class's word has a fixed address.
    static std::unordered_map<std::type_index, uint32_t> words;
    return &words[std::type_index(typeid(c))];
}

Component::~Component()
{
    // Routines still suspended die with their owner; none can be running here.
    if (Engine::Exists())
        for (auto& s : mRoutines)
            Engine::Current().Routines().Stop(s);
}

void Component::SetEnabled(bool enabled)
{
    if (mEnabled == enabled)
        return;
    mEnabled = enabled;
    if (!mGameObject || !mGameObject->ActiveInHierarchy() || !IsAlive())
        return;
    if (enabled)
        mGameObject->GetScene().ActivateComponent(this);
    else
        mGameObject->GetScene().DeactivateComponent(this);
}

bool Component::IsActiveAndEnabled() const
{
    return mEnabled && IsAlive() && mGameObject && mGameObject->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine)
{
    if (!IsAlive() || !mGameObject || !mGameObject->ActiveInHierarchy()) {
        Log::Warn("{}: routine not started because '{}' is inactive", GetClassName(),
                  mGameObject ? mGameObject->GetPath() : std::string("?"));
        return {};
    }
    std::erase_if(mRoutines, [](const std::shared_ptr<RoutineState>& s) { return s->ended || s->done; });
    auto state = Engine::Current().Routines().Start(std::move(routine), this);
    RoutineHandle handle{state};
    if (!state->done && !state->ended)
        mRoutines.push_back(std::move(state));
    return handle;
}

void Component::StopRoutine(const RoutineHandle& handle)
{
    if (auto s = handle.mState.lock())
        Engine::Current().Routines().Stop(s);
}

void Component::StopAllRoutines()
{
    // Move the list out first: stopping may run destructors that start new routines.
    auto routines = std::move(mRoutines);
    mRoutines.clear();
    for (auto& s : routines)
        Engine::Current().Routines().Stop(s);
}

} // namespace bb
