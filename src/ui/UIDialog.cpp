/*
 * Runs a dialog from show to close. Show activates the node, plays the entrance animations in list
 * order and ends in the after-show steps. Close and CloseToJump play the list backwards from its
 * last entry and end in DoAfterClose or DoCloseToJump. Each animation has its own routine, which
 * waits for its time and then hands the next index back to the matching OneByOne method. Back-key
 * presses are offered to BackKeyArbiter instead of being handled here.
 */
#include "ui/UIDialog.h"

#include "ui/BackKeyArbiter.h"
#include "ui/TopDialogHolder.h"
#include "ui/UIFloatDialog.h"

#include "device/DeviceBridge.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/Input.h"
#include "engine/tween/TweenAnimation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace bb {

namespace {

// The last serial given out. A dialog shown later has a higher one, which BackKeyArbiter uses to
// settle ties.
uint64_t gShowCounter = 0;

// The time to give one animation: its full duration with loops. An endless animation would
// hold the dialog for ever, so it gets one loop and a warning.
float WaitFor(const TweenAnimation& anim, const GameObject* dialog)
{
    const float duration = anim.GetDuration();
    if (std::isfinite(duration))
        return std::max(0.0f, duration);
    Log::Warn("UIDialog: '{}' has an endless animation in its list; waiting one loop",
              dialog ? dialog->GetPath() : std::string("?"));
    // A delay of 0.2 and a duration of 0.5 give a wait of 0.7 seconds.
    return std::max(0.0f, anim.delay + anim.duration);
}

} // namespace

void UIDialog::BindFields(FieldBinder& b)
{
    // Entries are node paths or null; a null entry stays an empty slot (skipped when playing),
    // so each one is resolved on its own instead of with the list binder, which drops them.
    if (const nlohmann::json* list = b.Raw("anims")) {
        if (!list->is_array()) {
            b.Error("field 'anims': expected a list of node paths");
            return;
        }
        anims.clear();
        for (const nlohmann::json& entry : *list) {
            Ref<TweenAnimation> anim;
            if (!entry.is_null()) {
                // FieldBinder reads named fields from an object, so the single entry is wrapped in
                // an object with one field.
                const nlohmann::json one = {{"anims", entry}};
                FieldBinder single(one, b.Node(), *this, b.Source());
                single.Bind("anims", anim);
            }
            anims.push_back(anim);
        }
    }
}

bool UIDialog::GetDialogActiveSelf() const { return GetGameObject() != nullptr && GetGameObject()->ActiveSelf(); }

bool UIDialog::CanAnimate() const
{
    return IsAlive() && GetGameObject() != nullptr && GetGameObject()->IsAlive() && GetGameObject()->ActiveInHierarchy();
}

void UIDialog::RunOnce(Callback<>& callback)
{
    if (!callback)
        return;
    // Copied and cleared before the call, so the callback may put a new one into the same slot
    // without losing it.
    Callback<> once = callback;
    callback.Clear();
    once();
}

void UIDialog::SignInFloatSonDialog(UIFloatDialog* floatson)
{
    if (floatson == nullptr)
        return;
    floatson->floatParentDialog = Ref<UIDialog>(this);
    floatSonDialog.emplace_back(floatson);
}

void UIDialog::SignOutFloatSonDialog(UIFloatDialog* floatson)
{
    const Ref<UIFloatDialog> ref(floatson);
    // Only the first match is removed, so a pop-up signed in twice has to sign out twice.
    const auto it = std::find_if(floatSonDialog.begin(), floatSonDialog.end(),
                                 [&](const Ref<UIFloatDialog>& entry) { return entry.Id() == ref.Id(); });
    if (it != floatSonDialog.end())
        floatSonDialog.erase(it);
}

void UIDialog::MakeRelationship() { TopDialogHolder::SetTop(this); }

void UIDialog::ShowActivate()
{
    GetGameObject()->SetActive(true);
    mShowSerial = ++gShowCounter;
    mClosing = false;
}

