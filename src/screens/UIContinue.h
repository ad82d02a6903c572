#pragma once

#include "ui/UIFloatDialog.h"

#include "engine/core/Ref.h"

namespace bb {

class Text;

// The continue offer at game over (the current target not finished): pay 30 coins, or once per
// game watch a rewarded video, to go on with 20 new rank-1 balls; or retry, or go home. There is
// no countdown. While it exists it follows the coin balance ("UPDATE_COINS") and reacts to a
// finished continue video ("GAME_CONTINUE"); it stops listening when it closes, so a video that
// ends after the player went home changes nothing. Once the dialog has begun to close, its
// buttons do nothing. The back key means going home: closing it without a choice would leave a
// game without balls.
//
// Layout fields: mCoinsTxt, mScoreTxt, mBestScoreTxt (labels), mFreeVideoBtn (the video
// continue button).
class UIContinue : public UIFloatDialog {
    BB_COMPONENT(UIContinue)
public:
    Ref<Text> mCoinsTxt;
    Ref<Text> mScoreTxt;
    Ref<Text> mBestScoreTxt;
    Ref<GameObject> mFreeVideoBtn;

    // Whether the video continue is still offered in this game; set before the dialog shows.
    void SetState(bool canDo);
    void BeforeShow() override;
    void AfterShow() override;
    void AfterClose() override;
    void UpdateCoins();
    void Continue();
    void FreeVideo();
    void WatchVideoContinueGame();
    void BackHome();
    void Retry();
    void DoClose() override;
    void Close(bool playAnim) override;
    void CloseToJump(bool playAnim) override;

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void OnDestroy() override;

private:
    void StopListening();

    // The dialog has begun to close (or to jump away).
    bool mLeaving = false;
};

} // namespace bb
