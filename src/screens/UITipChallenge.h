#pragma once

#include "ui/UIDialog.h"

#include "engine/core/Ref.h"

#include <vector>

namespace bb {

class Text;
class UIChallengeItem;
class UIScrollRectController;
class UIStartWithItem;

// The challenge screen: the ten ladder targets in a vertical list (the current one in view)
// with the finished/total count, and a paged chooser of the eleven opening sets (the chosen set
// in view). Choosing an opened set saves it at once. Play jumps to the game screen; the back key
// closes the screen and shows the home screen again. Lists are built once, when the screen is
// created, and refreshed every time it is shown.
//
// Template fields: mChallengeScrollController, mStarWithScrollController, mProgressText, plus
// the dialog's anims. Buttons bind UITipChallenge.Play and UITipChallenge.DoClose.
class UITipChallenge : public UIDialog {
    BB_COMPONENT(UITipChallenge)
public:
    Ref<UIScrollRectController> mChallengeScrollController;
    Ref<UIScrollRectController> mStarWithScrollController;
    Ref<Text> mProgressText;
    std::vector<Ref<UIChallengeItem>> challengeItemList;
    std::vector<Ref<UIStartWithItem>> StartWithItemList;

    void BeforeShow() override;
    void AfterShow() override;
    void AfterClose() override;

    void UpdateTargetProgress();
    void UpdateChallengeItemState();
    void UpdateStartGameWithItemState();
    void SetStartGameWith(int index);
    void Play();

    void BindFields(FieldBinder& b) override;
    void Awake() override;

private:
    void CreateItems();
    bool mCreated = false;
    // Play was pressed and the jump to the game is under way; a second tap is ignored.
    bool mJumping = false;
};

} // namespace bb
