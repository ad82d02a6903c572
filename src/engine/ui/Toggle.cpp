/*
 * Clicks and both setters go through Set, which stores the value, shows the matching mark, has the
 * group switch its other toggles off and runs the listeners last. Group membership follows the
 * enabled state: OnEnable joins, OnDisable leaves, and SetGroup moves an active toggle at once.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ToggleGroup.h"

namespace bb {

void Toggle::SetIsOn(bool on) { Set(on, Notify::Yes); }

void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, Notify::No); }

void Toggle::Set(bool on, Notify notify)
{
    if (mIsOn == on) {
        ShowGraphics(); // the marks may have been assigned since
        return;
    }
    // Stored before the group and the listeners are called, so a nested call with the same value
    // ends at the check above.
    mIsOn = on;
    ShowGraphics();
    // The group uses SetIsOn on the others, so their listeners run before this toggle's own, even
    // when this change is silent.
    if (on)
        if (ToggleGroup* group = mGroup.Get(); group && IsActiveAndEnabled())
            group->NotifyToggleOn(this);
    if (notify == Notify::Yes)
        onValueChanged.Invoke(on);
}

ToggleGroup* Toggle::GetGroup() const { return mGroup.Get(); }

void Toggle::SetGroup(ToggleGroup* group)
{
    if (ToggleGroup* old = mGroup.Get())
        old->Remove(this);
    mGroup = group;
    // An inactive toggle only keeps the reference; OnEnable joins the group later.
    if (group && IsActiveAndEnabled()) {
        group->Add(this);
        if (mIsOn)
            group->NotifyToggleOn(this);
    }
}

void Toggle::OnPointerClick(PointerEventData& e)
{
    if (e.button != 0 || !IsActiveAndEnabled() || !IsInteractable())
        return;
    ToggleGroup* group = mGroup.Get();
    if (mIsOn && group && !group->allowSwitchOff)
        return;
    SetIsOn(!mIsOn);
}

void Toggle::BindFields(FieldBinder& b)
{
    Selectable::BindFields(b);
    b.Bind("isOn", mIsOn);
    b.Bind("graphic", graphic);
    b.Bind("graphicOff", graphicOff);
    b.Bind("group", mGroup);
    b.BindAction("onValueChanged", onValueChanged);
}

void Toggle::Awake()
{
    Selectable::Awake();
    ShowGraphics();
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    if (ToggleGroup* group = mGroup.Get()) {
        group->Add(this);
        if (mIsOn)
            group->NotifyToggleOn(this);
    }
    ShowGraphics();
}

void Toggle::OnDisable()
{
    Selectable::OnDisable();
    if (ToggleGroup* group = mGroup.Get())
        group->Remove(this);
}

void Toggle::ShowGraphics()
{
    // The marks are usually children of the toggle: activating them is safe here.
    if (GameObject* on = graphic.Get(); on && on != GetGameObject())
        on->SetActive(mIsOn);
    if (GameObject* off = graphicOff.Get(); off && off != GetGameObject())
        off->SetActive(!mIsOn);
}

} // namespace bb
