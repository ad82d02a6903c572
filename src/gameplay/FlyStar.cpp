/*
 * Makes a star object from its template, starts its animations and particles under a given parent,
 * and removes it after a fixed time. Creat comes first and may return null; Init then places the
 * star and starts the AutoDestroy routine.
 */
#include "gameplay/FlyStar.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/TweenAnimation.h"

namespace bb {

void FlyStar::BindFields(FieldBinder& b)
{
    b.Bind("mTiptxtAnim", mTiptxtAnim);
    b.Bind("mStarParticle", mStarParticle);
}

FlyStar* FlyStar::Creat()
{
    GameObject* object = Templates::Instantiate(kTemplate);
    if (!object)
        return nullptr;
    FlyStar* star = object->GetComponent<FlyStar>();
    if (!star) {
        Log::Error("FlyStar: template '{}' has no FlyStar component", kTemplate);
        // Keeps an instance without the component from staying in the scene; the caller still gets
        // null.
        GameObject::Destroy(object);
    }
    return star;
}

void FlyStar::Init(GameObject* parent)
{
    GameObject* node = GetGameObject();
    node->SetParent(parent, GameObject::KeepWorld::No);
    // Scale and position are relative to the parent, so they are set after SetParent.
    node->SetLocalScale({1, 1, 1});
    node->SetLocalPosition({0, 0, 0});
    node->SetAnchoredPosition({0, 0});
    for (const Ref<TweenAnimation>& anim : mTiptxtAnim)
        if (anim)
            anim->PlayForward();
    if (mStarParticle)
        mStarParticle->Play();
    StartRoutine(AutoDestroy());
}

Routine FlyStar::AutoDestroy()
{
    co_await WaitSeconds(kLifeSeconds);
    GameObject::Destroy(GetGameObject());
}

} // namespace bb
