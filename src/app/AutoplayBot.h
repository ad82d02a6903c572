#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bb {

class Ball;
class GameObject;
class UIGame;

// The built-in player (--autoplay). It plays through the same input path as a finger: at the end
// of every frame it looks at the screen and queues pointer presses, moves and releases (and
// clicks on controls, found by their bound action like the scripted `press`) for the next frame.
//
//   - Home screen: presses the play control.
//   - Game screen, guide shown: taps the drag guide (first closing a pop-up that covers it).
//   - Playing: keeps a finger on the board and drags it under the flying ball that will come down
//     first, predicted from each ball's position and velocity, the world's gravity and the side
//     walls (found once per game by ray casts at the board's height).
//   - Game over: continues with coins when it has enough (the continue pop-up's coin control),
//     otherwise gives up (back home when the scene has a home screen, else retry) and starts the
//     next game; the challenge-finished pop-up is confirmed; other pop-ups (the own promotion's
//     interstitial among them) are closed. The continue policy changes this: Never gives up at
//     once, Always also tries the free video continue once per game over when the pop-up offers
//     it and the coins are short (the video is watched to its end and then closed).
//   - Rating prompt: picks its rating's star (5 unless told otherwise: a happy player), or
//     answers "later" with rating 0; a store page the good rating opens is looked at and closed.
//
// Skill (0..1) sets how well it plays: how often it looks again at the field (reaction), how far
// off its aim is per ball, and how fast its hand moves. Skill 1 is near perfect, 0 clumsy. Every
// random draw comes from the engine's seeded Random, so a run replays exactly for a seed.
//
// When a game ends and no pop-up offers a way on (a build whose pop-up templates are missing), it
// continues or retries through the game screen's own operations after a few seconds, and says so
// in the log once.
class AutoplayBot {
public:
    // How the bot's skill shows in its play.
    struct Traits {
        int reactionFrames = 1; // frames between two looks at the field
        float aimError = 0;     // standard deviation of the aim, world units, drawn per ball
        float handSpeed = 20;   // fastest board move, world units per second
        float lapse = 0;        // share of the balls it does not notice in time
        int pressDelayFrames = 20; // how long a pop-up or screen is looked at before a press
    };
    static Traits TraitsFor(float skill);

    // What it does at a game over that offers a continue.
    enum class ContinuePolicy { Never, Coins, Always };
    void SetContinuePolicy(ContinuePolicy policy) { mContinuePolicy = policy; }
    // How it answers the rating prompt: 1 to 5 picks that star, 0 answers "later" every time.
    static constexpr int kDefaultRating = 5;
    void SetRating(int stars) { mRating = stars < 0 ? 0 : stars > 5 ? 5 : stars; }
    int GetRating() const { return mRating; }

    struct Stats {
        int guideTaps = 0;
        int presses = 0;   // controls pressed (continue, retry, home, play, close, ...)
        int adsClosed = 0; // full-screen ads of the phone closed
        int continues = 0; // coin continues chosen
        int giveUps = 0;   // games given up at game over
        int directMoves = 0; // game overs handled without a pop-up
        int grips = 0;     // times the finger was put on the board
        int boardMoves = 0; // frames in which the finger moved
    };

    explicit AutoplayBot(float skill);
    ~AutoplayBot();
    AutoplayBot(const AutoplayBot&) = delete;
    AutoplayBot& operator=(const AutoplayBot&) = delete;

    // Hooks into the engine's end-of-frame step; the bot must outlive the engine's frames or be
    // detached (the destructor detaches).
    void Attach(Engine& engine);
    void Detach();

    const Stats& GetStats() const { return mStats; }
    float GetSkill() const { return mSkill; }

private:
    struct Landing {
        Ref<Ball> ball;
        float time = 0; // seconds until it reaches the board
        float x = 0;    // world x of its centre then
    };

    void Think();
    void Play(UIGame& game);
    void HandleMenus(UIGame* game);
    void WatchAd();
    bool HandleGameOverWithoutPopup(UIGame& game);
    bool PressFirstReachable(const char* const* actions, int count);
    bool PressAction(const std::string& action);
    void Grip(Vector2 screen);
    void Release();
    void FindWalls(UIGame& game, float contactY);
    // Every flying ball that will come down to the board, soonest first.
    std::vector<Landing> PredictLandings(const UIGame& game) const;
    // Where the board's centre should go for the landings ahead; false when none can be caught.
    bool PlanCatch(const UIGame& game, const std::vector<Landing>& landings, float boardX, float halfWidth);
    float Gaussian();

    Engine* mEngine = nullptr;
    Engine::ServiceId mService = 0;
    float mSkill;
    Traits mTraits;
    Stats mStats;

    // The finger.
    bool mFingerDown = false;
    Vector2 mFinger;
    // Play.
    Ref<UIGame> mGame;
    uint64_t mGameStartedFrame = 0; // frame the current game was seen with its guide shown
    int mGuideWait = -1;
    uint64_t mNextLook = 0;
    Ref<Ball> mTargetBall;
    double mTargetLandsAt = 0; // game time the target ball was to come down
    std::vector<Ref<Ball>> mOverlooked; // balls it will not go for
    float mTargetX = 0;
    float mAimOffset = 0; // fraction of the board's half width the ball should land off centre
    float mAimError = 0;  // world units
    float mWallLeft = -1e9f, mWallRight = 1e9f;
    float mWallRestitution = 0;
    bool mWallsKnown = false;
    // Menus.
    int mMenuFrames = 0;    // frames the current menu state has been looked at
    int mMenuPause = 0;     // frames to wait after a press
    uint64_t mHandledGameOver = 0;
    uint64_t mAwayFrame = 0; // the last frame a pop-up or an ad stood in front of the game
    // The last game over that a pop-up over the game answered: its continue may still be on its
    // way (a pop-up takes the coins when its exit is over, which a phone ad holds up).
    uint64_t mAnsweredGameOver = 0;
    int mStuckFrames = 0;
    bool mSaidDirect = false;
    ContinuePolicy mContinuePolicy = ContinuePolicy::Coins;
    int mRating = kDefaultRating;
    uint64_t mVideoTriedFor = 0; // the game over whose free video continue it has tried
};

} // namespace bb
