/*
 * Offers the choices after a lost game and closes on the one taken. The paying and video paths
 * store their follow-up in afterCloseCallback and then close, while going home and retrying are
 * handed to DialogActions. Every choice first checks mLeaving, which both close methods set, so
 * only the first one counts.
 */
#include "screens/UIContinue.h"

#include "gameplay/UIGame.h"
#include "screens/DialogActions.h"
#include "screens/UIControl.h"

#include "common/MessageBus.h"
#include "data/DataUser.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/render/Text.h"

namespace bb {

void UIContinue::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("mCoinsTxt", mCoinsTxt);
    b.Bind("mScoreTxt", mScoreTxt);
    b.Bind("mBestScoreTxt", mBestScoreTxt);
    b.Bind("mFreeVideoBtn", mFreeVideoBtn);
}

void UIContinue::Awake()
{
    const Ref<UIContinue> self(this);
    MessageBus::AddListener("UPDATE_COINS", self, &UIContinue::UpdateCoins);
    MessageBus::AddListener("GAME_CONTINUE", self, &UIContinue::WatchVideoContinueGame);
}

void UIContinue::OnDestroy() { StopListening(); }

// Runs from AfterClose and again from OnDestroy, so removing a listener that is already gone has
// to stay harmless.
void UIContinue::StopListening()
{
    MessageBus::RemoveListener("UPDATE_COINS", this, &UIContinue::UpdateCoins);
    MessageBus::RemoveListener("GAME_CONTINUE", this, &UIContinue::WatchVideoContinueGame);
}

void UIContinue::Close(bool playAnim)
{
    // Set before the base class starts closing, so a tap or a video message that arrives during
    // the exit animation finds it true.
    mLeaving = true;
    UIFloatDialog::Close(playAnim);
}

void UIContinue::CloseToJump(bool playAnim)
{
    mLeaving = true;
    UIFloatDialog::CloseToJump(playAnim);
}

void UIContinue::DoClose()
{
    if (floatSonDialog.empty())
        BackHome();
}

void UIContinue::SetState(bool canDo)
{
    Log::Info("CanWatchVideoToContinueGame = {}", DialogActions::BoolText(canDo));
    if (mFreeVideoBtn)
        mFreeVideoBtn->SetActive(canDo);
}

void UIContinue::BeforeShow()
{
    UpdateCoins();
    const UIGame* game = DialogActions::Game();
    // Without a game the score reads 0, while the best score keeps its old text when there is no
    // user data.
    if (mScoreTxt)
        mScoreTxt->SetText(std::to_string(game ? game->GetScore() : 0));
    const DataUser* user = DataUser::Instance();
    if (mBestScoreTxt && user)
        mBestScoreTxt->SetText(std::to_string(user->GetDataUser().bestScore));
}

void UIContinue::AfterShow() { DialogActions::SmartInterstitial(); }

void UIContinue::AfterClose() { StopListening(); }

void UIContinue::UpdateCoins() { DialogActions::ShowCoins(mCoinsTxt.Get()); }

void UIContinue::Continue()
{
    if (mLeaving)
        return;
    const DataUser* user = DataUser::Instance();
    // A balance equal to the cost is enough: at 30 coins, 30 passes and 29 opens the no-stars
    // pop-up. That path leaves the dialog open and mLeaving false, so the player can choose again.
    if (user == nullptr || user->GetDataUser().coins < UIGame::kContinueCost) {
        if (UIControl* control = UIControl::gUIControl.Get())
            control->ShowNoStars();
        return;
    }
    const Ref<UIGame> game(DialogActions::Game());
    // Stored before Close, and it holds a handle rather than a pointer: if the game is destroyed
    // in the meantime, the callback does nothing.
    afterCloseCallback = Callback<>([game] {
        if (UIGame* g = game.Get())
            g->GameContinue();
    });
    Close(true);
}

void UIContinue::FreeVideo()
{
    if (mLeaving)
        return;
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowVideoContinueGame();
}

void UIContinue::WatchVideoContinueGame()
{
    // A second completion message, or one that comes after another choice, must not replace the
    // callback already stored.
    if (mLeaving)
        return;
    if (UIControl* control = UIControl::gUIControl.Get())
        control->CheckVideoOpenClose();
    const Ref<UIGame> game(DialogActions::Game());
    afterCloseCallback = Callback<>([game] {
        if (UIGame* g = game.Get())
            g->GameContinueForFree();
    });
    Close(true);
}

void UIContinue::BackHome()
{
    if (mLeaving)
        return;
    // The interstitial is requested before the jump starts; giving up the game is left to the
    // callback passed to JumpHome.
    DialogActions::SmartInterstitial();
    const Ref<UIGame> game(DialogActions::Game());
    DialogActions::JumpHome(*this, Callback<>([game] {
        if (UIGame* g = game.Get())
            g->GameGiveUp();
    }));
}

void UIContinue::Retry()
{
    if (!mLeaving)
        DialogActions::RetryGame(*this);
}

} // namespace bb
