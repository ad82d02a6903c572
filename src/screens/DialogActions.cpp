/*
 * Gives pop-ups their common ways to reach other screens, ads and player data, without keeping any
 * state of its own. The controller and the managers are looked up when needed, and a missing one
 * means that the step is skipped, replaced by a fallback or logged. Work that must wait until a
 * dialog has gone is stored in the dialog's callback before Close or JumpTo is called. Those
 * callbacks hold the game screen by Ref, as it may be gone by the time they run.
 */
#include "screens/DialogActions.h"

#include "gameplay/UIGame.h"
#include "monetisation/AdSdk.h"
#include "screens/UIControl.h"

#include "common/MessageBus.h"
#include "data/DataStatistics.h"
#include "data/DataUser.h"
#include "device/DeviceBridge.h"
#include "engine/core/Log.h"
#include "engine/render/Text.h"
#include "engine/ui/Toggle.h"

namespace bb {

bool DialogActions::OnPhone() { return DeviceBridge::IsInstalled(); }

UIGame* DialogActions::Game()
{
    // The cast gives null when the controller's game screen is unset or of another type, and the
    // lookup then falls back to UIGame::Current.
    if (const UIControl* control = UIControl::gUIControl.Get())
        if (auto* game = dynamic_cast<UIGame*>(control->uiGame.Get()))
            return game;
    return UIGame::Current();
}

UIDialog* DialogActions::Home()
{
    const UIControl* control = UIControl::gUIControl.Get();
    return control ? control->uiHome.Get() : nullptr;
}

void DialogActions::SmartInterstitial()
{
    if (!OnPhone())
        return;
    AdSdk* sdk = AdSdk::Instance();
    const DataStatistics* statistics = DataStatistics::Instance();
    if (sdk != nullptr && statistics != nullptr)
        sdk->ShowSmartInterstitial(statistics->playTimes());
}

void DialogActions::OpenVideo(Callback<> action)
{
    if (!OnPhone())
        return;
    UIControl* control = UIControl::gUIControl.Get();
    const AdSdk* sdk = AdSdk::Instance();
    if (control == nullptr || sdk == nullptr) {
        Log::Warn("DialogActions: no UI controller or ad manager for a video");
        return;
    }
    // The action is handed on only when a video may be watched; otherwise it is dropped without
    // running.
    if (sdk->canWatchVideo())
        control->ShowVideoOpen(std::move(action));
    else
        control->ShowVideoUnavailable();
}

Callback<> DialogActions::WatchVideoAction(Callback<> completed)
{
    // The ad manager is looked up when the action runs, not when it is made, so the action may be
    // built early and kept.
    return Callback<>([completed] {
        if (AdSdk* sdk = AdSdk::Instance()) {
            sdk->ShowRewardedVideo(completed);
            sdk->UmengOnEvent("UmengClickToWatchVideo", "True");
        }
    });
}

void DialogActions::JumpHome(UIFloatDialog& dialog, Callback<> jumpAction)
{
    if (UIDialog* home = Home()) {
        // Set before the jump starts, so it is in place however soon the jump ends.
        dialog.afterJumpToCallback = std::move(jumpAction);
        dialog.JumpTo(home);
        return;
    }
    // A scene without a home screen (the game straight after loading): the pop-up closes and
    // the game starts afresh.
    Log::Warn("DialogActions: no home screen in this scene; a new game starts instead");
    const Ref<UIGame> game(Game());
    // The caller's action runs before the new game starts, and still runs when the game screen has
    // gone by then.
    dialog.afterCloseCallback = Callback<>([jumpAction, game] {
        jumpAction();
        if (UIGame* g = game.Get())
            g->StartGame();
    });
    dialog.Close(true);
}

void DialogActions::RetryGame(UIFloatDialog& dialog)
{
    UIGame* game = Game();
    if (game == nullptr) {
        Log::Warn("DialogActions: no game screen to retry");
        // With no game there is nothing to restart, so the dialog just closes and its
        // afterCloseCallback is left as it was.
        dialog.Close(true);
        return;
    }
    // A retry from a pop-up is the player's retry: reported like one, before the new start.
    game->GameGiveUpToRetry();
    game->GetGameObject()->SetActive(false);
    const Ref<UIGame> again(game);
    dialog.afterCloseCallback = Callback<>([again] {
        if (UIGame* g = again.Get()) {
            // The screen is switched on first, so the new game starts on an active object.
            g->GetGameObject()->SetActive(true);
            g->StartGame();
        }
    });
    dialog.Close(true);
}

void DialogActions::ShowCoins(Text* label)
{
    const DataUser* user = DataUser::Instance();
    if (label != nullptr && user != nullptr)
        label->SetText(std::to_string(user->GetDataUser().coins));
}

void DialogActions::SetUpSwitch(Toggle* toggle, const char* name, bool stored, Callback<bool> onChange)
{
    if (toggle == nullptr) {
        Log::Warn("DialogActions: the {} switch is missing from the layout", name);
        return;
    }
    // The listener is added to those already there: wiring the same toggle twice would run
    // onChange twice for one change.
    toggle->onValueChanged.AddListener([onChange](bool isOn) { onChange(isOn); });
    // Showing the stored value is no change of the setting: the music must not restart.
    toggle->SetIsOnWithoutNotify(stored);
    // The logged value is read back from the toggle, so it tells what the switch really shows.
    Log::Info("{} is {}", name, BoolText(toggle->IsOn()));
}

void DialogActions::MenuVideo()
{
    if (AdSdk* sdk = AdSdk::Instance(); sdk != nullptr && sdk->GetVideoSwitch())
        sdk->ShowSwitchMenuVideo();
}

} // namespace bb
