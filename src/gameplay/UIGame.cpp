/*
 * Runs the flow of one game on the game screen: setting it up, pausing it, ending it, continuing
 * it and giving it up, with the labels and records that go with each step. BeforeShow prepares the
 * labels, then AfterShow calls StartGame, which resets the state and releases an opening set of
 * balls; a retry reaches StartGame again without BeforeShow, after GameGiveUp has emptied the
 * field. GameOver saves the records and leaves the rest to a delayed routine, which opens either
 * the challenge-finished pop-up or the continue offer. The flags gameGiveUp, gamePause and
 * mGameOverPending tie these steps together, and the timed steps are kept in mGameRoutines so that
 * they can be stopped as a group.
 */
#include "gameplay/UIGame.h"

#include "gameplay/Ball.h"
#include "gameplay/BallFilter.h"
#include "gameplay/BallShooter.h"
#include "gameplay/BallTool.h"
#include "gameplay/BallsPool.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/Speaker.h"
#include "common/MessageBus.h"
#include "data/DataGameStrategy.h"
#include "data/DataGameTarget.h"
#include "data/DataStatistics.h"
#include "data/DataUser.h"
#include "device/DeviceBridge.h"
#include "monetisation/AdSdk.h"
#include "monetisation/RateController.h"
#include "screens/UIControl.h"
#include "ui/UIFloatDialog.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Text.h"

#include <algorithm>

