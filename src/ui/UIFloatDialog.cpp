#include "ui/UIFloatDialog.h"

#include "ui/TopDialogHolder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <vector>

namespace bb {

void UIFloatDialog::MakeRelationship()
{
    UIDialog* top = TopDialogHolder::GetTop();
    // Showing a pop-up that is already the top again must not make it its own parent.
    if (top != nullptr && top != this) {
        Log::Info("UIControl.gUIControl.mCurrentTopDialog = {}", top->GetGameObject()->GetName());
        top->SignInFloatSonDialog(this);
    }
    TopDialogHolder::SetTop(this);
}

void UIFloatDialog::Show(bool playAnim)
{
    ShowActivate();
    GetGameObject()->SetAsLastSibling();
    ShowContinue(playAnim);
}

bool UIFloatDialog::IsUnderTop() const
{
    // The chain of float parents from the top down; a screen ends it. Bounded, as a chain that
    // loops (it cannot be built through Show) must not hang the game.
    const UIDialog* dialog = TopDialogHolder::GetTop();
    for (int depth = 0; dialog != nullptr && depth < 64; ++depth) {
        if (dialog == this)
            return true;
        const auto* floating = dynamic_cast<const UIFloatDialog*>(dialog);
        dialog = floating ? floating->floatParentDialog.Get() : nullptr;
    }
    return false;
}

void UIFloatDialog::Close(bool playAnim)
{
    if (UIDialog* parent = floatParentDialog.Get()) {
        // The top goes back to the dialog below only when this pop-up is the top or under it. A
        // screen shown since (a pop-up that came up in the frame the player left for the game)
        // keeps the top, so that the next pop-up floats over the screen the player sees.
        if (IsUnderTop())
            TopDialogHolder::SetTop(parent);
        parent->SignOutFloatSonDialog(this);
    }
    SetClosing(true);
    if (playAnim && !anims.empty() && CanAnimate())
        OneByOneCloseAnim(static_cast<int>(anims.size()) - 1);
    else
        DoAfterClose();
}

void UIFloatDialog::DoAfterClose()
{
    GameObject* object = GetGameObject();
    if (object == nullptr || !object->IsAlive())
        return; // already gone: a second close in the same frame
    RunOnce(afterCloseCallback);
    AfterClose();
    GameObject::Destroy(object);
}

void UIFloatDialog::DoJumpTo(UIDialog* targetdialog) { CloseFloatBrotherDialogToJump(targetdialog); }

void UIFloatDialog::SignInFloatParentDialog(UIDialog* parent) { floatParentDialog = Ref<UIDialog>(parent); }

void UIFloatDialog::CloseFloatBrotherDialogToJump(UIDialog* targetdialog)
{
    UIDialog* parent = floatParentDialog.Get();
    if (parent == nullptr)
        return;
    const Ref<UIDialog> parentRef(parent);
    const Ref<UIDialog> target(targetdialog);
    JumpToCallback = Callback<>([parentRef, target] {
        if (UIDialog* below = parentRef.Get())
            below->DoJumpTo(target.Get());
    });
    // The siblings sign out while we walk, so walk a copy.
    const std::vector<Ref<UIFloatDialog>> brothers = parent->GetFloatSonDialog();
    for (size_t i = brothers.size(); i-- > 0;) {
        if (UIFloatDialog* brother = brothers[i].Get())
            brother->CloseToJump(brother == this);
    }
}

void UIFloatDialog::DoCloseToJump()
{
    GameObject* object = GetGameObject();
    if (object == nullptr || !object->IsAlive())
        return;
    if (UIDialog* parent = floatParentDialog.Get())
        parent->SignOutFloatSonDialog(this);
    RunOnce(JumpToCallback);
    RunOnce(afterJumpToCallback);
    AfterClose();
    GameObject::Destroy(object);
}

} // namespace bb