void UIDialog::ShowContinue(bool playAnim)
{
    // A new showing forgets the earlier son, so closing leads back to the parent unless a son is
    // set again.
    sonDialog.Reset();
    floatSonDialog.clear();
    MakeRelationship();
    if (!CanAnimate()) {
        // Under an inactive parent nothing can wait a frame: everything happens now.
        Log::Warn("UIDialog: '{}' shown under an inactive parent; no animations", GetGameObject()->GetPath());
        RunOnce(beforeShowCallback);
        BeforeShow();
        RunOnce(afterShowCallback);
        AfterShow();
        return;
    }
    // Both routines wait a frame between their callback and their method. Without animations,
    // afterShowCallback can therefore run before BeforeShow.
    StartRoutine(DoBeforeShow());
    if (playAnim && !anims.empty())
        OneByOneShowAnim(0);
    else if (CanAnimate())
        StartRoutine(DoAfterShow());
}

void UIDialog::Show(bool playAnim)
{
    ShowActivate();
    ShowContinue(playAnim);
}

Routine UIDialog::DoBeforeShow()
{
    RunOnce(beforeShowCallback);
    co_await WaitFrame{};
    BeforeShow();
}

Routine UIDialog::DoAfterShow()
{
    RunOnce(afterShowCallback);
    co_await WaitFrame{};
    AfterShow();
}

void UIDialog::OneByOneShowAnim(int currentIndex)
{
    if (!CanAnimate())
        return;
    const int count = static_cast<int>(anims.size());
    // Empty slots are passed over. With A, null, B the routine for A continues at index 1, skips
    // it and plays B. If no animation is left, the last slot starts the after-show steps.
    for (int i = std::max(currentIndex, 0); i < count; ++i) {
        if (TweenAnimation* anim = anims[static_cast<size_t>(i)].Get()) {
            StartRoutine(DoOneByOneShowAnim(anims[static_cast<size_t>(i)], WaitFor(*anim, GetGameObject()), i + 1));
            return;
        }
        if (i == count - 1)
            StartRoutine(DoAfterShow());
    }
}

Routine UIDialog::DoOneByOneShowAnim(Ref<TweenAnimation> anim, float duration, int nextIndex)
{
    if (anim)
        anim->PlayForward();
    co_await WaitSeconds{duration};
    if (nextIndex < static_cast<int>(anims.size()))
        OneByOneShowAnim(nextIndex);
    else
        StartRoutine(DoAfterShow());
}

void UIDialog::Close(bool playAnim)
{
    // With the node already off, neither the exit animations nor afterCloseCallback run.
    if (!GetDialogActiveSelf())
        return;
    mClosing = true;
    if (playAnim && !anims.empty() && CanAnimate())
        OneByOneCloseAnim(static_cast<int>(anims.size()) - 1);
    else
        DoAfterClose();
}

void UIDialog::OneByOneCloseAnim(int currentIndex)
{
    // An ancestor may have been switched off between two animations. The close is then completed
    // at once instead of being left half done.
    if (!CanAnimate()) {
        DoAfterClose();
        return;
    }
    // With A, null, B this plays B back first, skips index 1 and goes on to A. If only empty slots
    // remain, index 0 completes the close.
    for (int i = std::min(currentIndex, static_cast<int>(anims.size()) - 1); i >= 0; --i) {
        if (TweenAnimation* anim = anims[static_cast<size_t>(i)].Get()) {
            StartRoutine(DoOneByOneCloseAnim(anims[static_cast<size_t>(i)], WaitFor(*anim, GetGameObject()), i - 1));
            return;
        }
        if (i == 0)
            DoAfterClose();
    }
}

Routine UIDialog::DoOneByOneCloseAnim(Ref<TweenAnimation> anim, float duration, int nextIndex)
{
    if (anim)
        anim->PlayBackwards();
    co_await WaitSeconds{duration};
    if (nextIndex < 0)
        DoAfterClose();
    else
        OneByOneCloseAnim(nextIndex);
}

