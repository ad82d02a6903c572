/*
 * Shows a short text under a parent and destroys it when its time is up. Creat makes the object,
 * then Init picks a free row, attaches and fills the text, and hands over to Play. The start time
 * and row offset kept by each text are what later texts read to avoid it.
 */
#include "gameplay/FlyTip.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "engine/render/Text.h"
#include "engine/tween/TweenAnimation.h"

#include <algorithm>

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
    // The row: below the lowest of the texts that started under this parent a moment ago.
    float row = 0;
    // Tells "no recent text" from "the lowest recent text is at row 0", as `row` is 0 in both
    // cases.
    bool stacked = false;
    if (parent)
        for (GameObject* sibling : parent->GetChildren()) {
            const FlyTip* other = sibling != node && sibling->IsAlive() ? sibling->GetComponent<FlyTip>() : nullptr;
            if (!other || other->GetAge() >= kStackSeconds)
                continue;
            // Lower rows are more negative, hence the minimum: with recent texts at 0 and -44,
            // `row` ends at -44 and the new text starts at -88.
            row = stacked ? std::min(row, other->mRowOffset) : other->mRowOffset;
            stacked = true;
        }
    mRowOffset = stacked ? row - kRowHeight : 0.0f;
    node->SetParent(parent, GameObject::KeepWorld::No);
    node->SetLocalScale({1, 1, 1});
    node->SetLocalPosition({0, 0, 0});
    node->SetAnchoredPosition({0, mRowOffset});
    if (mTipTxt) {
        mTipTxt->SetText(text);
        mTipTxt->SetColor(txtColor);
    }
    Play();
}

void FlyTip::Restart(const std::string& text, Color txtColor)
{
    if (mTipTxt) {
        mTipTxt->SetText(text);
        mTipTxt->SetColor(txtColor);
    }
    // Stops the AutoDestroy of the previous start, which would otherwise remove the text before
    // its renewed time is over.
    StopAllRoutines();
    for (const Ref<TweenAnimation>& anim : mTiptxtAnim)
        if (anim)
            anim->Restart();
    // A restarted text counts as recent again, so new texts under the same parent start below it.
    mStartedAt = Time::Now();
    StartRoutine(AutoDestroy());
}

void FlyTip::Play()
{
    mStartedAt = Time::Now();
    for (const Ref<TweenAnimation>& anim : mTiptxtAnim)
        if (anim)
            anim->PlayForward();
    StartRoutine(AutoDestroy());
}

double FlyTip::GetAge() const { return Time::Now() - mStartedAt; }

Routine FlyTip::AutoDestroy()
{
    co_await WaitSeconds(kLifeSeconds);
    GameObject::Destroy(GetGameObject());
}

} // namespace bb
