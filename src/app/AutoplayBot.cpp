#include "app/AutoplayBot.h"

#include "gameplay/Ball.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/UIGame.h"
#include "promotion/SelfAdInterstitial.h"
#include "screens/UIControl.h"
#include "screens/UITipRate.h"
#include "screens/UITipShareResult.h"
#include "data/DataUser.h"
#include "device/AdNetworks.h"
#include "device/DeviceBridge.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/EventSystem.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace bb {

namespace {

constexpr float kBoardTop = 16.0f;        // UI units: the flat top of the board's collider
constexpr float kAimSpread[2] = {0.1f, 0.45f}; // landing off centre, as a fraction of the half width
constexpr float kScreenMargin = 6.0f;     // pixels: the finger is lifted and put back before the edge
constexpr int kDirectAfterFrames = 180;   // game over with no way on offered: wait 3 s
constexpr int kStuckReportFrames = 600;
constexpr float kCatchCover = 0.9f;      // of the half width: a ball that far off centre still bounces
constexpr float kClusterHorizon = 0.6f;  // seconds after the first ball: later ones caught with it
constexpr float kLookAhead = 3.0f;       // balls weighed beyond the first, at skill 1
constexpr double kNewLandingGap = 0.3;   // seconds: a landing this much later than planned is a new one

// Whether a press at the centre of `control` would reach it (nothing drawn over it takes the hit).
bool Reachable(const GameObject* control, Vector2& at)
{
    if (!control || !EventSystem::ScreenPointOf(control, at))
        return false;
    const EventSystem* events = EventSystem::Find();
    if (!events)
        return true;
    const GameObject* top = events->RaycastTop(at);
    return top && (top == control || top->IsDescendantOf(control));
}

float BallRadius(const Ball& ball)
{
    const GameObject* object = ball.GetGameObject();
    const auto* circle = object->GetComponent<CircleCollider2D>();
    const Vector2 scale = object->GetLossyScale();
    const float s = std::max(std::fabs(scale.x), std::fabs(scale.y));
    return (circle ? circle->GetRadius() : 20.0f) * s;
}

float BallRestitution(const Ball& ball)
{
    const auto* circle = ball.GetGameObject()->GetComponent<CircleCollider2D>();
    return circle ? circle->GetMaterial()->GetBounciness() : 0.8f;
}

// The nearest solid static surface along a ray (walls: sensors and moving bodies are passed).
class WallRay : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2&, float fraction) override
    {
        if (fixture->IsSensor() || fixture->GetBody()->GetType() != b2_staticBody)
            return -1.0f;
        hit = true;
        x = point.x;
        restitution = fixture->GetRestitution();
        return fraction;
    }
    bool hit = false;
    float x = 0;
    float restitution = 0;
};

// x after `time` seconds of flight at speed vx between two walls (centre limits), each bounce
// keeping `restitution` of the sideways speed.
float FoldBetweenWalls(float x, float vx, float time, float left, float right, float restitution)
{
    for (int bounce = 0; bounce < 8 && time > 0; ++bounce) {
        if (vx > 0 && right < 1e8f) {
            const float hit = (right - x) / vx;
            if (hit >= time)
                return x + vx * time;
            x = right;
            time -= std::max(hit, 0.0f);
            vx = -vx * restitution;
        } else if (vx < 0 && left > -1e8f) {
            const float hit = (left - x) / vx;
            if (hit >= time)
                return x + vx * time;
            x = left;
            time -= std::max(hit, 0.0f);
            vx = -vx * restitution;
        } else {
            return x + vx * time;
        }
    }
    return x;
}

} // namespace

AutoplayBot::Traits AutoplayBot::TraitsFor(float skill)
{
    const float s = std::clamp(skill, 0.0f, 1.0f);
    const float clumsy = 1.0f - s;
    Traits t;
    t.reactionFrames = 1 + static_cast<int>(std::lround(19.0f * clumsy)); // 1 .. 20 frames (a third of a second)
    t.aimError = 0.03f + 1.2f * clumsy;                                    // 0.03 .. 1.23 world units
    t.lapse = 0.002f + 0.06f * clumsy + 0.24f * clumsy * clumsy;           // 0.2 % .. 30 % of the balls
    t.handSpeed = 2.5f + 22.5f * s;                                        // 2.5 .. 25 world units a second
    t.pressDelayFrames = 15 + static_cast<int>(std::lround(45.0f * clumsy));
    return t;
}

