/*
 * Shows the outcome of a finished target and offers a single way out, to the home screen.
 * BeforeShow fills in the scores, title, progress and reward picture and remembers the target's
 * index. DoClose and OK lead to the same exit, which mChosen lets through once. That exit asks for
 * an interstitial and then hands JumpHome a callback that gives up the game and reports the event
 * under the remembered index.
 */
#include "screens/UITipChallengeFinish.h"

#include "gameplay/UIGame.h"
#include "monetisation/AdSdk.h"
#include "screens/DialogActions.h"

#include "data/DataGameTarget.h"
#include "data/DataUser.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Sprites.h"
#include "engine/render/Text.h"

#include <algorithm>

namespace bb {

void UITipChallengeFinish::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("mChallengeImgs", mChallengeImgs);
    b.Bind("mChallengeTitle", mChallengeTitle);
    b.Bind("mChallengeProgress", mChallengeProgress);
    b.Bind("mScoreTxt", mScoreTxt);
    b.Bind("mBestScoreTxt", mBestScoreTxt);
    std::vector<std::string> rewards;
    b.Bind("ChallengeRewardSprits", rewards);
    // Emptied first so that a second binding does not append the pictures again. Each resolved
    // reference is then pushed even if it is null, which keeps a picture's position equal to its
    // target's index.
    ChallengeRewardSprits.clear();
    for (const std::string& reference : rewards)
        ChallengeRewardSprits.push_back(Sprites::Resolve(reference));
    b.Bind("mChallengeRewardImge", mChallengeRewardImge);
}

// The best score shown is the larger of the stored one and this game's, so a stored 900 with a
// score of 1200 reads 1200. When there is no current target, the method stops after the scores and
// leaves the title, progress and pictures as they were.
void UITipChallengeFinish::BeforeShow()
{
    const UIGame* game = DialogActions::Game();
    const int score = game ? game->GetScore() : 0;
    if (mScoreTxt)
        mScoreTxt->SetText(std::to_string(score));
    // The game's score is stored when its last ball is lost, before this dialog opens.
    if (const DataUser* user = DataUser::Instance(); mBestScoreTxt && user)
        mBestScoreTxt->SetText(std::to_string(std::max(user->GetDataUser().bestScore, score)));
    const DataGameTarget* targets = DataGameTarget::Instance();
    const DataGameTargetSave* target = targets ? targets->mCurrentTarget() : nullptr;
    if (target == nullptr)
        return;
    const int index = targets->mCurrentTargetIndex();
    // Kept for OK, so the event is named after the target shown here even if the current target
    // changes before the player answers.
    mTargetIndex = index;
    for (size_t i = 0; i < mChallengeImgs.size(); ++i)
        if (GameObject* picture = mChallengeImgs[i].Get())
            picture->SetActive(static_cast<int>(i) == index);
    if (mChallengeTitle)
        mChallengeTitle->SetText(target->targetDesc);
    // The amount is printed on both sides, so a target of 5 reads "5/5" whatever the game counted
    // beyond it.
    if (mChallengeProgress)
        mChallengeProgress->SetText(std::to_string(target->targetAmount) + "/" + std::to_string(target->targetAmount));
    Image* reward = mChallengeRewardImge.Get();
    if (reward == nullptr)
        return;
    const size_t slot = static_cast<size_t>(index);
    // The cast above turns a negative index into a huge slot, so the sign is tested on index
    // itself. A reference that did not resolve is caught here too, before its size is read.
    if (index < 0 || slot >= ChallengeRewardSprits.size() || !ChallengeRewardSprits[slot]) {
        Log::Warn("UITipChallengeFinish: no reward picture for target {}", index);
        return;
    }
    const std::shared_ptr<const Sprite>& sprite = ChallengeRewardSprits[slot];
    reward->SetSprite(sprite);
    reward->GetGameObject()->SetSizeDelta(sprite->Size());
}

// Closing counts as pressing OK and does not call the base class here. It does nothing while
// floatSonDialog has entries.
void UITipChallengeFinish::DoClose()
{
    if (floatSonDialog.empty())
        OK();
}

void UITipChallengeFinish::OK()
{
    if (mChosen)
        return;
    mChosen = true;
    // If the index is still negative, the current target is asked for once more before the event
    // name is built.
    if (mTargetIndex < 0)
        if (const DataGameTarget* targets = DataGameTarget::Instance())
            mTargetIndex = targets->mCurrentTargetIndex();
    DialogActions::SmartInterstitial();
    const Ref<UIGame> game(DialogActions::Game());
    // Built before the jump and captured by value, so the callback reads no field of this dialog.
    // Index 2 gives "UMENG_EVENT_GAME_EVENT_2".
    const std::string event = "UMENG_EVENT_GAME_EVENT_" + std::to_string(mTargetIndex);
    DialogActions::JumpHome(*this, Callback<>([game, event] {
        if (UIGame* g = game.Get())
            g->GameGiveUp();
        if (AdSdk* sdk = AdSdk::Instance())
            sdk->UmengOnEvent(event, "nextlevel");
    }));
}

} // namespace bb
