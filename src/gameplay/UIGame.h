#pragma once

#include "ui/UIDialog.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace bb {

class Ball;
class BallFilter;
class BallShooter;
class BallTool;
class BallsPool;
class FlyTip;
class Text;
class UIFloatDialog;

// The game screen and the controller of one game. It sits in the main scene for the whole run
// and is shown by the UI controller; its AfterShow starts a game. While it is shown it owns
// every ball in play, the score, the game's flags and the timed routines of the ball cycle:
// reserve -> funnel -> filter -> lane -> shooter -> flight -> board / tools -> collector ->
// return path -> funnel, or flight -> dead zone (lost).
//
// The code is split by subject: game flow here, launching and supply in UIGameLaunch.cpp, the
// board in UIGameBoard.cpp, collection, lane and loss in UIGameCollect.cpp, the tool rotation in
// UIGameTools.cpp.
//
// Ball lists hold handles: a ball destroyed with an abandoned game reads as empty everywhere.
// A ball is in at most one of mFlyBalls, mBalls and mDeadBalls; mFlyBalls and mBalls are
// subsets of mPoolBalls (the balls in play), mDeadBalls is not.
class UIGame : public UIDialog {
    BB_COMPONENT(UIGame)
public:
    static constexpr int kLanePoints = 18;       // the lane holds at most 17 balls
    static constexpr int kLaneFull = kLanePoints - 1;
    static constexpr int kMaxDeadBalls = 50;
    static constexpr int kContinueBalls = 20;
    static constexpr int kContinueCost = 30;
    static constexpr int kOpeningSets = 11;
    using ReleaseKind = std::vector<std::pair<int, int>>; // (count, rank) pairs

    // The game screen of the scene (the last one created), or null.
    static UIGame* Current();

    // Layout.
    Ref<Text> mCoinsTxt;
    Ref<Text> mBestScoreTxt;
    Ref<Text> mScoreTxt;
    Ref<BallsPool> mBallsPool;
    Ref<BallFilter> mBallFilter;
    Ref<BallShooter> mBallShooter;
    Ref<GameObject> mBallsPathLeft;
    Ref<GameObject> mBallsPathRight;
    Ref<GameObject> mJumpBoard;
    Ref<GameObject> mJumpBoardLeftBorder;
    Ref<GameObject> mJumpBoardRightBorder;
    Ref<GameObject> mDragGuide;
    Ref<GameObject> mTipParent;
    std::vector<Ref<BallTool>> mTools;
    std::vector<Ref<GameObject>> mChallengeImgs;
    Ref<Text> mChallengeProgressText;
    Ref<GameObject> mChallengeFinish;
    Ref<GameObject> mChallengeTargetObj;
    // Its world y is the field's bottom line, far below the dead zone (none: no check).
    Ref<GameObject> mFieldBottom;
    bool mTargetFinish = false;

    // The current game.
    std::vector<Ref<Ball>> mPoolBalls;
    std::vector<Ref<Ball>> mFlyBalls;
    std::vector<Ref<Ball>> mDeadBalls;
    std::vector<Ref<Ball>> mBalls;
    std::vector<Ref<GameObject>> mBallsPathLeftPos;
    std::vector<Ref<GameObject>> mBallsPathRightPos;
    int mShootTimes = 0;
    bool gameGiveUp = false;
    bool gamePause = false;
    int mScore = 0;
    Vector3 mBeginTouchPosition;
    bool mCanWatchVideoToContinue = true;
    std::vector<ReleaseKind> mReleaseBallsKind;

