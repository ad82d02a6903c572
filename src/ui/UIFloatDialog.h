#pragma once

#include "ui/UIDialog.h"

namespace bb {

// A pop-up floating over another dialog (its float parent, the top dialog when it was shown).
// Showing it moves its node above everything open, signs it in with the dialog below and makes
// it the top dialog; closing gives the top back to the float parent at once (unless a screen was
// shown after the pop-up and is the top: it stays so), signs out and, when the exit animations
// are over, destroys the pop-up (so every Ref to it reads empty). A jump from
// a pop-up closes every pop-up over the same parent, last opened first, only this one animating,
// and then lets the parent jump.
class UIFloatDialog : public UIDialog {
    BB_COMPONENT(UIFloatDialog)
public:
    Ref<UIDialog> floatParentDialog;

    void MakeRelationship() override;
    void Show(bool playAnim) override;
    void Close(bool playAnim) override;
    void DoAfterClose() override;
    void DoJumpTo(UIDialog* targetdialog) override;
    void DoCloseToJump() override;

    void SignInFloatParentDialog(UIDialog* parent);
    void CloseFloatBrotherDialogToJump(UIDialog* targetdialog);

private:
    // Whether this pop-up is the top dialog or lies under it (on its chain of float parents).
    bool IsUnderTop() const;
};

} // namespace bb