AutoplayBot::AutoplayBot(float skill) : mSkill(std::clamp(skill, 0.0f, 1.0f)), mTraits(TraitsFor(skill)) {}

AutoplayBot::~AutoplayBot() { Detach(); }

void AutoplayBot::Attach(Engine& engine)
{
    Detach();
    mEngine = &engine;
    mService = engine.AddService(FramePhase::EndFrame, [this] { Think(); });
    Log::Info("AutoplayBot: playing with skill {:.2f} (looks every {} frames, aim error {:.2f}, hand {:.1f}/s)",
              mSkill, mTraits.reactionFrames, mTraits.aimError, mTraits.handSpeed);
    Log::Info("AutoplayBot: overlooks {:.1f} % of the balls", 100.0f * mTraits.lapse);
}

void AutoplayBot::Detach()
{
    if (!mEngine)
        return;
    if (Engine::Exists() && &Engine::Current() == mEngine)
        mEngine->RemoveService(mService);
    Log::Info("AutoplayBot: {} guide taps, {} presses, {} coin continues, {} games given up, {} game overs "
              "without a pop-up, {} ads closed, {} grips, {} frames of board moves; {} games, {} shots, {} collected, "
              "{} lost",
              mStats.guideTaps, mStats.presses, mStats.continues, mStats.giveUps, mStats.directMoves, mStats.adsClosed,
              mStats.grips, mStats.boardMoves, GameRunStats::Games(), GameRunStats::Shots(), GameRunStats::Collected(),
              GameRunStats::Lost());
    mEngine = nullptr;
    mService = 0;
}

