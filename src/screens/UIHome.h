#pragma once

#include "ui/UIDialog.h"

#include "engine/core/Ref.h"

namespace bb {

class Text;

// The home screen: play, challenges, themes, options and free coins by video, with the coin
// balance and a badge on the challenge button while the current target is finished (a target
// reached in the last game that the next game or the challenge screen has not replaced yet).
// Play, challenges and themes hand over to their screen as this screen's son, so closing that
// screen brings the home screen back. While shown it refreshes the coin label on every
// "UPDATE_COINS" message. The back key offers to quit unless a pop-up is open over it.
//
// Template fields: mCoinsTxt, mChallengeTip, plus the dialog's anims. Buttons bind
// UIHome.ShowGame, UIHome.ShowChallenge, UIHome.ShowTheme, UIHome.ShowOption, UIHome.WatchAds.
class UIHome : public UIDialog {
    BB_COMPONENT(UIHome)
public:
    Ref<Text> mCoinsTxt;
    Ref<GameObject> mChallengeTip;

    void BeforeShow() override;
    void AfterShow() override;
    void AfterClose() override;
    void DoClose() override;

    void UpdateCoins();
    void ShowGame();
    void ShowChallenge();
    void ShowTheme();
    void ShowOption();
    void WatchAds();

    void BindFields(FieldBinder& b) override;
    void OnDestroy() override;

private:
    // Hands over to `screen`: it becomes this screen's son, this screen its parent, and this
    // screen closes with its animations; the son is shown when they are over.
    void HandOverTo(UIDialog* screen, const char* name);
    void UpdateChallengeTip();
    void ListenForCoins(bool on);

    bool mListening = false;
    // A hand-over is under way (the exit animations play): a second tap on play, challenges or
    // themes meanwhile is ignored, so it neither reports twice nor changes where the screen goes.
    bool mHandingOver = false;
};

} // namespace bb
