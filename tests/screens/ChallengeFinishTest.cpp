/*
 * Checks the dialog that comes up at game over when the game has finished its current challenge
 * target: its picture, texts and reward, the scores, and the way home by OK or the back key. The
 * fixture finishes targets by feeding bounces straight into DataGameTarget, so no ball has to be
 * played. Each test boots, starts a game, finishes a target and only then calls GameOver, because
 * the finished target is what puts this dialog in place of the continue offer. The last tests
 * follow the result into the reports and the saved data.
 */
#include "screens/PopupFixture.h"

#include "screens/UITipChallengeFinish.h"

#include "data/DataGameTarget.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Text.h"

#include <nlohmann/json.hpp>

#include <string>

namespace bb::test {
namespace {

class ChallengeFinishTest : public PopupFixture {
protected:
    // Plays the current target to its end, as the game's events would.
    static int FinishCurrentTarget()
    {
        // The index is taken before the loop and returned, so callers can still name this target
        // after the game has moved on. One call counts one bounce, so a target of 100 takes 100
        // calls from a count of zero. The finished target stays current until UpdateCurrentTarget
        // is called, which lets the check after the loop read it.
        DataGameTarget* targets = DataGameTarget::Instance();
        const int index = targets->mCurrentTargetIndex();
        for (int n = targets->mCurrentTarget()->targetAmount; n > 0; --n)
            targets->CheckGameTargetOut(index);
        EXPECT_TRUE(targets->mCurrentTarget()->finished);
        return index;
    }
    // For index 4 this finishes targets 0 to 3, and the last update makes 4 the current one. For
    // index 0 only that update runs.
    static void FinishTargetsBefore(int index)
    {
        DataGameTarget* targets = DataGameTarget::Instance();
        for (int i = 0; i < index; ++i) {
            targets->UpdateCurrentTarget();
            FinishCurrentTarget();
        }
        targets->UpdateCurrentTarget();
    }
};

class ChallengePictureTest : public ChallengeFinishTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChallengePictureTest, ItShowsTheFinishedTargetAndItsReward)
{
    const int index = GetParam();
    Boot();
    UIGame* game = Play();
    FinishTargetsBefore(index);
    // Also proves that the target just finished is the one the case is about, not another in the
    // ladder.
    ASSERT_EQ(FinishCurrentTarget(), index);
    game->GameOver();
    // Sixty frames for the game-over routine to raise the dialog, then kShown for it to come in.
    Frames(60 + kShown);
    UITipChallengeFinish* finish = control->uiChallengeFinish.Get();
    ASSERT_NE(finish, nullptr);
    EXPECT_TRUE(control->uiContinue.IsEmpty());
    EXPECT_TRUE(game->gamePause);

    const DataGameTargetSave& target = DataGameTarget::Instance()->GetDataGameTarget()[static_cast<size_t>(index)];
    ASSERT_EQ(finish->mChallengeImgs.size(), 10u);
    // There is one picture for each of the ten targets, and only the one at the finished index may
    // be active.
    for (size_t i = 0; i < finish->mChallengeImgs.size(); ++i)
        EXPECT_EQ(finish->mChallengeImgs[i]->ActiveSelf(), static_cast<int>(i) == index) << i;
    EXPECT_EQ(finish->mChallengeTitle->GetText(), target.targetDesc);
    const std::string amount = std::to_string(target.targetAmount);
    EXPECT_EQ(finish->mChallengeProgress->GetText(), amount + "/" + amount);
    ASSERT_EQ(finish->ChallengeRewardSprits.size(), 10u);
    const auto& reward = finish->ChallengeRewardSprits[static_cast<size_t>(index)];
    EXPECT_EQ(finish->mChallengeRewardImge->GetSprite(), reward);
    EXPECT_FALSE(reward->placeholder);
    // The image takes the size of its sprite, so reward pictures of different sizes are not
    // stretched.
    EXPECT_EQ(finish->mChallengeRewardImge->GetGameObject()->GetSizeDelta(), reward->Size());
}

INSTANTIATE_TEST_SUITE_P(Targets, ChallengePictureTest, ::testing::Values(0, 4, 9),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "Target" + std::to_string(param.param);
                         });

// The best score shown is the larger of the other two: 50 and 37 show 50, while 20 and 37 show 37.
struct ScoreCase {
    int storedBest;
    int score;
    int shownBest;
};

class ChallengeScoreTest : public ChallengeFinishTest, public ::testing::WithParamInterface<ScoreCase> {};

