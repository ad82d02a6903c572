/*
 * Shows the balance and the switches over a paused game and lets the player leave it in one of
 * three ways. Awake subscribes UpdateCoins to the coin message, and AfterClose and OnDestroy
 * remove it. ContinueGame, BackHome and Retry first test mLeaving, which both close overrides set
 * before they call the base class, so the first exit taken shuts out the later ones.
 */
#include "screens/UIPause.h"

#include "gameplay/UIGame.h"
#include "monetisation/FBSdk.h"
#include "screens/DialogActions.h"
#include "screens/UIControl.h"

#include "common/MessageBus.h"
#include "data/DataSetting.h"
#include "engine/core/FieldBinder.h"
#include "engine/render/Text.h"
#include "engine/ui/Toggle.h"

namespace bb {

void UIPause::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("mCoinsTxt", mCoinsTxt);
    b.Bind("ToggleSound", ToggleSound);
    b.Bind("ToggleMusic", ToggleMusic);
}

void UIPause::Awake() { MessageBus::AddListener("UPDATE_COINS", Ref<UIPause>(this), &UIPause::UpdateCoins); }

void UIPause::OnDestroy() { MessageBus::RemoveListener("UPDATE_COINS", this, &UIPause::UpdateCoins); }

void UIPause::Start()
{
    const DataSetting* setting = DataSetting::Instance();
    const Ref<UIPause> self(this);
    DialogActions::SetUpSwitch(ToggleSound.Get(), "ToggleSound", setting && setting->GetGameSound(),
                               Callback<bool>::Method(self, &UIPause::ClickToggleSound));
    DialogActions::SetUpSwitch(ToggleMusic.Get(), "ToggleMusic", setting && setting->GetGameMusic(),
                               Callback<bool>::Method(self, &UIPause::ClickToggleMusic));
}

// Draws the balance directly, as the label would otherwise wait for the next UPDATE_COINS message.
void UIPause::BeforeShow() { UpdateCoins(); }

void UIPause::AfterShow() { DialogActions::MenuVideo(); }

void UIPause::AfterClose() { MessageBus::RemoveListener("UPDATE_COINS", this, &UIPause::UpdateCoins); }

void UIPause::UpdateCoins() { DialogActions::ShowCoins(mCoinsTxt.Get()); }

void UIPause::ClickToggleSound(bool isOn)
{
    if (DataSetting* setting = DataSetting::Instance())
        setting->SetGameSound(isOn);
}

void UIPause::ClickToggleMusic(bool isOn)
{
    if (DataSetting* setting = DataSetting::Instance())
        setting->SetGameMusic(isOn);
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ControlGameMusic();
}

void UIPause::HowToPlay()
{
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowGuide();
}

void UIPause::Close(bool playAnim)
{
    // Set before the base call, so a button tapped while the dialog is still closing finds the
    // exit already taken.
    mLeaving = true;
    UIFloatDialog::Close(playAnim);
}

void UIPause::CloseToJump(bool playAnim)
{
    // A jump closes the dialog through this method and not through Close, so the flag has to be
    // set here as well.
    mLeaving = true;
    UIFloatDialog::CloseToJump(playAnim);
}

void UIPause::ContinueGame()
{
    if (!mLeaving)
        Close(true);
}

void UIPause::BackHome()
{
    if (mLeaving)
        return;
    // The callback carries a Ref and asks it for the pointer again when it runs, giving up the
    // game only if there is one.
    const Ref<UIGame> game(DialogActions::Game());
    DialogActions::JumpHome(*this, Callback<>([game] {
        if (UIGame* g = game.Get())
            g->GameGiveUp();
    }));
}

void UIPause::Retry()
{
    if (!mLeaving)
        DialogActions::RetryGame(*this);
}

void UIPause::FbShare()
{
    if (FBSdk* share = FBSdk::Instance())
        share->Share();
}

} // namespace bb
