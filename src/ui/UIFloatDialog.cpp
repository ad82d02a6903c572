#include "ui/UIFloatDialog.h"

#include "ui/TopDialogHolder.h"

#include "engine/GameObject.h"
#include "engine/Log.h"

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

void UIFloatDialog::Close(bool playAnim)
{
    if (UIDialog* parent = floatParentDialog.Get()) {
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
