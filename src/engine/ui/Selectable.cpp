/*
 * Reduces the interactable flag, the CanvasGroups above and the left-button press to one state,
 * and paints that state on a target graphic. Event and lifecycle handlers change the flags, then
 * call RefreshLook, which skips the work unless the state differs from the last one recorded or
 * the call is forced. Tints and sprite fallbacks start from the look captured from the graphic, so
 * the capture must come before the first paint.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/Engine.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/CanvasGroup.h"
#include "engine/render/Graphic.h"
#include "engine/render/Image.h"
#include "engine/render/Sprites.h"
#include "engine/ui/EventSystem.h"

#include <nlohmann/json.hpp>

namespace bb {

void Selectable::SetInteractable(bool interactable)
{
    mInteractable = interactable;
    // Without this, a control switched off and on again under a held pointer would come back as
    // pressed.
    if (!interactable)
        mPressed = false;
    RefreshLook();
}

bool Selectable::IsInteractable() const
{
    if (!mInteractable)
        return false;
    // The walk starts at the control's own node, so a CanvasGroup there counts too; disabled
    // groups are passed over.
    for (const GameObject* node = GetGameObject(); node; node = node->GetParent())
        for (CanvasGroup* group : node->GetComponents<CanvasGroup>())
            if (group->IsEnabled() && !group->interactable)
                return false;
    return true;
}

Selectable::State Selectable::GetState() const
{
    // Disabled outranks a press: mPressed can still be true while a CanvasGroup blocks the
    // control, and shows again if the group opens before the release.
    if (!IsInteractable())
        return State::Disabled;
    return mPressed ? State::Pressed : State::Normal;
}

void Selectable::SetTargetGraphic(Graphic* graphic)
{
    mTargetGraphic = graphic;
    // CaptureNormalLook returns early while this flag is set, which would leave the previous
    // graphic's colour as the base for the new one.
    mHasNormalLook = false;
    CaptureNormalLook();
    RefreshLook(true);
}

bool Selectable::HasAction(const std::string&) const { return false; }

void Selectable::BindFields(FieldBinder& b)
{
    b.Bind("interactable", mInteractable);
    std::string transitionName;
    b.Bind("transition", transitionName);
    // An empty name keeps the current transition; an unknown one is reported and keeps it too.
    if (transitionName == "None")
        transition = Transition::None;
    else if (transitionName == "ColorTint")
        transition = Transition::ColorTint;
    else if (transitionName == "SpriteSwap")
        transition = Transition::SpriteSwap;
    else if (!transitionName.empty())
        b.Error("field 'transition': '{}' is not None, ColorTint or SpriteSwap", transitionName);
    b.Bind("targetGraphic", mTargetGraphic);
    b.Bind("normalColor", normalColor);
    b.Bind("pressedColor", pressedColor);
    b.Bind("disabledColor", disabledColor);
    std::string pressed, disabled;
    b.Bind("pressedSprite", pressed);
    b.Bind("disabledSprite", disabled);
    if (!pressed.empty())
        pressedSprite = Sprites::Resolve(pressed);
    if (!disabled.empty())
        disabledSprite = Sprites::Resolve(disabled);
}

void Selectable::Awake()
{
    if (!mTargetGraphic)
        mTargetGraphic = GetComponent<Graphic>();
    CaptureNormalLook();
}

void Selectable::CaptureNormalLook()
{
    Graphic* g = mTargetGraphic.Get();
    // A second capture could take an already tinted colour as the normal one.
    if (!g || mHasNormalLook)
        return;
    mHasNormalLook = true;
    mBaseColor = g->GetColor();
    if (auto* image = dynamic_cast<Image*>(g))
        mNormalSprite = image->GetSprite();
}

void Selectable::OnEnable()
{
    EventSystem::Ensure();
    RefreshLook(true);
}

void Selectable::OnDisable()
{
    mPressed = false;
    RefreshLook();
}

// The state can change without an event (a CanvasGroup above switched), so it is compared once
// a frame; the look is only written when it changed. Unseen frames leave the look as it is (the
// first frame seen again brings it up to date).
void Selectable::LateUpdate()
{
    if (!Engine::Current().IsUnseen())
        RefreshLook();
}

void Selectable::OnPointerDown(PointerEventData& e)
{
    if (e.button != 0 || !IsInteractable())
        return;
    mPressed = true;
    RefreshLook();
}

void Selectable::OnPointerUp(PointerEventData& e)
{
    // Interactability is not checked here, so a release clears the press even if the control was
    // blocked meanwhile.
    if (e.button != 0)
        return;
    mPressed = false;
    RefreshLook();
}

void Selectable::RefreshLook(bool force)
{
    const State state = GetState();
    if (!force && mLookApplied && state == mShownState)
        return;
    mShownState = state;
    mLookApplied = true;
    Graphic* g = mTargetGraphic.Get();
    if (!g || !mHasNormalLook)
        return;
    switch (transition) {
    case Transition::None:
        break;
    case Transition::ColorTint: {
        const Color tint = state == State::Pressed ? pressedColor : state == State::Disabled ? disabledColor : normalColor;
        // Tinting the captured colour keeps presses from adding up: a channel at 1.0 goes to
        // 200/255, about 0.78, on each press, not 0.61 on the second.
        g->SetColor(mBaseColor * tint);
        break;
    }
    case Transition::SpriteSwap:
        if (auto* image = dynamic_cast<Image*>(g)) {
            const auto& sprite = state == State::Pressed ? pressedSprite : state == State::Disabled ? disabledSprite : mNormalSprite;
            image->SetSprite(sprite ? sprite : mNormalSprite);
        }
        break;
    }
}

} // namespace bb
