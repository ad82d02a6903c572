/*
 * Lends out hit-effect objects and takes them back on a timer. PopHitEffect removes the front
 * entry of the idle list, or instantiates an effect when the list is empty, and starts a DoWaitFor
 * routine whose callback appends the object again. While lent out, an effect is held only by that
 * callback's handle, so InactiveAllObj does not reach it.
 */
#include "gameplay/WidgetPool.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"

namespace bb {

GameObject* WidgetPool::CreateEffect()
{
    GameObject* effect = Templates::Instantiate(kHitEffectTemplate, GetGameObject());
    if (effect == nullptr) {
        Log::Error("WidgetPool: hit effect template '{}' is missing", kHitEffectTemplate);
        return nullptr;
    }
    ++mCreated;
    return effect;
}

void WidgetPool::Init()
{
    for (int i = 0; i < kInitialEffects; ++i) {
        if (GameObject* effect = CreateEffect())
            hitEffects.emplace_back(effect);
    }
    InactiveAllObj();
}

void WidgetPool::InactiveAllObj()
{
    for (const Ref<GameObject>& effect : hitEffects)
        if (effect)
            effect->SetActive(false);
}

GameObject* WidgetPool::PopHitEffect()
{
    // Empty handles go first, so the front entry taken below still refers to an object.
    std::erase_if(hitEffects, [](const Ref<GameObject>& effect) { return effect.IsEmpty(); });
    GameObject* effect = nullptr;
    if (hitEffects.empty()) {
        effect = CreateEffect();
    } else {
        effect = hitEffects.front().Get();
        hitEffects.erase(hitEffects.begin());
    }
    if (effect == nullptr)
        return nullptr;
    if (!effect->ActiveSelf())
        effect->SetActive(true);
    // The callback runs seconds later, when pool or effect may be gone, so it captures handles and
    // checks both.
    const Ref<GameObject> handle(effect);
    const Ref<WidgetPool> pool(this);
    StartRoutine(DoWaitFor(kEffectSeconds, Callback<>([handle, pool] {
        WidgetPool* self = pool.Get();
        GameObject* node = handle.Get();
        if (self == nullptr || node == nullptr)
            return;
        self->hitEffects.push_back(handle);
        node->SetActive(false);
    })));
    return effect;
}

Routine WidgetPool::DoWaitFor(float time, Callback<> cb)
{
    co_await WaitSeconds{time};
    if (cb)
        cb();
}

} // namespace bb
