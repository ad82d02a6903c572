#include "screens/UIHome.h"

#include "monetisation/AdSdk.h"
#include "screens/UIControl.h"

#include "common/MessageBus.h"
#include "data/DataGameTarget.h"
#include "data/DataUser.h"
#include "data/Define.h"
#include "device/DeviceBridge.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/render/Text.h"

#include <string>

namespace bb {

void UIHome::BindFields(FieldBinder& b)
{
    UIDialog::BindFields(b);
    b.Bind("mCoinsTxt", mCoinsTxt);
    b.Bind("mChallengeTip", mChallengeTip);
}

void UIHome::OnDestroy() { ListenForCoins(false); }

void UIHome::ListenForCoins(bool on)
{
    // Removed before adding, so showing the screen again never doubles the listener.
    if (mListening)
        MessageBus::RemoveListener("UPDATE_COINS", this, &UIHome::UpdateCoins);
    mListening = false;
    if (on) {
        MessageBus::AddListener("UPDATE_COINS", Ref<UIHome>(this), &UIHome::UpdateCoins);
        mListening = true;
    }
}

void UIHome::BeforeShow()
{
    mHandingOver = false;
    ListenForCoins(true);
    UpdateCoins();
    UpdateChallengeTip();
}

void UIHome::AfterShow()
{
    // A player who has already pressed on to another screen while this one was still coming in
    // has left the menu: no menu video (its reward would pop up over the game).
    if (mHandingOver)
        return;
    AdSdk* sdk = AdSdk::Instance();
    if (sdk != nullptr && sdk->GetVideoSwitch())
        sdk->ShowSwitchMenuVideo();
}

void UIHome::AfterClose()
{
    mHandingOver = false;
    ListenForCoins(false);
}

void UIHome::UpdateChallengeTip()
{
    GameObject* tip = mChallengeTip.Get();
    if (tip == nullptr)
        return;
    const DataGameTarget* targets = DataGameTarget::Instance();
    const DataGameTargetSave* current = targets ? targets->mCurrentTarget() : nullptr;
    tip->SetActive(current != nullptr && current->finished);
}

void UIHome::UpdateCoins()
{
    Text* label = mCoinsTxt.Get();
    const DataUser* user = DataUser::Instance();
    if (label != nullptr && user != nullptr)
        label->SetText(std::to_string(user->GetDataUser().coins));
}

void UIHome::HandOverTo(UIDialog* screen, const char* name)
{
    if (screen == nullptr) {
        Log::Warn("UIHome: no {} screen to show", name);
        return;
    }
    mHandingOver = true;
    SetSonDialog(screen);
    Close(true);
}

void UIHome::ShowGame()
{
    if (mHandingOver)
        return;
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->UmengOnEvent("PlayGame", Define::UMENG_EVENT_UIHOME_PLAY);
    const UIControl* control = UIControl::gUIControl.Get();
    HandOverTo(control ? control->uiGame.Get() : nullptr, "game");
}

void UIHome::ShowChallenge()
{
    if (mHandingOver)
        return;
    const UIControl* control = UIControl::gUIControl.Get();
    HandOverTo(control ? control->uiChallenge.Get() : nullptr, "challenge");
}

void UIHome::ShowTheme()
{
    if (mHandingOver)
        return;
    const UIControl* control = UIControl::gUIControl.Get();
    HandOverTo(control ? control->uiTheme.Get() : nullptr, "theme");
}

void UIHome::ShowOption()
{
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowOption();
}

void UIHome::WatchAds()
{
    // Free coins by video exist on the phone only.
    if (!DeviceBridge::IsInstalled())
        return;
    UIControl* control = UIControl::gUIControl.Get();
    if (control == nullptr)
        return;
    AdSdk* sdk = AdSdk::Instance();
    if (sdk != nullptr && sdk->canWatchVideo()) {
        control->ShowVideoOpen([] {
            if (AdSdk* ads = AdSdk::Instance()) {
                // No completion action: the coins come with the reward-complete message.
                ads->ShowRewardedVideo();
                ads->UmengOnEvent("UmengClickToWatchVideo", "True");
            }
        });
    } else {
        control->ShowVideoUnavailable();
    }
}

void UIHome::DoClose()
{
    // The back key on the phone: the quit offer, unless a pop-up is open over the home screen.
    if (!floatSonDialog.empty())
        return;
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->ShowQuit();
}

} // namespace bb
