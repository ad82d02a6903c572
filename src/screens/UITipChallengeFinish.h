#pragma once

#include "ui/UIFloatDialog.h"

#include "engine/core/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace bb {

class Image;
class Text;
struct Sprite;

// The challenge-finished dialog at the end of a game in which the current target was reached:
// the target's picture, its text and full progress, the game's score and the best score (it
// takes the place of the continue offer, which shows them too), and the reward (the opening set
// it unlocks). OK goes home, gives the game up (best score and ladder saved) and reports
// "nextlevel" for the target. The back key does the same as OK: closing the dialog alone would
// leave a game without balls.
//
// Layout fields: mChallengeImgs (one picture node per target, ten), mChallengeTitle,
// mChallengeProgress (labels), mScoreTxt, mBestScoreTxt (labels), ChallengeRewardSprits (one
// reward picture per target, as sprite references), mChallengeRewardImge (the reward picture).
class UITipChallengeFinish : public UIFloatDialog {
    BB_COMPONENT(UITipChallengeFinish)
public:
    std::vector<Ref<GameObject>> mChallengeImgs;
    Ref<Text> mChallengeTitle;
    Ref<Text> mChallengeProgress;
    Ref<Text> mScoreTxt;
    Ref<Text> mBestScoreTxt;
    std::vector<std::shared_ptr<const Sprite>> ChallengeRewardSprits;
    Ref<Image> mChallengeRewardImge;

    void BeforeShow() override;
    void OK();
    void DoClose() override;

    void BindFields(FieldBinder& b) override;

private:
    // The index of the target the dialog shows (-1: none).
    int mTargetIndex = -1;
    bool mChosen = false;
};

} // namespace bb