    // Game flow.
    void BeforeShow() override;
    void AfterShow() override;
    void StartGame();
    void ReadyToPaly();
    void GamePause();
    void GameOver();
    void GameContinue();
    void GameContinueForFree();
    void GameRetry();
    void GameGiveUp();
    // The first half of a retry: the game is given up and the retry reported; the caller starts
    // the new game (the pop-ups' retry buttons do it once they have closed).
    void GameGiveUpToRetry();
    void GameChallengeFinish();
    void ReleaseBalls(int num, int rank);
    void AddCoins(int num);
    void UpdateCoins();
    void UpdateScore();
    void UpdateBestScore();
    void UpdateTargetProgress();
    void UpdateChallengeImg();
    int GetScore() const { return mScore; }
    void SignInFloatSonDialog(UIFloatDialog* floatson) override;
    void SignOutFloatSonDialog(UIFloatDialog* floatson) override;
    // The back key during play opens the pause pop-up (never closes the game screen); with a
    // pop-up open the pop-up takes the key.
    void DoClose() override;
    Routine DoWaitFor(float time, Callback<> cb);
    static std::vector<std::string> SplitStr(const std::string& str);
    // The opening set a start-game-with value selects (clamped to 0..10).
    static int ClampOpeningSet(int startGameWith);

    // Launching and supply.
    void AutoSupplyBall();
    Routine DoAutoSupplyBall();
    virtual void AutoShootBall();
    Routine DoAutoShootBall();
    static Vector2 GetVelocity(float angle, float vel);
    void ShootBall(Vector2 velocity);
    void AddNewBall(Ball* ball);

    // The board.
    void MoveTouch(Vector3 clickposition);
    void UpdateMoveTouchScale();
    void SetJumpBoardScale(float scale);
    float GetJumpBoardScale() const;
    // Where the board's centre may go (world x): between its two borders, and no nearer to a
    // screen edge than half its width at its present scale, so the board never leaves the screen
    // (at full width the borders alone let it hang 40 units past the left edge).
    std::pair<float, float> GetJumpBoardRange() const;
    static constexpr float kBoardWidth = 200.0f;
    static constexpr float kBoardHeight = 77.0f;
    static constexpr float kMinBoardScale = 0.4f;

    // Collection, lane and loss.
    void CheckBallDead(Ball* ball);
    // A ball below the field's bottom line has left the field (nothing can bring it back): one
    // still in play is lost as if it had reached the dead zone, and every such ball is removed.
    // Looked at every kFieldCheckFrames frames (a ball falls far before that matters).
    void CheckBallsOutOfField();
    // Lost balls that have come to rest in the trap are held still (static bodies), so a new
    // loss does not wake the whole pile; when the oldest is taken away they settle again.
    void HoldRestingDeadBalls();
    void ReleaseDeadBalls();
    static constexpr int kFieldCheckFrames = 30;
    // Every flight ends. A ball in flight comes down to the board within a few seconds (from the
    // top of the field it falls in under four); one that has not for kMaxAirFrames frames of
    // play is held up somewhere (on a ledge, wedged in a corner) and could never be collected or
    // lost by itself. And the board cannot steer a ball (where it lands on the board does not
    // change where it goes), so a ball can fall into a loop of the walls and the board that
    // never passes the collector: one player who keeps catching it keeps it for ever, and the
    // game never ends (off the board, against the left wall, up under the HUD's block and back
    // down is one). Of the rallies that ended by themselves in fifteen million frames of the
    // built-in player the longest had 55 bounces; a flight the board has bounced
    // kMaxBoardBounces times is such a loop. Either way the ball counts as lost and is taken
    // away, as a ball that leaves the field is. Paused frames do not count. So no ball stays up
    // longer than a hundred bounces of at most seven seconds each (a fall from the top of the
    // field and back), about 42,000 frames.
    void CheckStalledFlights();
    static constexpr int kMaxAirFrames = 20 * 60;
    static constexpr int kMaxBoardBounces = 100;
    // Called by the board for every flying ball it bounces.
    void OnBallBounced(Ball* ball);
    // World x of the middle between the board's two borders (0 without them).
    float GetFieldMiddleX() const;
    // Scores the ball and shows its points rising from the collector. Balls collected within
    // kScoreTipMergeSeconds of the last points shown add up in that text ("+ 1", "+ 2" become
    // "+ 3", shown afresh), so that a volley reads as one sum rather than a pile of texts.
    void CollectBall(Ball* ball);
    static constexpr double kScoreTipMergeSeconds = 0.5;
    Routine CollectTheBall(Ref<Ball> ball);
    std::vector<Vector3> GetCollectPath(int from) const;
    void RollTheBall(Ball* ball);
    Routine MoveForwardTheBall(Ref<Ball> ball);
    bool NeedForward(int currentIndex, const Ball* ball) const;
    int GetBallListIndex(const Ball* ball) const;
    std::vector<Vector3> GetRollPath(int from) const;