namespace bb {

namespace {

// Holds a handle rather than a raw pointer, so Current() gives null once the screen is gone. It is
// a function-local static, built on first use, so it does not depend on the order of static
// initialisation.
Ref<UIGame>& CurrentGame()
{
    static Ref<UIGame> game;
    return game;
}

// Changes the world x only; height and depth stay as laid out, and a missing node is ignored.
void MoveToCentreX(const Ref<GameObject>& node)
{
    if (!node)
        return;
    Vector3 p = node->GetWorldPosition();
    p.x = 0;
    node->SetWorldPosition(p);
}

// A ball destroyed through several lists is destroyed once.
void DestroyBalls(std::vector<Ref<Ball>>& list)
{
    // The lists overlap (a flying ball is in mPoolBalls too), so a handle may already be empty
    // here; Get() then gives null and the entry is skipped.
    for (Ref<Ball>& ball : list)
        if (Ball* b = ball.Get())
            GameObject::Destroy(b->GetGameObject());
    list.clear();
}

} // namespace

UIGame* UIGame::Current() { return CurrentGame().Get(); }

// The strings are the keys the layout data uses, so renaming one breaks its link to the scene.
// mChallengeTargetObj is not bound: UpdateChallengeImg picks it from mChallengeImgs.
void UIGame::BindFields(FieldBinder& b)
{
    UIDialog::BindFields(b);
    b.Bind("mCoinsTxt", mCoinsTxt);
    b.Bind("mBestScoreTxt", mBestScoreTxt);
    b.Bind("mScoreTxt", mScoreTxt);
    b.Bind("mBallsPool", mBallsPool);
    b.Bind("mBallFilter", mBallFilter);
    b.Bind("mBallShooter", mBallShooter);
    b.Bind("mBallsPathLeft", mBallsPathLeft);
    b.Bind("mBallsPathRight", mBallsPathRight);
    b.Bind("mJumpBoard", mJumpBoard);
    b.Bind("mJumpBoardLeftBorder", mJumpBoardLeftBorder);
    b.Bind("mJumpBoardRightBorder", mJumpBoardRightBorder);
    b.Bind("mDragGuide", mDragGuide);
    b.Bind("mTipParent", mTipParent);
    b.Bind("mTools", mTools);
    b.Bind("mChallengeImgs", mChallengeImgs);
    b.Bind("mChallengeProgressText", mChallengeProgressText);
    b.Bind("mChallengeFinish", mChallengeFinish);
    b.Bind("mFieldBottom", mFieldBottom);
}

// Creation: the coin label follows gifts granted elsewhere for the whole run; the path points
// and the opening sets are read once.
void UIGame::Awake()
{
    // The newest screen replaces an earlier one; OnDestroy relies on this when it decides whether
    // to clear the handle.
    CurrentGame() = Ref<UIGame>(this);
    MessageBus::AddListener("UPDATE_COINS", Ref<UIGame>(this), &UIGame::UpdateCoins);
    mBallsPathLeftPos.clear();
    mBallsPathRightPos.clear();
    // The order of the children is the order of the path, so rearranging them in the scene changes
    // the way the balls take.
    if (mBallsPathLeft)
        for (GameObject* child : mBallsPathLeft->GetChildren())
            mBallsPathLeftPos.emplace_back(child);
    if (mBallsPathRight)
        for (GameObject* child : mBallsPathRight->GetChildren())
            mBallsPathRightPos.emplace_back(child);
    if (mBallsPathLeftPos.size() != static_cast<size_t>(kLanePoints))
        Log::Error("UIGame: the lane has {} points; it needs {}", mBallsPathLeftPos.size(), kLanePoints);
    if (mBallsPathRightPos.size() < 2)
        Log::Warn("UIGame: the return path has {} points; collected balls drop where they are",
                  mBallsPathRightPos.size());
    // StartGame indexes this table without a size check, so it must be filled before the first
    // game.
    InitReleaseBallsKind();
}

void UIGame::OnDestroy()
{
    MessageBus::RemoveListener("UPDATE_COINS", this, &UIGame::UpdateCoins);
    // Clears the handle only if it is this screen's or already empty: a newer screen that took
    // over in Awake stays current when the old one goes.
    if (CurrentGame().Get() == this || CurrentGame().IsEmpty())
        CurrentGame().Reset();
}

// Hiding the screen ends every routine of the game with it.
void UIGame::OnDisable() { mGameRoutines.clear(); }

// One row per opening set, each a list of (count, rank) pairs. Row 3, for example, releases 15
// balls of rank 2, 25 of rank 3 and 5 of rank 4, 45 in all. The number of rows must equal
// kOpeningSets (11), because ClampOpeningSet limits the index by that constant and not by the
// table's size.
void UIGame::InitReleaseBallsKind()
{
    mReleaseBallsKind = {
        {{50, 1}},
        {{25, 1}, {25, 2}},
        {{20, 1}, {20, 2}, {10, 3}},
        {{15, 2}, {25, 3}, {5, 4}},
        {{20, 3}, {20, 4}},
        {{15, 3}, {20, 4}, {5, 5}},
        {{15, 3}, {15, 4}, {15, 5}},
        {{20, 4}, {25, 5}},
        {{25, 4}, {25, 5}},
        {{10, 4}, {25, 5}, {5, 6}},
        {{25, 5}, {15, 6}},
    };
}

// Out-of-range values take the nearest set: -3 gives 0 and 14 gives 10.
int UIGame::ClampOpeningSet(int startGameWith) { return std::clamp(startGameWith, 0, kOpeningSets - 1); }

void UIGame::BeforeShow()
{
    if (mChallengeFinish)
        mChallengeFinish->SetActive(false);
    MoveToCentreX(mJumpBoard);
    for (const Ref<BallTool>& tool : mTools)
        if (tool)
            tool->GetGameObject()->SetActive(false);
    // Zeroed before the labels are written, since UpdateBestScore shows the larger of the stored
    // best and mScore and would otherwise still show the last game's score.
    mScore = 0;
    if (DataGameTarget* targets = DataGameTarget::Instance())
        targets->UpdateCurrentTarget();
    UpdateCoins();
    UpdateBestScore();
    UpdateScore();
    UpdateTargetProgress();
}

void UIGame::AfterShow() { StartGame(); }

void UIGame::StartGame()
{
    // Comes first, so that no routine of the previous game wakes up later and works on the new
    // game's lists and flags.
    StopGameRoutines();
    DataGameTarget* targets = DataGameTarget::Instance();
    if (targets)
        targets->UpdateCurrentTarget();
    if (DataGameStrategy* strategy = DataGameStrategy::Instance())
        strategy->ResetAllData();
    if (mDragGuide)
        mDragGuide->SetActive(true);
    MoveToCentreX(mJumpBoard);
    SetJumpBoardScale(1);
    mScore = 0;
    mShootTimes = 0;
    gameGiveUp = false;
    gamePause = false;
    mCanWatchVideoToContinue = true;
    // A retry starts the new game without passing BeforeShow: the badge of the last game goes
    // here (it is raised again below if the new game's target is already reached).
    mTargetFinish = false;
    if (mChallengeFinish)
        mChallengeFinish->SetActive(false);
    mShootingStarted = false;
    mGameOverPending = false;
    mLostBallsNoted = 0;
    mLostBallsThisGame = 0;
    mToolIndex = 0;
    UpdateScore();
    UpdateBestScore();
    // Goes before UpdateTargetProgress, which may hide mChallengeTargetObj, the picture chosen
    // here.
    UpdateChallengeImg();
    UpdateTargetProgress();
    // Only the handles are dropped here. Destroying the balls is the work of GameGiveUp, which
    // GameRetry runs before it comes here.
    mPoolBalls.clear();
    mFlyBalls.clear();
    mDeadBalls.clear();
    mBalls.clear();
    SendGameEvent("start");
    GameRunStats::OnGameStarted();

    // Without target data the game opens with set 0, 50 balls of rank 1.
    const int set = ClampOpeningSet(targets ? targets->GetStartGameWith() : 0);
    const ReleaseKind& kind = mReleaseBallsKind[static_cast<size_t>(set)];
    // The whole set leaves the reserve in this frame: it is made up first, so that every ball
    // drops from a place of its own.
    int total = 0;
    // Set 2, for example, adds 20 + 20 + 10, so the pool is asked to prepare 50 balls before the
    // three releases.
    for (const auto& [count, rank] : kind)
        total += count;
    if (BallsPool* pool = mBallsPool ? mBallsPool.Get() : BallsPool::Instance())
        pool->Prepare(total);
    for (const auto& [count, rank] : kind)
        ReleaseBalls(count, rank);
    AutoSupplyBall();
}

// Does nothing while a pop-up has the game paused, so the guide stays up and no shooting starts.
// AutoShootBall is virtual: TestUIGame overrides it with an empty body, and there this only hides
// the guide.
void UIGame::ReadyToPaly()
{
    if (gamePause)
        return;
    if (mDragGuide)
        mDragGuide->SetActive(false);
    AutoShootBall();
}

void UIGame::GamePause()
{
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowPause();
    else
        Log::Warn("UIGame: no UI controller to open the pause pop-up");
}

void UIGame::DoClose()
{
    // A pop-up destroyed without signing out leaves an empty handle; unless it is dropped, the
    // list would never look empty and the back key would stop opening the pause pop-up.
    std::erase_if(floatSonDialog, [](const Ref<UIFloatDialog>& d) { return d.IsEmpty(); });
    if (floatSonDialog.empty())
        GamePause();
}

void UIGame::ReleaseBalls(int num, int rank)
{
    BallsPool* pool = mBallsPool ? mBallsPool.Get() : BallsPool::Instance();
    if (!pool) {
        Log::Error("UIGame: no ball pool to release {} balls from", num);
        return;
    }
    // Appends, so balls released by a continue join those already in play. mPoolBalls is also the
    // count reported at game over.
    for (const Ref<Ball>& ball : pool->ReleaseBalls(num, rank))
        mPoolBalls.push_back(ball);
}

void UIGame::AddCoins(int num)
{
    if (DataUser* user = DataUser::Instance())
        user->AddCoins(num);
    GameRunStats::OnCoinsEarned(num);
    UpdateCoins();
}

void UIGame::UpdateCoins()
{
    DataUser* user = DataUser::Instance();
    if (mCoinsTxt && user)
        mCoinsTxt->SetText(std::to_string(user->GetDataUser().coins));
}

// Refreshes the best label as well, because a rising score can pass the record in the middle of a
// game.
void UIGame::UpdateScore()
{
    if (mScoreTxt)
        mScoreTxt->SetText(std::to_string(mScore));
    UpdateBestScore();
}

// The best shown is never below the score beside it: a game that beats the record shows its score
// as the best at once (and through its continues); the record is written when the game ends.
void UIGame::UpdateBestScore()
{
    DataUser* user = DataUser::Instance();
    if (!mBestScoreTxt || !user)
        return;
    // With a stored best of 120 and a score of 135 this reads "Best 135"; with a score of 90 it
    // reads "Best 120".
    const std::string text = "Best " + std::to_string(std::max(user->GetDataUser().bestScore, mScore));
    // The score changes far more often than the best, so the label is left alone while its text
    // stays the same.
    if (mBestScoreTxt->GetText() != text)
        mBestScoreTxt->SetText(text);
}

void UIGame::UpdateTargetProgress()
{
    DataGameTarget* targets = DataGameTarget::Instance();
    const DataGameTargetSave* target = targets ? targets->mCurrentTarget() : nullptr;
    // With no current target, both the picture and the figure are hidden. The figure is switched
    // on again below once there is a target; the picture is switched on by UpdateChallengeImg.
    if (!target) {
        if (mChallengeTargetObj)
            mChallengeTargetObj->SetActive(false);
        if (mChallengeProgressText)
            mChallengeProgressText->GetGameObject()->SetActive(false);
        return;
    }
    if (mChallengeProgressText) {
        mChallengeProgressText->GetGameObject()->SetActive(true);
        mChallengeProgressText->SetText(std::to_string(target->currentAmount) + "/" +
                                        std::to_string(target->targetAmount));
    }
    // mTargetFinish lets the badge rise once per game. Once GameChallengeFinish has hidden it,
    // later calls here do not bring it back; StartGame clears the flag.
    if (target->finished && !mTargetFinish) {
        if (mChallengeFinish)
            mChallengeFinish->SetActive(true);
        mTargetFinish = true;
    }
}

void UIGame::UpdateChallengeImg()
{
    // The index is -1 without target data, which matches no picture, so all are switched off and
    // mChallengeTargetObj keeps its previous value.
    const int index = CurrentTargetIndex();
    for (size_t i = 0; i < mChallengeImgs.size(); ++i) {
        GameObject* img = mChallengeImgs[i].Get();
        if (!img)
            continue;
        const bool current = static_cast<int>(i) == index;
        img->SetActive(current);
        if (current)
            mChallengeTargetObj = mChallengeImgs[i];
    }
}

// Pauses the game for as long as a pop-up floats over it. Only balls in mFlyBalls are frozen here;
// other steps have to look at gamePause themselves, as ReadyToPaly does.
void UIGame::SignInFloatSonDialog(UIFloatDialog* floatson)
{
    gamePause = true;
    for (const Ref<Ball>& ball : mFlyBalls)
        if (ball)
            ball->FreezeBall();
    UIDialog::SignInFloatSonDialog(floatson);
}

void UIGame::SignOutFloatSonDialog(UIFloatDialog* floatson)
{
    UIDialog::SignOutFloatSonDialog(floatson);
    std::erase_if(floatSonDialog, [](const Ref<UIFloatDialog>& d) { return d.IsEmpty(); });
    // Play resumes with the last pop-up only: if two are open and one closes, the balls stay
    // frozen. Empty handles are dropped first, since one left behind would keep the game paused
    // for good.
    if (!floatSonDialog.empty())
        return;
    gamePause = false;
    for (const Ref<Ball>& ball : mFlyBalls)
        if (ball)
            ball->UnfreezeBall();
}

void UIGame::GameOver()
{
    Log::Info("GameOver!!!");
    // A player who closes the game at the continue offer keeps what this game reached.
    SaveGameRecords();
    // Stays true through the delay before the pop-up, until ShowGameOver goes on or GameGiveUp
    // cancels it.
    mGameOverPending = true;
    StartGameRoutine(ShowGameOver());
}

Routine UIGame::ShowGameOver()
{
    co_await WaitSeconds(1.0);
    // Covers a game given up during the wait. StartGame sets the flag back to false, so after a
    // retry it is StopGameRoutines that keeps this routine from ending the new game.
    if (gameGiveUp)
        co_return;
    mGameOverPending = false;
    mLastGameOverFrame = Time::FrameCount();
    GameRunStats::OnGameOver(Time::FrameCount());
    if (Speaker* speaker = Speaker::Get())
        speaker->PlayGameOver();
    // Counted before the pop-ups ask for their interstitial: "times" spaces it by game ends.
    if (DataStatistics* statistics = DataStatistics::Instance())
        statistics->StartBattle();
    const size_t n = mPoolBalls.size();
    DataGameTarget* targets = DataGameTarget::Instance();
    const DataGameTargetSave* target = targets ? targets->mCurrentTarget() : nullptr;
    const std::string index = std::to_string(CurrentTargetIndex());
    std::string eventId;
    std::string step;
    // A reached target ends the game with the challenge pop-up and offers no continue; an
    // unreached or missing target leads to the continue offer. The event names carry the target
    // index, so index 3 gives "UMENG_EVENT_GAME_OVER_3".
    if (target && target->finished) {
        GameChallengeFinish();
        eventId = "UMENG_EVENT_GAME_FINISH_" + index;
        step = "finish";
    } else {
        if (UIControl* control = UIControl::gUIControl.Get())
            control->ShowContinue(mCanWatchVideoToContinue);
        else
            Log::Warn("UIGame: no UI controller to offer a continue");
        eventId = "UMENG_EVENT_GAME_OVER_" + index;
        step = "gameover";
    }
    // With every target finished there is no current target; the figure then reads 1, the
    // whole ladder reached (DataGameTarget::GetTaskProgress).
    const int q = targets ? targets->GetTaskProgress() : 0;
    if (AdSdk* sdk = AdSdk::Instance()) {
        sdk->UmengOnEvent(eventId, "ball:" + std::to_string(n) + ",task%:" + std::to_string(q));
        sdk->UmengOnEvent("UMENG_EVENT_GAME_EVENT_" + index, step);
    }
    MoveToCentreX(mJumpBoard);
    if (RateController* rate = RateController::Instance(); rate && rate->IsShowRate())
        if (UIControl* control = UIControl::gUIControl.Get())
            control->ShowRate();
}

// The same game goes on: score, shot count and target are left as they are, and kContinueBalls new
// balls of rank 1 are released for kContinueCost coins.
void UIGame::GameContinue()
{
    if (DataUser* user = DataUser::Instance())
        user->ReduceCoins(kContinueCost);
    GameRunStats::OnContinue(true);
    UpdateCoins();
    SendGameEvent("continue");
    GameRunStats::OnContinued();
    ReleaseBalls(kContinueBalls, 1);
    UpdateMoveTouchScale();
}

void UIGame::GameContinueForFree()
{
    // Allows one free continue per game: the next game over passes false to ShowContinue, and only
    // StartGame sets the flag again.
    mCanWatchVideoToContinue = false;
    GameRunStats::OnContinue(false);
    SendGameEvent("continuefree");
    GameRunStats::OnContinued();
    ReleaseBalls(kContinueBalls, 1);
    UpdateMoveTouchScale();
}

void UIGame::GameRetry()
{
    GameGiveUpToRetry();
    StartGame();
}

void UIGame::GameGiveUpToRetry()
{
    GameGiveUp();
    // Sent before the new game starts, so the retry is reported before StartGame can move on to
    // another target index.
    SendGameEvent("retry");
}

// Abandons the game and empties the field, leaving the screen ready for StartGame. mScore is kept
// until then, which is why the records can still be saved as the last step.
void UIGame::GameGiveUp()
{
    gameGiveUp = true;
    mGameOverPending = false;
    GameRunStats::OnGameGivenUp();
    // Stopped before the balls are destroyed, so that no routine is left running for a ball that
    // is gone.
    StopGameRoutines();
    DestroyBalls(mPoolBalls);
    DestroyBalls(mFlyBalls);
    // Lost balls are not part of mPoolBalls, so destroying the balls in play does not cover them.
    DestroyBalls(mDeadBalls);
    DestroyBalls(mBalls);
    for (const Ref<BallTool>& tool : mTools)
        if (tool)
            tool->GetGameObject()->SetActive(false);
    mShootTimes = 0;
    mShootingStarted = false;
    SaveGameRecords();
}

void UIGame::SaveGameRecords()
{
    if (DataUser* user = DataUser::Instance())
        user->SetBestScore(mScore);
    if (DataGameTarget* targets = DataGameTarget::Instance())
        targets->UpdateGameTargetProgress();
}

void UIGame::OnApplicationQuit()
{
    // A game given up has already saved its records, so it is left out here. One waiting at the
    // continue offer saves again.
    if (IsShow() && !gameGiveUp)
        SaveGameRecords();
}

void UIGame::GameChallengeFinish()
{
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowChallengeFinish();
    else
        Log::Warn("UIGame: no UI controller to open the challenge-finished pop-up");
    if (mChallengeFinish)
        mChallengeFinish->SetActive(false);
}

// Both parameters are taken by value on purpose: the coroutine outlives the call, and a reference
// to the caller's callback could dangle by the time the wait ends. If the routine is stopped
// early, cb does not run.
Routine UIGame::DoWaitFor(float time, Callback<> cb)
{
    co_await WaitSeconds(time);
    cb();
}

// Splits at each ';' and keeps empty parts: "a;b" gives "a" and "b", and "a;" gives "a" and an
// empty string. An empty input gives an empty list, not a list with one empty string.
std::vector<std::string> UIGame::SplitStr(const std::string& str)
{
    std::vector<std::string> out;
    if (str.empty())
        return out;
    size_t start = 0;
    while (true) {
        const size_t end = str.find(';', start);
        out.push_back(str.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

void UIGame::Update()
{
    UIDialog::Update();
    UpdateMoveTouchScale();
    CheckBallsOutOfField();
    CheckStalledFlights();
    // The back key reaches this screen through the dialogs' one-press arbiter (DoClose above),
    // which already leaves the key to a pop-up that floats over the game.
}

void UIGame::LateUpdate()
{
    UIDialog::LateUpdate();
    ReadInput();
}

// Timed steps of a game must be started through here: StopGameRoutines ends only the routines
// recorded in mGameRoutines. Finished handles are dropped on each start, so the list does not grow
// over a long game.
void UIGame::StartGameRoutine(Routine routine)
{
    std::erase_if(mGameRoutines, [](const RoutineHandle& h) { return !h.IsRunning(); });
    mGameRoutines.push_back(StartRoutine(std::move(routine)));
}

void UIGame::StopGameRoutines()
{
    for (const RoutineHandle& handle : mGameRoutines)
        StopRoutine(handle);
    mGameRoutines.clear();
}

Vector3 UIGame::PathPointPosition(const Ref<GameObject>& point)
{
    GameObject* node = point.Get();
    // A missing point gives a default Vector3 instead of failing, so callers cannot tell it from a
    // real point at that place.
    if (!node)
        return {};
    if (GameObject* first = node->GetChild(0))
        return first->GetWorldPosition();
    return node->GetWorldPosition();
}

int UIGame::CurrentTargetIndex() const
{
    DataGameTarget* targets = DataGameTarget::Instance();
    return targets ? targets->mCurrentTargetIndex() : -1;
}

// Reports under the target index at the time of the call, so index 2 sends
// "UMENG_EVENT_GAME_EVENT_2" with the value. Without the SDK nothing is sent.
void UIGame::SendGameEvent(const std::string& value) const
{
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->UmengOnEvent("UMENG_EVENT_GAME_EVENT_" + std::to_string(CurrentTargetIndex()), value);
}

void UIGame::PruneBallLists()
{
    // A handle only turns empty when its object is destroyed: with no object destroyed since
    // the last pruning and no list grown (the lists take live balls), there is nothing to drop.
    const std::array<size_t, 4> sizes{mPoolBalls.size(), mFlyBalls.size(), mDeadBalls.size(), mBalls.size()};
    const uint64_t revoked = ObjectTable::RevokedCount();
    bool grown = false;
    // Compared list by list, not by the total: a ball moving from the lane to flight takes sizes
    // {50, 3, 0, 12} to {50, 4, 0, 11}, and the grown second list causes a sweep although the sum
    // is unchanged.
    for (size_t i = 0; i < sizes.size(); ++i)
        grown = grown || sizes[i] > mPrunedSizes[i];
    if (revoked == mPrunedAtRevoked && !grown) {
        // Shrunken sizes are stored as well, so later growth is measured from the smaller size.
        // With 12 still noted after a drop to 9, a rise to 11 would pass unnoticed.
        mPrunedSizes = sizes;
        return;
    }
    auto empty = [](const Ref<Ball>& b) { return b.IsEmpty(); };
    std::erase_if(mPoolBalls, empty);
    std::erase_if(mFlyBalls, empty);
    std::erase_if(mDeadBalls, empty);
    std::erase_if(mBalls, empty);
    // mPrunedAtRevoked starts at the largest uint64_t, a count not reached in practice, so the
    // first call sweeps whatever the lists hold.
    mPrunedAtRevoked = revoked;
    mPrunedSizes = {mPoolBalls.size(), mFlyBalls.size(), mDeadBalls.size(), mBalls.size()};
}

} // namespace bb
