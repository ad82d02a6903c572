#pragma once

#include "common/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Templates.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bb {

class TweenAnimation;
class UIFloatDialog;

// Base of every screen and pop-up: a component on a UI node under the main canvas.
//
// Showing activates the node, resets the son and the float sons, makes the dialog the current
// top dialog (see TopDialogHolder), runs beforeShowCallback at once and the BeforeShow hook one
// frame later, then plays `anims` forwards one after another (each given its full duration,
// loops included) and finally runs afterShowCallback at once and the AfterShow hook one frame
// later. Closing plays `anims` backwards from the last to the first and then shows the son, or
// else the parent, before running afterCloseCallback, the AfterClose hook and deactivating.
// Jumping (JumpTo) closes the dialog and shows a target without touching son and parent links.
// All four callbacks are one-shot: each is cleared when it has run.
//
// Back key: on the phone (a device bridge installed) one press acts on exactly one dialog, the
// topmost dialog that wants it. Every active dialog that sees the key go down in its Update
// offers itself for that frame; in the first dialog LateUpdate of the frame the one drawn on top
// among those not already closing gets DoClose() (see BackKeyArbiter). So a pop-up that closes on
// the key never lets the screen below act on the same press, and a dialog whose exit animations
// are running is not closed a second time.
//
// Screens live in the scene and are only hidden; pop-ups (UIFloatDialog) destroy themselves.
// Subclasses that override Update or LateUpdate call the base versions (the back key).
// Main thread only.
class UIDialog : public Component {
    BB_COMPONENT(UIDialog)
public:
    // Entry/exit animations from the template; entries may be empty and are skipped.
    std::vector<Ref<TweenAnimation>> anims;
    // Shown again when this dialog closes without a son; never cleared by the framework.
    Ref<UIDialog> parentDialog;
    // Shown when this dialog finishes closing; cleared on every Show.
    Ref<UIDialog> sonDialog;
    // Pop-ups open over this dialog, in order of opening; cleared on every Show.
    std::vector<Ref<UIFloatDialog>> floatSonDialog;
    // Run at the end of a close-to-jump.
    Callback<> JumpToCallback;
    Callback<> beforeShowCallback;
    Callback<> afterShowCallback;
    Callback<> afterCloseCallback;
    Callback<> afterJumpToCallback;

    // Instantiates "Prefabs/" + name (T's class name when empty) under `parent`, places it over
    // the parent (position 0, scale 1, size delta 0) and returns its T; the caller shows it.
    // A missing template or a template without a T gives null and an error line (the half-built
    // object is destroyed).
    template<typename T>
    static T* Create(GameObject* parent, const std::string& name = "");

    virtual void SignInFloatSonDialog(UIFloatDialog* floatson);
    virtual void SignOutFloatSonDialog(UIFloatDialog* floatson);
    virtual void MakeRelationship();
    virtual void Show(bool playAnim);
    virtual void BeforeShow() {}
    virtual void AfterShow() {}
    virtual void Close(bool playAnim);
    virtual void DoAfterClose();
    virtual void AfterClose() {}
    // What the back key does: closes the dialog unless a pop-up is open over it.
    virtual void DoClose();
    virtual void DoJumpTo(UIDialog* targetdialog);
    virtual void CloseToJump(bool playAnim);
    virtual void DoCloseToJump();

    bool GetDialogActiveSelf() const;
    bool IsShow() const { return GetDialogActiveSelf(); }
    // Hands over to `son` on the next close: sonDialog = son, son.parentDialog = this.
    void SetSonDialog(UIDialog* son);
    const std::vector<Ref<UIFloatDialog>>& GetFloatSonDialog() const { return floatSonDialog; }
    void ClearFloatSonDialog();
    void JumpTo(UIDialog* targetdialog);

    // The animation walkers: start the animation at `currentIndex` (or the next present one).
    void OneByOneShowAnim(int currentIndex);
    void OneByOneCloseAnim(int currentIndex);
    void OneByOneCloseToJumpAnim(int currentIndex);

    // Order in which dialogs were last shown (larger is later); used by the back key.
    uint64_t GetShowSerial() const { return mShowSerial; }
    // From the start of a close or a close-to-jump until it ends (or the dialog is shown again).
    bool IsClosing() const { return mClosing; }

    void BindFields(FieldBinder& b) override;
    void Update() override;
    void LateUpdate() override;

protected:
    Routine DoBeforeShow();
    Routine DoAfterShow();
    Routine DoOneByOneShowAnim(Ref<TweenAnimation> anim, float duration, int nextIndex);
    Routine DoOneByOneCloseAnim(Ref<TweenAnimation> anim, float duration, int nextIndex);
    Routine DoOneByOneCloseToJumpAnim(Ref<TweenAnimation> anim, float duration, int nextIndex);

    // The steps of Show shared with UIFloatDialog (which moves its node on top in between).
    void ShowActivate();
    void ShowContinue(bool playAnim);
    // Runs a one-shot callback: clears it first, so the callback may set a new one.
    static void RunOnce(Callback<>& callback);
    // Routines run only on an active node: a dialog closed or jumped from while hidden skips its
    // animations and finishes at once instead of waiting for ever.
    bool CanAnimate() const;

    // Marks the dialog as on its way out (Close and CloseToJump) or back (the end of either).
    void SetClosing(bool closing) { mClosing = closing; }

private:
    uint64_t mShowSerial = 0;
    bool mClosing = false;
};

template<typename T>
T* UIDialog::Create(GameObject* parent, const std::string& name)
{
    const std::string templateName = name.empty() ? std::string(T::kClassName) : name;
    GameObject* object = Templates::Instantiate("Prefabs/" + templateName, parent);
    if (object == nullptr) {
        Log::Error("UIDialog: no dialog template 'Prefabs/{}'", templateName);
        return nullptr;
    }
    object->SetLocalPosition({0, 0, 0});
    object->SetLocalScale({1, 1, 1});
    object->SetSizeDelta({0, 0});
    T* dialog = object->GetComponent<T>();
    if (dialog == nullptr) {
        Log::Error("UIDialog: template 'Prefabs/{}' has no {} component", templateName, T::kClassName);
        GameObject::Destroy(object);
    }
    return dialog;
}

} // namespace bb
