#pragma once

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace bb {

class GameObject;
class Collider2D;
class FieldBinder;
struct Collision2D;

// Declares a component class's registered name (used by templates, control actions and logs).
#define BB_COMPONENT(ClassName)                                            \
public:                                                                    \
    static constexpr const char* kClassName = #ClassName;                  \
    const char* GetClassName() const override { return kClassName; }       \
                                                                           \
private:

// Behaviour attached to a game object. The engine calls the hooks below; a component pays only
// for the per-frame and physics hooks it overrides (the base versions unsubscribe themselves on
// their first call). Hook order for an object that becomes active: Awake (once, even when
// disabled), OnEnable, then Start once before its first FixedUpdate/Update. OnDisable runs when
// the component or its object stops being active and enabled; OnDestroy at the end of the frame
// in which it was destroyed, if Awake ran.
class Component : public Object {
public:
    ~Component() override;

    virtual const char* GetClassName() const { return "Component"; }

    GameObject* GetGameObject() const { return mGameObject; }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Routines belong to the component that starts them and end when its object is deactivated
    // or destroyed. Starting on an inactive object logs a warning and does nothing.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    template<typename T>
    T* GetComponent() const;

    // Reads this component's fields from a template (values, node and component paths,
    // control actions). Called before Awake.
    virtual void BindFields(FieldBinder&) {}

    // Hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() { SkipHook(kHookFixedUpdate); }
    virtual void Update() { SkipHook(kHookUpdate); }
    virtual void LateUpdate() { SkipHook(kHookLateUpdate); }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D*) { SkipHook(kHookTriggerEnter); }
    virtual void OnTriggerStay2D(Collider2D*) { SkipHook(kHookTriggerStay); }
    virtual void OnTriggerExit2D(Collider2D*) { SkipHook(kHookTriggerExit); }
    virtual void OnCollisionEnter2D(const Collision2D&) { SkipHook(kHookCollisionEnter); }
    virtual void OnCollisionExit2D(const Collision2D&) { SkipHook(kHookCollisionExit); }
    // The application went to the background (true) or came back (false).
    virtual void OnApplicationPause(bool /*paused*/) {}
    // The application is about to end (its window was closed, it was told to stop, or its run
    // is over): the last moment to keep what must not be lost. Once per run, after the last frame.
    virtual void OnApplicationQuit() {}

    enum HookBits : uint32_t {
        kHookFixedUpdate = 1u << 0,
        kHookUpdate = 1u << 1,
        kHookLateUpdate = 1u << 2,
        kHookTriggerEnter = 1u << 3,
        kHookTriggerStay = 1u << 4,
        kHookTriggerExit = 1u << 5,
        kHookCollisionEnter = 1u << 6,
        kHookCollisionExit = 1u << 7,
    };
    bool WantsHook(HookBits hook) const
    {
        return ((mSkipHooks | (mClassSkipHooks ? *mClassSkipHooks : 0u)) & hook) == 0;
    }

    // State that the scene fingerprint should cover beyond the transform (a body's velocity).
    virtual std::optional<std::array<float, 4>> HashState() const { return std::nullopt; }

    // Engine-internal: called the moment Destroy is requested, so that bodies leave the physics
    // world at once; memory and OnDestroy follow at the end of the frame.
    virtual void OnDestroyRequested() {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Scene;

    GameObject* mGameObject = nullptr;
    bool mEnabled = true;
    bool mAwoken = false;
    bool mStarted = false;
    bool mEnabledNotified = false; // OnEnable ran and OnDisable has not
    bool mPendingStart = false;
    // A base hook that runs marks its hook as not overridden, for this component and for every
    // component of the same class (overriding is a property of the class; the base hooks do
    // nothing else, so never calling them again is the same as calling them).
    void SkipHook(HookBits hook)
    {
        mSkipHooks |= hook;
        if (mClassSkipHooks)
            *mClassSkipHooks |= hook;
    }
    // The hooks the dynamic class of `c` is known not to override (one word per class).
    static uint32_t* ClassSkipHooksOf(const Component& c);

    uint32_t mSkipHooks = 0;
    uint32_t* mClassSkipHooks = nullptr; // its class's word, from registration in a scene
    uint64_t mSerial = 0;
    std::vector<std::shared_ptr<RoutineState>> mRoutines;
};

} // namespace bb
