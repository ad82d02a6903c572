#pragma once

#include "common/SingletonRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace bb {

// The single instance of a manager component T (Speaker, AdSdk, SelfAd, BallsPool, ...):
//   - the first request takes a T already present in the scene (inactive objects included), or
//     else creates a new root object named "(singleton) " + T's class name, attaches a T and
//     keeps the object across scene loads;
//   - every later request returns that same T;
//   - once that T has been destroyed (at shutdown, or with the scene it was taken from), and
//     after SingletonRegistry::Shutdown, requests return nullptr instead of making another;
//   - without an engine there is no scene to put it in: nullptr and a warning.
// Creation runs under a (re-entrant) lock per class; use from the main thread. T's Awake may itself ask
// for the instance: it is already attached, so the scene search finds it.
//
//     class Speaker : public Component, public Singleton<Speaker> { BB_COMPONENT(Speaker) ... };
//     if (Speaker* speaker = Speaker::Instance()) speaker->PlayShowGift();
template<typename T>
class Singleton {
public:
    static T* Instance()
    {
        static_assert(std::is_base_of_v<Component, T>, "Singleton<T> is for components");
        if (SingletonRegistry::IsShutDown())
            return nullptr;
        State& state = GetState();
        if (state.taken)
            return state.instance.Get(); // nullptr once destroyed: never a second one
        std::lock_guard lock(state.creation);
        if (state.taken)
            return state.instance.Get();
        if (!Engine::Exists()) {
            Log::Warn("Singleton {} requested before the engine exists", ClassName());
            return nullptr;
        }
        Scene& scene = Engine::Current().GetScene();
        T* instance = scene.template FindComponent<T>(GameObject::Inactive::Include);
        if (instance == nullptr) {
            GameObject* object = GameObject::Create("(singleton) " + ClassName());
            scene.DontDestroyOnLoad(object);
            instance = object->AddComponent<T>();
        }
        if (!state.taken) {
            state.instance = Ref<T>(instance);
            state.taken = true;
            SingletonRegistry::Register([] { ForgetForTests(); });
        }
        return state.instance.Get();
    }

    // The instance if there is one, without creating it.
    static T* Existing()
    {
        const State& state = GetState();
        return state.taken ? state.instance.Get() : nullptr;
    }

    static std::string ClassName()
    {
        if constexpr (requires { T::kClassName; })
            return T::kClassName;
        else
            return typeid(T).name();
    }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    struct State {
        Ref<T> instance;
        bool taken = false;
        std::recursive_mutex creation;
    };
    static State& GetState()
    {
        static State state;
        return state;
    }
    // SingletonRegistry::ResetForTests: the next request starts over (the object itself
    // belongs to its scene, which the test tears down).
    static void ForgetForTests()
    {
        State& state = GetState();
        state.instance.Reset();
        state.taken = false;
    }
};

} // namespace bb