float AutoplayBot::Gaussian()
{
    const float u1 = std::max(Random::Value(), 1e-7f);
    const float u2 = Random::Value();
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

// Runs at the end of frame N; what it queues is read at the start of frame N + 1.
void AutoplayBot::Think()
{
    // A full-screen ad of the phone is in front of the game, which stands still behind it.
    if (const AdNetworks* ads = DeviceBridge::GetAdNetworks(); ads && ads->IsFullScreenAdShowing()) {
        Release();
        mAwayFrame = Time::FrameCount();
        WatchAd();
        return;
    }
    UIGame* game = UIGame::Current();
    const bool shown = game && game->GetGameObject()->ActiveInHierarchy() && game->IsShow();
    bool popup = false;
    if (shown)
        for (const Ref<UIFloatDialog>& dialog : game->GetFloatSonDialog())
            popup = popup || static_cast<bool>(dialog);
    if (popup && game->GetLastGameOverFrame() != 0)
        mAnsweredGameOver = game->GetLastGameOverFrame();
    // A pop-up that came up over another screen just as the game was shown floats over the game
    // without pausing it: the new game waits for the guide's tap below it.
    Vector2 at;
    const GameObject* guide = shown ? game->mDragGuide.Get() : nullptr;
    const bool guideCovered = guide && guide->ActiveInHierarchy() && !Reachable(guide, at) && mGuideWait <= 0;
    if (shown && !popup && !guideCovered && !game->gamePause && !game->gameGiveUp) {
        mMenuFrames = 0;
        mMenuPause = 0;
        Play(*game);
        return;
    }
    Release();
    mAwayFrame = Time::FrameCount();
    HandleMenus(shown ? game : nullptr);
}

void AutoplayBot::Play(UIGame& game)
{
    if (mGame.Get() != &game) {
        mGame = Ref<UIGame>(&game);
        mWallsKnown = false;
    }
    GameObject* guide = game.mDragGuide.Get();
    if (guide && guide->ActiveInHierarchy()) {
        // A new game waits for its first touch: look at it for a moment, then tap the guide.
        Release();
        mWallsKnown = false;
        mTargetBall = {};
        if (mGuideWait < 0)
            mGuideWait = mTraits.pressDelayFrames + Random::Range(0, mTraits.pressDelayFrames + 1);
        if (mGuideWait-- > 0)
            return;
        Vector2 at;
        if (Reachable(guide, at)) {
            EventSystem::QueueClick(mEngine->GetInput(), guide);
            mStats.guideTaps += 1;
            Log::Info("AutoplayBot: frame {}: tap the drag guide", Time::FrameCount());
        }
        mGuideWait = 30; // the tap lands over the next two frames
        return;
    }
    mGuideWait = -1;

    size_t inPlay = 0;
    for (const Ref<Ball>& ball : game.mPoolBalls)
        inPlay += ball ? 1 : 0;
    if (game.IsGameOverPending() || inPlay == 0) {
        Release();
        HandleGameOverWithoutPopup(game);
        return;
    }
    mStuckFrames = 0;

    GameObject* board = game.mJumpBoard.Get();
    if (!board)
        return;
    const Vector3 boardPos = board->GetWorldPosition();
    const float unit = std::fabs(board->GetLossyScale().x); // world units per UI unit
    const float halfWidth = 0.5f * UIGame::kBoardWidth * game.GetJumpBoardScale() * unit;
    if (!mWallsKnown)
        FindWalls(game, boardPos.y + (kBoardTop + 20.0f) * unit);

    if (!mFingerDown) {
        Grip(EventSystem::WorldToScreen(boardPos.XY()));
        return;
    }

    const uint64_t frame = Time::FrameCount();
    if (frame >= mNextLook) {
        mNextLook = frame + static_cast<uint64_t>(mTraits.reactionFrames);
        if (!PlanCatch(game, PredictLandings(game), boardPos.x, halfWidth)) {
            mTargetBall = {};
            mTargetX = boardPos.x;
        }
    }

    const float maxStep = mTraits.handSpeed * Time::FixedDeltaTime();
    const float step = std::clamp(mTargetX - boardPos.x, -maxStep, maxStep);
    if (std::fabs(step) < 1e-4f)
        return;
    const float pixels = EventSystem::WorldToScreen({boardPos.x + step, boardPos.y}).x -
                         EventSystem::WorldToScreen(boardPos.XY()).x;
    const Vector2 next{mFinger.x + pixels, mFinger.y};
    if (next.x < kScreenMargin || next.x > static_cast<float>(Screen::kWidth) - kScreenMargin) {
        Release(); // out of room: lift the finger and put it back on the board next frame
        return;
    }
    mEngine->GetInput().QueuePointerMove(next);
    mFinger = next;
    mStats.boardMoves += 1;
}

// A game over that offers no pop-up (a build without the pop-up templates): after a few seconds
// continue or retry through the game screen itself, as the pop-up's controls would.
bool AutoplayBot::HandleGameOverWithoutPopup(UIGame& game)
{
    const uint64_t over = game.GetLastGameOverFrame();
    if (over == 0 || over == mHandledGameOver || over == mAnsweredGameOver || game.IsGameOverPending())
        return false;
    // Counted from the game over, or from the last pop-up or ad in front of the game: a pop-up
    // that is closing on its way back to the game (the continue after a video) is no longer
    // listed over it, and the game goes on by itself once it has closed.
    if (Time::FrameCount() < std::max(over, mAwayFrame) + kDirectAfterFrames)
        return false;
    mHandledGameOver = over;
    mStats.directMoves += 1;
    const DataUser* user = DataUser::Instance();
    const bool canPay = mContinuePolicy != ContinuePolicy::Never && user &&
                        user->GetDataUser().coins >= UIGame::kContinueCost;
    if (!mSaidDirect) {
        Log::Warn("AutoplayBot: game over without a continue pop-up; continuing or retrying through the game screen");
        mSaidDirect = true;
    }
    if (canPay) {
        mStats.continues += 1;
        Log::Info("AutoplayBot: frame {}: continue with coins", Time::FrameCount());
        game.GameContinue();
    } else {
        mStats.giveUps += 1;
        Log::Info("AutoplayBot: frame {}: give up and retry", Time::FrameCount());
        game.GameRetry();
    }
    return true;
}

void AutoplayBot::HandleMenus(UIGame* game)
{
    if (mMenuPause > 0) {
        --mMenuPause;
        return;
    }
    if (++mMenuFrames < mTraits.pressDelayFrames)
        return;
    const DataUser* user = DataUser::Instance();
    const bool canPay = mContinuePolicy != ContinuePolicy::Never && user &&
                        user->GetDataUser().coins >= UIGame::kContinueCost;
    const UIControl* control = UIControl::gUIControl.Get();
    const bool hasHome = control && control->uiHome;
    const char* giveUp = hasHome ? "UIContinue.BackHome" : "UIContinue.Retry";
    // The free video continue, once per game over: when it did not bring the game back, the
    // continue pop-up is there again and the bot gives up.
    const uint64_t over = game ? game->GetLastGameOverFrame() : 0;
    const bool tryVideo = mContinuePolicy == ContinuePolicy::Always && !canPay && over != 0 && over != mVideoTriedFor;
    // In order of preference; a control covered by another pop-up is passed over. The rating
    // prompt opens over the game-over pop-ups; the phone's sheets (the store page a good rating
    // opens, a share sheet) are in front of everything.
    std::vector<const char*> choices{"DeviceStoreSheet.Close", "DeviceShareSheet.Cancel",
                                     mRating == 0 ? "UITipRate.Close" : UITipRate::kStarActions[mRating - 1],
                                     "UITipChallengeFinish.OK"};
    if (canPay)
        choices.push_back("UIContinue.Continue");
    else if (tryVideo)
        choices.insert(choices.end(), {"UIContinue.FreeVideo", giveUp}); // give up when it is not offered
    else
        choices.push_back(giveUp);
    if (mContinuePolicy == ContinuePolicy::Always) {
        // Watched to its end for the reward: the test video's close control appears only then.
        // No video to be had: its tips are closed and the continue pop-up is there again.
        choices.insert(choices.end(), {"UITipVideoContinue.WatchVideoToContinueGame", "TestAd.Close",
                                       "UITipVideoUnavailable.Close", "UITipVideoOpen.Close"});
    }
    // The own promotion's interstitial is one of the game's pop-ups: closed after a look, like a
    // phone's still ad.
    choices.insert(choices.end(), {SelfAdInterstitial::kCloseAction, "UIPause.ContinueGame", "UITipGetGift.OKBtn", UITipShareResult::kCloseAction,
                                   "UIHome.ShowGame", "UIFloatDialog.Close"});
    if (PressFirstReachable(choices.data(), static_cast<int>(choices.size()))) {
        mMenuFrames = 0;
        mMenuPause = mTraits.pressDelayFrames;
        mStuckFrames = 0;
        return;
    }
    if (++mStuckFrames == kStuckReportFrames)
        Log::Warn("AutoplayBot: frame {}: a pop-up is open over the {} and none of its controls is known",
                  Time::FrameCount(), game ? "game" : "screens");
}

// Like a player after the coins: a still ad is closed after a look, a video is watched until its
// close control comes.
void AutoplayBot::WatchAd()
{
    if (mMenuPause > 0) {
        --mMenuPause;
        return;
    }
    if (++mMenuFrames < mTraits.pressDelayFrames)
        return;
    if (PressAction("TestAd.Close")) {
        mStats.adsClosed += 1;
        mMenuFrames = 0;
        mMenuPause = mTraits.pressDelayFrames;
    }
}

bool AutoplayBot::PressFirstReachable(const char* const* actions, int count)
{
    for (int i = 0; i < count; ++i)
        if (PressAction(actions[i]))
            return true;
    return false;
}

bool AutoplayBot::PressAction(const std::string& action)
{
    GameObject* control = EventSystem::FindControlByAction(action);
    Vector2 at;
    if (!Reachable(control, at))
        return false;
    if (!EventSystem::QueueClick(mEngine->GetInput(), control))
        return false;
    mStats.presses += 1;
    if (action == "UIContinue.FreeVideo")
        if (const UIGame* game = UIGame::Current())
            mVideoTriedFor = game->GetLastGameOverFrame();
    if (action == "UIContinue.Continue")
        mStats.continues += 1;
    else if (action == "UIContinue.BackHome" || action == "UIContinue.Retry")
        mStats.giveUps += 1;
    Log::Info("AutoplayBot: frame {}: press {} ({})", Time::FrameCount(), action, control->GetPath());
    return true;
}

void AutoplayBot::Grip(Vector2 screen)
{
    screen.x = std::clamp(screen.x, kScreenMargin * 2, static_cast<float>(Screen::kWidth) - kScreenMargin * 2);
    screen.y = std::clamp(screen.y, 1.0f, static_cast<float>(Screen::kHeight) - 1.0f);
    mEngine->GetInput().QueuePointerButton(0, true, screen);
    mFinger = screen;
    mFingerDown = true;
    mStats.grips += 1;
}

void AutoplayBot::Release()
{
    if (!mFingerDown)
        return;
    mEngine->GetInput().QueuePointerButton(0, false, mFinger);
    mFingerDown = false;
}

void AutoplayBot::FindWalls(UIGame& game, float y)
{
    mWallsKnown = true;
    mWallLeft = -1e9f;
    mWallRight = 1e9f;
    mWallRestitution = 0;
    GameObject* board = game.mJumpBoard.Get();
    if (!board)
        return;
    b2World& world = game.GetGameObject()->GetScene().GetPhysics().GetB2World();
    const float x = board->GetWorldPosition().x;
    for (const float dir : {-1.0f, 1.0f}) {
        WallRay ray;
        world.RayCast(&ray, b2Vec2(x, y), b2Vec2(x + dir * 50.0f, y));
        if (!ray.hit)
            continue;
        (dir < 0 ? mWallLeft : mWallRight) = ray.x;
        mWallRestitution = std::max(mWallRestitution, ray.restitution);
    }
}

std::vector<AutoplayBot::Landing> AutoplayBot::PredictLandings(const UIGame& game) const
{
    std::vector<Landing> out;
    const GameObject* board = game.mJumpBoard.Get();
    if (!board)
        return out;
    const float unit = std::fabs(board->GetLossyScale().x);
    const float top = board->GetWorldPosition().y + kBoardTop * unit;
    const Vector2 gravity = game.GetGameObject()->GetScene().GetPhysics().GetGravity();
    for (const Ref<Ball>& ref : game.mFlyBalls) {
        const Ball* ball = ref.Get();
        const Rigidbody2D* body = ball ? ball->GetBody() : nullptr;
        if (!body || !body->IsSimulated())
            continue;
        const float r = BallRadius(*ball);
        const Vector2 p = body->GetPosition();
        const Vector2 v = body->GetVelocity();
        if (p.y < top)
            continue; // under the board's top already: it is lost
        // y(t) = p.y + v.y t + a t^2 / 2 reaches the contact height; the later root is the way down.
        const float a = gravity.y * body->GetGravityScale();
        const float dy = p.y - (top + r);
        float t;
        if (std::fabs(a) < 1e-6f) {
            if (v.y >= -1e-6f)
                continue;
            t = -dy / v.y;
        } else {
            const float disc = v.y * v.y - 2.0f * a * dy;
            if (disc < 0)
                continue; // never comes down to the board
            const float root = std::sqrt(disc);
            t = std::max((-v.y - root) / a, (-v.y + root) / a);
        }
        if (!(t >= 0) || !std::isfinite(t))
            t = 0;
        const float restitution = std::max(mWallRestitution, BallRestitution(*ball));
        out.push_back({ref, t, FoldBetweenWalls(p.x, v.x, t, mWallLeft + r, mWallRight - r, restitution)});
    }
    std::sort(out.begin(), out.end(), [](const Landing& l, const Landing& r) { return l.time < r.time; });
    return out;
}

// The ball to catch next: of the first few the board can still get under, the one that leaves
// the most catches after it when the board then goes from ball to ball (the better the player,
// the more balls it weighs; a clumsy one takes the first it can reach). Balls that come down soon
// after it and close enough are caught with it (the board goes where it covers them all). The
// ball's landing spot on the board is drawn once per catch, off centre to either side, plus the
// player's aim error.
bool AutoplayBot::PlanCatch(const UIGame& game, const std::vector<Landing>& landings, float boardX, float halfWidth)
{
    // Where the board's centre may go (plain names, not a structured binding: lambdas below use them).
    const auto range = game.GetJumpBoardRange();
    const float lo = range.first;
    const float hi = range.second;
    const float cover = halfWidth * kCatchCover;
    const float speed = mTraits.handSpeed;
    // Whether the board at `from` (at time `now`) can be under landing `l`, and where it then is.
    auto reach = [&](const Landing& l, float from, float now, float& at) {
        const float centre = std::clamp(l.x, lo, hi);
        if (std::fabs(l.x - centre) > cover)
            return false; // beyond the board's reach at the border
        at = std::clamp(from, std::max(l.x - cover, lo), std::min(l.x + cover, hi));
        return std::fabs(at - from) <= speed * std::max(l.time - now, 0.0f) + 1e-3f;
    };
    const int candidates = 1 + static_cast<int>(std::lround(kLookAhead * mSkill));
    auto overlooked = [this](const Landing& l) {
        return std::find(mOverlooked.begin(), mOverlooked.end(), l.ball) != mOverlooked.end();
    };
    std::erase_if(mOverlooked, [](const Ref<Ball>& b) { return b.IsEmpty(); });
    const Landing* first = nullptr;
    int bestCatches = -1;
    int tried = 0;
    for (size_t i = 0; i < landings.size() && tried < candidates; ++i) {
        float at;
        if (overlooked(landings[i]) || !reach(landings[i], boardX, 0, at))
            continue;
        ++tried;
        int catches = 1;
        float now = landings[i].time;
        for (size_t j = i + 1; j < landings.size() && candidates > 1; ++j) {
            float next;
            if (reach(landings[j], at, now, next))
                at = next, now = landings[j].time, ++catches;
        }
        if (catches > bestCatches) {
            bestCatches = catches;
            first = &landings[i];
        }
    }
    if (!first)
        return false;
    // A new ball, or the same one coming down again after a bounce: a new catch.
    const double landsAt = Time::Now() + first->time;
    if (!(first->ball == mTargetBall) || landsAt > mTargetLandsAt + kNewLandingGap) {
        if (Random::Value() < mTraits.lapse) {
            // A moment of inattention: this ball goes unnoticed until it is too late.
            mOverlooked.push_back(first->ball);
            return PlanCatch(game, landings, boardX, halfWidth);
        }
        mTargetBall = first->ball;
        mTargetLandsAt = landsAt;
        const float side = Random::Value() < 0.5f ? -1.0f : 1.0f;
        mAimOffset = side * Random::Range(kAimSpread[0], kAimSpread[1]);
        mAimError = mTraits.aimError > 0 ? Gaussian() * mTraits.aimError : 0.0f;
    }
    // The centres that catch the first ball, narrowed by each later ball that still fits.
    float catchLo = std::max(first->x - cover, lo), catchHi = std::min(first->x + cover, hi);
    const float horizon = first->time + kClusterHorizon * mSkill;
    for (const Landing& l : landings) {
        if (&l == first || l.time < first->time || l.time > horizon)
            continue;
        const float a = std::max(catchLo, l.x - cover), b = std::min(catchHi, l.x + cover);
        if (a <= b)
            catchLo = a, catchHi = b;
    }
    const float wanted = first->x - mAimOffset * halfWidth;
    mTargetX = std::clamp(std::clamp(wanted, catchLo, catchHi) + mAimError, lo, hi);
    return true;
}

} // namespace bb