// The dialog takes the place of the continue offer, so it shows what that shows: the game's
// score and the best score, this game's when it is the new best.
TEST_P(ChallengeScoreTest, ItShowsTheGamesScoreAndTheBestScore)
{
    const ScoreCase& c = GetParam();
    DataUser::Instance()->SetBestScore(c.storedBest);
    Boot();
    UIGame* game = Play();
    // Set directly, without playing for it, and before GameOver so that the dialog is built with
    // it.
    game->mScore = c.score;
    FinishCurrentTarget();
    game->GameOver();
    Frames(60 + kShown);
    UITipChallengeFinish* finish = control->uiChallengeFinish.Get();
    ASSERT_NE(finish, nullptr);
    ASSERT_NE(finish->mScoreTxt.Get(), nullptr);
    ASSERT_NE(finish->mBestScoreTxt.Get(), nullptr);
    // A hidden label could still hold the right text, so its visibility is checked separately.
    EXPECT_TRUE(finish->mScoreTxt->GetGameObject()->ActiveInHierarchy());
    EXPECT_EQ(finish->mScoreTxt->GetText(), std::to_string(c.score));
    EXPECT_EQ(finish->mBestScoreTxt->GetText(), std::to_string(c.shownBest));
}

INSTANTIATE_TEST_SUITE_P(Scores, ChallengeScoreTest,
                         ::testing::Values(ScoreCase{50, 37, 50}, ScoreCase{20, 37, 37}, ScoreCase{0, 0, 0}),
                         [](const ::testing::TestParamInfo<ScoreCase>& p) {
                             return "Best" + std::to_string(p.param.storedBest) + "Score" + std::to_string(p.param.score);
                         });

TEST_F(ChallengeFinishTest, OKGoesHomeGivesTheGameUpSavesAndReports)
{
    // The reports counted below go to the phone, so it is installed before the scene boots.
    InstallPhone();
    Boot();
    UIGame* game = Play();
    const int index = FinishCurrentTarget();
    game->mScore = 64;
    game->GameOver();
    Frames(60 + kShown);
    UITipChallengeFinish* finish = control->uiChallengeFinish.Get();
    ASSERT_NE(finish, nullptr);
    // The finish is reported when the target is reached, so it is already there, once, before OK
    // is clicked.
    const int finishEvents = CountEvent("UMENG_EVENT_GAME_EVENT_" + std::to_string(index), "finish");
    EXPECT_EQ(finishEvents, 1);

    Click(finish, "Window/OKButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiChallengeFinish.IsEmpty());
    EXPECT_TRUE(control->uiHome->IsShow());
    EXPECT_FALSE(game->IsShow());
    EXPECT_TRUE(game->gameGiveUp);
    EXPECT_TRUE(game->mPoolBalls.empty());
    EXPECT_EQ(CountEvent("UMENG_EVENT_GAME_EVENT_" + std::to_string(index), "nextlevel"), 1);
    EXPECT_EQ(DataUser::Instance()->GetDataUser().bestScore, 64);

    // Written through: the next run has the best score, the finished target and the next
    // opening set.
    EndRun();
    // The same value as before EndRun, but now read back from what was saved.
    EXPECT_EQ(DataUser::Instance()->GetDataUser().bestScore, 64);
    DataGameTarget* targets = DataGameTarget::Instance();
    EXPECT_TRUE(targets->GetDataGameTarget()[static_cast<size_t>(index)].finished);
    // In a fresh ladder target 0 is finished, so the next game starts with set 1 and target 1
    // becomes current.
    EXPECT_EQ(targets->GetStartGameWith(), index + 1);
    targets->UpdateCurrentTarget();
    EXPECT_EQ(targets->mCurrentTargetIndex(), index + 1);
}

TEST_F(ChallengeFinishTest, TheBackKeyTakesTheSameWayAsOK)
{
    InstallPhone();
    Boot();
    UIGame* game = Play();
    const int index = FinishCurrentTarget();
    game->GameOver();
    Frames(60 + kShown);
    ASSERT_FALSE(control->uiChallengeFinish.IsEmpty());
    PressBack();
    PressBack(); // a second press while it closes changes nothing more
    Frames(kShown);
    EXPECT_TRUE(control->uiChallengeFinish.IsEmpty());
    EXPECT_TRUE(control->uiHome->IsShow());
    EXPECT_TRUE(game->gameGiveUp);
    // One report in spite of two presses: the second must not leave the game again.
    EXPECT_EQ(CountEvent("UMENG_EVENT_GAME_EVENT_" + std::to_string(index), "nextlevel"), 1);
    // The second press must not fall through to the home screen and open its quit window either.
    EXPECT_EQ(Open("UIQuitWindow"), 0);
}

} // namespace
} // namespace bb::test
