#pragma once

#include "common/Callback.h"
#include "common/Singleton.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <vector>

namespace bb {

// The pool of hit effects shown where a ball bounces off the board. The single instance, made on
// first use on a persistent object; the effects are its children and are never destroyed. Init
// makes ten idle effects; each PopHitEffect hands one out for 4 seconds (making a new one when
// all are busy), after which it is deactivated and joins the idle list again.
class WidgetPool : public Component, public Singleton<WidgetPool> {
    BB_COMPONENT(WidgetPool)
public:
    static constexpr const char* kHitEffectTemplate = "Prefabs/ef_hit_HitJump";
    static constexpr int kInitialEffects = 10;
    static constexpr float kEffectSeconds = 4.0f;

    // Idle effects, oldest first.
    std::vector<Ref<GameObject>> hitEffects;

    void Init();
    // An active effect, back in the pool 4 seconds from now; null only if the template is missing.
    GameObject* PopHitEffect();
    void InactiveAllObj();
    Routine DoWaitFor(float time, Callback<> cb);

    // Effects made so far (idle or in use).
    int GetCreatedCount() const { return mCreated; }

private:
    GameObject* CreateEffect();

    int mCreated = 0;
};

} // namespace bb
