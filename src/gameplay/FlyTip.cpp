#include "gameplay/FlyTip.h"

#include "engine/FieldBinder.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Text.h"
#include "engine/TweenAnimation.h"

namespace bb {

void FlyTip::BindFields(FieldBinder& b)
{
    b.Bind("mTipTxt", mTipTxt);
    b.Bind("mTiptxtAnim", mTiptxtAnim);
}

FlyTip* FlyTip::Creat()
{
    GameObject* object = Templates::Instantiate(kTemplate);
    if (!object)
        return nullptr;
    FlyTip* tip = object->GetComponent<FlyTip>();
    if (!tip) {
        Log::Error("FlyTip: template '{}' has no FlyTip component", kTemplate);
        GameObject::Destroy(object);
    }
    return tip;
}

void FlyTip::Init(GameObject* parent, const std::string& text, Color txtColor)
{
    GameObject* node = GetGameObject();
    node->SetParent(parent, GameObject::KeepWorld::No);
    node->SetLocalScale({1, 1, 1});
    node->SetLocalPosition({0, 0, 0});
    node->SetAnchoredPosition({0, 0});
    if (mTipTxt) {
        mTipTxt->SetText(text);
        mTipTxt->SetColor(txtColor);
    }
    for (const Ref<TweenAnimation>& anim : mTiptxtAnim)
        if (anim)
            anim->PlayForward();
    StartRoutine(AutoDestroy());
}

Routine FlyTip::AutoDestroy()
{
    co_await WaitSeconds(kLifeSeconds);
    GameObject::Destroy(GetGameObject());
}

} // namespace bb