void UIDialog::DoAfterClose()
{
    // A son takes precedence over the parent. Either one is shown while this node is still active.
    if (UIDialog* son = sonDialog.Get())
        son->Show(true);
    else if (UIDialog* parent = parentDialog.Get())
        parent->Show(true);
    RunOnce(afterCloseCallback);
    AfterClose();
    GetGameObject()->SetActive(false);
    mClosing = false;
}

void UIDialog::DoClose()
{
    // A pop-up destroyed without signing out (its scene went) must not block the key for ever.
    std::erase_if(floatSonDialog, [](const Ref<UIFloatDialog>& entry) { return entry.IsEmpty(); });
    // While a pop-up is still signed in, the request is dropped, not kept for later.
    if (floatSonDialog.empty())
        Close(true);
}

void UIDialog::SetSonDialog(UIDialog* son)
{
    // The link goes both ways: closing this dialog shows the son, and closing the son shows this
    // dialog again unless the son has a son of its own.
    sonDialog = Ref<UIDialog>(son);
    if (son != nullptr)
        son->parentDialog = Ref<UIDialog>(this);
}

void UIDialog::ClearFloatSonDialog()
{
    Log::Info("Clear!!!");
    floatSonDialog.clear();
}

void UIDialog::JumpTo(UIDialog* targetdialog) { DoJumpTo(targetdialog); }

void UIDialog::DoJumpTo(UIDialog* targetdialog)
{
    // The handle lets a target destroyed during the exit animations be skipped; the dialog still
    // closes.
    const Ref<UIDialog> target(targetdialog);
    JumpToCallback = Callback<>([target] {
        if (UIDialog* dialog = target.Get())
            dialog->Show(true);
    });
    CloseToJump(true);
}

void UIDialog::CloseToJump(bool playAnim)
{
    // Unlike Close, this does not stop at an inactive node: the jump then happens at once, without
    // animations.
    mClosing = true;
    if (playAnim && !anims.empty() && CanAnimate())
        OneByOneCloseToJumpAnim(static_cast<int>(anims.size()) - 1);
    else
        DoCloseToJump();
}

void UIDialog::OneByOneCloseToJumpAnim(int currentIndex)
{
    if (anims.empty() || currentIndex < 0)
        return;
    if (!CanAnimate()) {
        DoCloseToJump();
        return;
    }
    for (int i = std::min(currentIndex, static_cast<int>(anims.size()) - 1); i >= 0; --i) {
        if (TweenAnimation* anim = anims[static_cast<size_t>(i)].Get()) {
            StartRoutine(DoOneByOneCloseToJumpAnim(anims[static_cast<size_t>(i)], WaitFor(*anim, GetGameObject()), i - 1));
            return;
        }
        if (i == 0)
            DoCloseToJump();
    }
}

Routine UIDialog::DoOneByOneCloseToJumpAnim(Ref<TweenAnimation> anim, float duration, int nextIndex)
{
    if (anim)
        anim->PlayBackwards();
    co_await WaitSeconds{duration};
    if (nextIndex < 0)
        DoCloseToJump();
    else
        OneByOneCloseToJumpAnim(nextIndex);
}

void UIDialog::DoCloseToJump()
{
    // The target is shown before this node goes off. On this way out sonDialog, parentDialog and
    // afterCloseCallback play no part.
    RunOnce(JumpToCallback);
    RunOnce(afterJumpToCallback);
    AfterClose();
    GetGameObject()->SetActive(false);
    mClosing = false;
}

void UIDialog::Update()
{
    // The offer is only settled in LateUpdate, so the order in which the dialogs update does not
    // decide who gets the key.
    if (DeviceBridge::IsInstalled() && Input::BackKeyDown())
        BackKeyArbiter::Offer(this);
}

void UIDialog::LateUpdate() { BackKeyArbiter::Resolve(); }

} // namespace bb