    // Tools.
    void AutoShowTool();
    Routine DoAutoShowTool();
    bool ToolIsShow() const;

    // For the bot, the summary and tests.
    bool IsShootingStarted() const { return mShootingStarted; }
    bool IsGameOverPending() const { return mGameOverPending; }
    uint64_t GetLastGameOverFrame() const { return mLastGameOverFrame; }
    // The flying ball that will reach the board's height first (null when none flies down).
    Ball* GetNextLandingBall(float* landingX = nullptr) const;
    GameObject* GetJumpBoardCollider() const;
    GameObject* GetJumpBoardImage() const;

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void OnDestroy() override;
    void OnDisable() override;
    // Closing the game (window, signal, end of the run) keeps the best score and the challenge
    // progress of the game in play, as giving it up would.
    void OnApplicationQuit() override;
    void Update() override;
    void LateUpdate() override;

protected:
    // Game routines are tracked so that an abandoned game's routines end before a new game
    // starts (a retry starts the new game in the same frame).
    void StartGameRoutine(Routine routine);
    void StopGameRoutines();
    // The input step: touch on the phone, the mouse elsewhere.
    void ReadInput();
    Routine ShowGameOver();
    void InitReleaseBallsKind();
    // The world position of a path point: that of its first child (or the point itself).
    static Vector3 PathPointPosition(const Ref<GameObject>& point);
    // The points from path[from] to path[from + 1] in `steps` equal steps, both ends included.
    static std::vector<Vector3> SegmentPoints(const std::vector<Ref<GameObject>>& path, int from, int steps);
    void SendGameEvent(const std::string& value) const;
    // Stores the best score (the larger of the stored one and this game's) and the challenge
    // progress. At game over, giving up and quitting: a game over may still be continued, and
    // the same game then saves again later.
    void SaveGameRecords();
    int CurrentTargetIndex() const;
    void PruneBallLists();
    // What the lists looked like when they were last pruned (see PruneBallLists).
    uint64_t mPrunedAtRevoked = ~uint64_t{0};
    std::array<size_t, 4> mPrunedSizes{};
    // Launched or spawned in flight: a new flight to watch.
    void BeginFlight(Ball& ball);
    // Frames of play (unpaused) counted by CheckStalledFlights, the clock flights are timed by,
    // and the clock reading before which no flight can have stalled: the balls in flight are
    // looked at only when the earliest of them could be due, not every frame.
    uint64_t mFlightClock = 0;
    uint64_t mNextStallCheck = 0;
    void EndStalledFlight(Ball* ball, const std::string& why);

    std::vector<RoutineHandle> mGameRoutines;
    bool mShootingStarted = false;
    bool mGameOverPending = false;
    uint64_t mLastGameOverFrame = 0;
    // Lost-ball volley rule: the loss count noted when the previous volley was drawn.
    int mLostBallsNoted = 0;
    int mLostBallsThisGame = 0;
    int mFramesToFieldCheck = 0;
    // The points text shown last and what it adds up to.
    Ref<FlyTip> mScoreTip;
    int mScoreTipPoints = 0;
    size_t mToolIndex = 0;
};

} // namespace bb
