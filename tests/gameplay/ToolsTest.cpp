// The power-up tools on the real game screen: their turns, their show and countdown sequence
// on game time, and what a flying ball that passes through each of them gets.
#include "gameplay/GameFixture.h"

#include "gameplay/BallAddCoin.h"
#include "gameplay/BallDoubleBall.h"
#include "gameplay/BallDoubleSize.h"
#include "gameplay/BallRankUp.h"
#include "gameplay/FlyStar.h"
#include "gameplay/FlyTip.h"
#include "engine/TestCaseName.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"
#include "engine/render/Image.h"
#include "engine/render/Text.h"

#include <fmt/format.h>

#include <cmath>

namespace bb::test {
namespace {

// Frames a base tool stays out: 10 s hidden, 0.3 s growing, 100 fill steps of 0.08 s (each
// ends on the first frame at or after its time), 0.1 s, 0.3 s shrinking.
constexpr int kBaseToolFramesAtLeast = 600 + 18 + 480 + 6 + 18;
// A frame is 1/60 s, so a 0.08 s fill step takes 4.8 frames and ends on a whole frame, the fifth
// at the latest: 100 steps need 480 to 500 frames. The two limits come to 1122 and 1144 frames;
// the last 2 are slack for rounding in the other phases.
constexpr int kBaseToolFramesAtMost = 600 + 18 + 500 + 6 + 18 + 2;

// The helpers look things up through game->mTools, so a test calls Boot() before using them.
class Tools : public GameFixture {
protected:
    // Finds a tool by its dynamic type, so tests don't depend on its place in the list.
    // ADD_FAILURE records the failure without ending the test, so a caller that goes on to use the
    // null result has to check it first.
    template<typename T>
    T* Tool() const
    {
        for (const Ref<BallTool>& tool : game->mTools)
            if (T* t = dynamic_cast<T*>(tool.Get()))
                return t;
        ADD_FAILURE() << "no such tool";
        return nullptr;
    }
    // Returns -1 for a tool that isn't in the list, which can't be confused with a valid turn
    // index.
    int IndexOf(const BallTool* tool) const
    {
        for (size_t i = 0; i < game->mTools.size(); ++i)
            if (game->mTools[i].Get() == tool)
                return static_cast<int>(i);
        return -1;
    }
    // Goes by the active flag, not by isReady or scale, so a tool counts as out from the moment it
    // is shown, including the ten seconds it spends at scale 0. With two active at once, the
    // earlier one in the list is returned.
    BallTool* Active() const
    {
        for (const Ref<BallTool>& tool : game->mTools)
            if (tool->GetGameObject()->ActiveSelf())
                return tool.Get();
        return nullptr;
    }
    // Shows `tool` as the tool routine does and steps until it is ready.
    void ShowReady(BallTool* tool)
    {
        tool->Show({20, -20, 0});
        // Becoming ready takes 600 hidden frames and 18 growing ones, 618 in all, so the limit of
        // 700 is reached only when the sequence is stuck.
        const int frames = FramesUntil([&] { return tool->isReady; }, 700);
        // A failed ASSERT returns from this helper only; the calling test carries on with a tool
        // that isn't ready.
        ASSERT_LT(frames, 700) << "the tool did not become ready";
    }
    static Vector3 Where(const BallTool* tool) { return tool->GetGameObject()->GetWorldPosition(); }
    // Texts floating under the tools' tip parent.
    std::vector<std::string> TipTexts(const BallTool* tool) const
    {
        std::vector<std::string> out;
        // Inactive children are searched too, so a text that is alive but switched off is still
        // counted; the check below drops those already destroyed.
        for (FlyTip* tip : tool->mTipParent->GetComponentsInChildren<FlyTip>(GameObject::Inactive::Include))
            if (tip->GetGameObject()->IsAlive())
                out.push_back(tip->mTipTxt->GetText());
        return out;
    }
    size_t Stars(const BallTool* tool) const
    {
        size_t n = 0;
        for (FlyStar* star : tool->mTipParent->GetComponentsInChildren<FlyStar>(GameObject::Inactive::Include))
            n += star->GetGameObject()->IsAlive() ? 1 : 0;
        return n;
    }
};

TEST_F(Tools, TheyTakeTurnsInListOrderAndTheDoubleSizeToolWaitsForABall)
{
    ASSERT_NE(Boot(), nullptr);
    ASSERT_EQ(game->mTools.size(), 4u);
    game->AutoShowTool();
    Frames(1);
    // One stay of a tool, in frame numbers. A gone of 0 marks a turn that is still running, and
    // the loop below relies on that to tell an open turn from a closed one.
    struct Turn {
        int index;
        uint64_t shown;
        uint64_t gone = 0;
    };
    std::vector<Turn> turns;
    int framesWithout = 0;
    int longestWithout = 0;
    BallDoubleSize* doubleSize = Tool<BallDoubleSize>();
    // Three base turns of at most 1144 frames and a double-size turn of about 1248 make roughly
    // 4680 frames, so 5000 is enough to see the fifth turn begin.
    for (int f = 0; f < 5000; ++f) {
        BallTool* active = Active();
        if (!active) {
            longestWithout = std::max(longestWithout, ++framesWithout);
            if (!turns.empty() && turns.back().gone == 0)
                turns.back().gone = Time::FrameCount();
        } else {
            framesWithout = 0;
            // A new turn starts when there is none yet, when the last one has closed, or when
            // another tool is active. The index comparison catches a handover within a single
            // frame, where Active() never returns null between two tools; the old turn is then
            // closed here with the same frame number that opens the new one.
            if (turns.empty() || turns.back().gone != 0 || turns.back().index != IndexOf(active)) {
                if (!turns.empty() && turns.back().gone == 0)
                    turns.back().gone = Time::FrameCount();
                turns.push_back({IndexOf(active), Time::FrameCount()});
                EXPECT_EQ(active->GetGameObject()->GetLocalPosition(), (Vector3{20, -20, 0}));
            }
        }
        // The fifth turn only has to begin, to show that the order wraps round; its gone stays 0
        // and is not examined.
        if (turns.size() == 5)
            break;
        // Ten seconds after the double-size tool became ready, a ball takes it.
        if (active == doubleSize && doubleSize->isReady && Time::FrameCount() - turns.back().shown == 618 + 600)
            Spawn(Where(doubleSize) + Vector3{0, 0.75f, 0}, {0, -2});
        engine.Frame();
    }
    // Must be an ASSERT: the checks below index turns[0] to turns[4].
    ASSERT_EQ(turns.size(), 5u);
    EXPECT_EQ(turns[0].index, 0);
    EXPECT_EQ(turns[1].index, 1);
    EXPECT_EQ(turns[2].index, 2);
    EXPECT_EQ(turns[3].index, 3);
    EXPECT_EQ(turns[4].index, 0) << "then from the start again";
    EXPECT_LE(longestWithout, 1) << "the next tool is shown at once";
    EXPECT_EQ(game->mTools[3].Get(), doubleSize);
    // Only the first three tools leave on their own timer; index 3 is the double-size tool, whose
    // stay depends on the ball and is measured separately.
    for (int i = 0; i < 3; ++i) {
        const int out = static_cast<int>(turns[static_cast<size_t>(i)].gone - turns[static_cast<size_t>(i)].shown);
        EXPECT_GE(out, kBaseToolFramesAtLeast) << "tool " << i;
        EXPECT_LE(out, kBaseToolFramesAtMost) << "tool " << i;
    }
    // The double-size tool stayed until the ball took it, then left 0.2 s + 0.3 s later.
    const int doubleSizeOut = static_cast<int>(turns[3].gone - turns[3].shown);
    // 618 frames to become ready, 600 of waiting and 30 for leaving make 1248. The tolerance of 8
    // leaves room for the ball's short drop from 0.75 above the tool.
    EXPECT_NEAR(doubleSizeOut, 618 + 600 + 30, 8);
}

TEST_F(Tools, ABaseToolIsHiddenTenSecondsGrowsIsReadyWhileItsRingRunsDownThenShrinksAndLeaves)
{
    ASSERT_NE(Boot(), nullptr);
    BallRankUp* tool = Tool<BallRankUp>();
    ASSERT_NE(tool->mProgressImg.Get(), nullptr);
    tool->Show({20, -20, 0});
    EXPECT_TRUE(tool->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(tool->isReady);
    EXPECT_FLOAT_EQ(tool->mProgressImg->GetFillAmount(), 1.0f);
    // Hidden: active, scale 0, not ready, for ten seconds.
    for (int f = 0; f < 598; ++f) {
        engine.Frame();
        ASSERT_EQ(tool->GetGameObject()->GetLocalScale(), (Vector3{0, 0, 0})) << "frame " << f;
        ASSERT_FALSE(tool->isReady) << "frame " << f;
    }
    // Grows over 0.3 s, then is ready at full size.
    const int growing = FramesUntil([&] { return tool->isReady; }, 60);
    // The loop above stops 2 frames short of the 600 hidden ones, so that rounding at the end of
    // the wait can't fail its scale check. Those 2 are counted here, ahead of the 18 frames of
    // growth.
    EXPECT_NEAR(growing, 2 + 18, 2);
    EXPECT_EQ(tool->GetGameObject()->GetLocalScale(), (Vector3{1, 1, 1}));
    // The ring: 1, 0.99, ..., 0.01, 0, one step every 0.08 s of game time.
    std::vector<float> fills{tool->mProgressImg->GetFillAmount()};
    // Runs parallel to fills: changed[k] is the frame on which fills[k] was first seen, starting
    // with the full ring on the frame the tool became ready.
    std::vector<uint64_t> changed{Time::FrameCount()};
    while (fills.back() > 0.0f && fills.size() < 200) {
        engine.Frame();
        const float fill = tool->mProgressImg->GetFillAmount();
        if (fill != fills.back()) {
            fills.push_back(fill);
            changed.push_back(Time::FrameCount());
        }
        ASSERT_TRUE(tool->isReady);
    }
    // The full ring at the start plus 100 steps down give 101 values.
    ASSERT_EQ(fills.size(), 101u);
    for (size_t k = 0; k < fills.size(); ++k)
        EXPECT_NEAR(fills[k], 1.0f - 0.01f * static_cast<float>(k), 1e-5) << "step " << k;
    // A step of 4.8 frames is seen as 4 or 5 whole frames, depending on where in a frame it falls.
    for (size_t k = 1; k < changed.size(); ++k) {
        EXPECT_GE(changed[k] - changed[k - 1], 4u);
        EXPECT_LE(changed[k] - changed[k - 1], 5u);
    }
    // The single steps alone would allow 100 times 4, or 400 frames. The total rules that out:
    // rounding up to whole frames may lengthen the 8 s countdown but not shorten it.
    EXPECT_GE(changed.back() - changed.front(), 480u);
    // Still ready while it waits 0.1 s and shrinks for 0.3 s, then gone.
    const uint64_t empty = Time::FrameCount();
    FramesUntil([&] { return !tool->GetGameObject()->ActiveSelf(); }, 60);
    EXPECT_FALSE(tool->GetGameObject()->ActiveSelf());
    EXPECT_NEAR(static_cast<double>(Time::FrameCount() - empty), 6.0 + 18.0, 2.0);
}

TEST_F(Tools, BallsBeforeTheToolIsReadyAndRestingBallsAreIgnored)
{
    ASSERT_NE(Boot(), nullptr);
    AudioSystem::Ensure().ClearPlays();
    BallRankUp* tool = Tool<BallRankUp>();
    tool->Show({20, -20, 0});
    // One second into the ten hidden ones, so the tool is active and in place but not ready when
    // the first ball crosses it.
    Frames(60);
    Ball* early = Spawn(Where(tool) + Vector3{0, 0.75f, 0}, {0, -2}, 3);
    Frames(40);
    // A ready tool would have made this rank 4.
    EXPECT_EQ(early->mRank, 3);
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/hit_rank_up.wav"), 0);
    FramesUntil([&] { return tool->isReady; }, 700);
    ASSERT_TRUE(tool->isReady);
    // Taken straight from the pool and placed by hand, without the launch velocity that Spawn is
    // given.
    Ball* resting = BallsPool::Instance()->CreateOneBall();
    resting->SetRank(3);
    resting->GetGameObject()->SetWorldPosition(Where(tool) + Vector3{0, 0.75f, 0});
    resting->SetGravityScale(-1);
    Frames(40);
    EXPECT_EQ(resting->mRank, 3);
    EXPECT_TRUE(TipTexts(tool).empty());
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/hit_rank_up.wav"), 0);
}

TEST_F(Tools, AToolHiddenWithAnAbandonedGameStartsAfreshWhenShownAgain)
{
    ASSERT_NE(Boot(), nullptr);
    BallRankUp* tool = Tool<BallRankUp>();
    tool->Show({20, -20, 0});
    // Stops 10 frames before the hidden phase would end, so a sequence that outlived the retry
    // would give itself away soon afterwards.
    Frames(590);
    game->GameRetry();
    EXPECT_FALSE(tool->GetGameObject()->ActiveSelf());
    // 590 + 60 = 650 frames is past the 618 at which the first sequence would have made the tool
    // ready.
    Frames(60);
    EXPECT_FALSE(tool->isReady) << "the old sequence ended with the tool";
    EXPECT_FALSE(tool->GetGameObject()->ActiveSelf());
    tool->Show({20, -20, 0});
    // Had the second Show resumed the old sequence, the 10 hidden frames left and 18 of growth
    // would have made the tool ready after 28 frames. Still being at scale 0 after 60 shows that
    // the wait began again from zero.
    Frames(60);
    EXPECT_FALSE(tool->isReady);
    EXPECT_EQ(tool->GetGameObject()->GetLocalScale(), (Vector3{0, 0, 0}));
    FramesUntil([&] { return tool->isReady; }, 700);
    EXPECT_TRUE(tool->isReady);
}

// A volley through a tool shows one floating text, shown afresh with each ball, not a stack of
// "x 2"s; a ball that comes once the text has risen away starts a text of its own.
TEST_F(Tools, AVolleyThroughAToolShowsOneTextNotAStack)
{
    ASSERT_NE(Boot(), nullptr);
    BallRankUp* tool = Tool<BallRankUp>();
    ShowReady(tool);
    // The ranks going in are 1, 2, 3 and 4, so the tool raises the last ball to 5, the number
    // expected in the single text.
    for (int i = 0; i < 4; ++i) {
        Spawn(Where(tool) + Vector3{-0.1f, 0.75f, 0}, {0.4f, -2}, 1 + i);
        Frames(9); // 0.15 s: the next ball of the volley
    }
    Frames(30);
    EXPECT_EQ(TipTexts(tool), std::vector<std::string>{"x 5"}) << "the last ball's rank, in one text";
    Frames(120);
    EXPECT_TRUE(TipTexts(tool).empty());
    Spawn(Where(tool) + Vector3{-0.1f, 0.75f, 0}, {0.4f, -2}, 2);
    Frames(30);
    EXPECT_EQ(TipTexts(tool), std::vector<std::string>{"x 3"});
}

enum class Kind { RankUp, DoubleBall, DoubleSize, Coin };

// The rows of kTouches fill these members by position, so adding or moving a member means changing
// every row.
struct TouchCase {
    const char* name;
    Kind tool;
    int rank;
    bool isDouble;
    bool copy;
    int currentTarget;
    // Expected.
    int rankAfter;
    bool doubleAfter;
    // Its length is also the number of copies expected; an empty list means that the number of
    // flying balls must not change.
    std::vector<float> copyDy; // one entry per copy: its vy minus the ball's
    int coins;
    int counted; // events for the current target
    // Set even when sounds is 0, because it then names the sound that must not be heard.
    const char* sound;
    int sounds;
    std::vector<std::string> tips;
    size_t stars;
    bool toolStaysReady;
};

const char* const kRankUpSound = "Sound/hit_rank_up.wav";
const char* const kDoubleBallSound = "Sound/hit_double_ball.wav";
const char* const kDoubleSizeSound = "Sound/hit_double_size.wav";
const char* const kCoinSound = "Sound/hit_coin.wav";

// Copies are treated differently by each tool: the double-ball and double-size tools ignore them,
// the rank-up tool plays its sound and shows a text but leaves the rank alone, and the coin tool
// pays them as usual. A double ball earns two coins and counts twice, yet makes one sound and one
// star.
const TouchCase kTouches[] = {
    {"rank up 3", Kind::RankUp, 3, false, false, 1, 4, false, {}, 0, 1, kRankUpSound, 1, {"x 4"}, 0, true},
    {"rank up to blue", Kind::RankUp, 4, false, false, 6, 5, false, {}, 0, 1, kRankUpSound, 1, {"x 5"}, 0, true},
    {"rank up to purple", Kind::RankUp, 5, false, false, 9, 6, false, {}, 0, 1, kRankUpSound, 1, {"x 6"}, 0, true},
    {"rank up 9", Kind::RankUp, 9, false, false, 6, 10, false, {}, 0, 0, kRankUpSound, 1, {"x 10"}, 0, true},
    // A rank-10 ball wraps to 5 and spawns a rank-5 copy; the copy, born inside the tool,
    // touches it too: it counts for "Touch  upgrade" but keeps its rank, and its "x 5" shows in
    // the ball's text (one text, not two on top of each other).
    {"rank up 10", Kind::RankUp, 10, false, false, 6, 5, false, {1.5f}, 0, 1, kRankUpSound, 2, {"x 5"}, 0, true},
    {"rank up 10 double", Kind::RankUp, 10, true, false, 1, 5, true, {1.5f}, 0, 2, kRankUpSound, 2, {"x 5"}, 0, true},
    {"rank up copy", Kind::RankUp, 3, false, true, 1, 3, false, {}, 0, 1, kRankUpSound, 1, {"x 3"}, 0, true},
    {"extra ball", Kind::DoubleBall, 2, false, false, 4, 2, false, {1.5f}, 0, 1, kDoubleBallSound, 1, {"Extra Ball"}, 0, true},
    {"extra double ball", Kind::DoubleBall, 2, true, false, 4, 2, true, {1.5f}, 0, 1, kDoubleBallSound, 1, {"Extra Ball"}, 0, true},
    {"extra ball copy", Kind::DoubleBall, 2, false, true, 4, 2, false, {}, 0, 0, kDoubleBallSound, 0, {}, 0, true},
    {"double size", Kind::DoubleSize, 3, false, false, 0, 3, true, {}, 0, 0, kDoubleSizeSound, 1, {"Double Size"}, 0, false},
    {"double size split", Kind::DoubleSize, 3, true, false, 0, 3, false, {1.5f, -1.5f}, 0, 0, kDoubleSizeSound, 1, {"Double Size"}, 0, false},
    {"double size copy", Kind::DoubleSize, 3, false, true, 0, 3, false, {}, 0, 0, kDoubleSizeSound, 0, {}, 0, true},
    {"coin", Kind::Coin, 1, false, false, 8, 1, false, {}, 1, 1, kCoinSound, 1, {}, 1, true},
    {"coin double", Kind::Coin, 1, true, false, 8, 1, true, {}, 2, 2, kCoinSound, 1, {}, 1, true},
    {"coin copy", Kind::Coin, 4, false, true, 8, 4, false, {}, 1, 1, kCoinSound, 1, {}, 1, true},
};

class ToolTouch : public Tools, public ::testing::WithParamInterface<TouchCase> {
protected:
    BallTool* TheTool(Kind kind) const
    {
        switch (kind) {
        case Kind::RankUp: return Tool<BallRankUp>();
        case Kind::DoubleBall: return Tool<BallDoubleBall>();
        case Kind::DoubleSize: return Tool<BallDoubleSize>();
        case Kind::Coin: return Tool<BallAddCoin>();
        }
        // Reached only by a value outside the enumerators; the test asserts on the null.
        return nullptr;
    }
};

TEST_P(ToolTouch, AFlyingBallThroughAReadyToolGetsItsEffect)
{
    const TouchCase& c = GetParam();
    // Comes before Boot() so that the game starts with the wanted target as the current one, which
    // the ASSERT on the index confirms.
    FinishTargetsBefore(c.currentTarget);
    ASSERT_NE(Boot(), nullptr);
    ASSERT_EQ(Targets().mCurrentTargetIndex(), c.currentTarget);
    BallTool* tool = TheTool(c.tool);
    ASSERT_NE(tool, nullptr);
    ShowReady(tool);
    // The starting values are read once the tool is ready and before the ball exists, so the
    // differences below belong to this ball and its copies alone.
    const int coins = Coins();
    const int counted = Targets().GetDataGameTarget()[static_cast<size_t>(c.currentTarget)].currentAmount;
    AudioSystem::Ensure().ClearPlays();

    // Falling 0.75 at speed 2 takes about 0.375 s, in which the ball drifts 0.15 sideways, from
    // -0.1 to about +0.05: it passes close to the middle of the tool.
    const Vector3 at = Where(tool) + Vector3{-0.1f, 0.75f, 0};
    Ball* ball = c.copy ? SpawnCopy(at, {0.4f, -2}, c.rank) : Spawn(at, {0.4f, -2}, c.rank, c.isDouble);
    // Read after the ball is spawned, so any growth is due to copies, and the first copy is found
    // at index flying.
    const size_t flying = game->mFlyBalls.size();
    // Until the ball has passed through; copies are checked in the frame they appear.
    bool copiesChecked = c.copyDy.empty();
    for (int f = 0; f < 45; ++f) {
        engine.Frame();
        // Only the first frame with copies will do: a copy moves 1 unit/s faster sideways than the
        // ball, so one frame later they would be about 0.017 apart, far beyond the 1e-4 allowed.
        if (!copiesChecked && game->mFlyBalls.size() > flying) {
            copiesChecked = true;
            ASSERT_EQ(game->mFlyBalls.size(), flying + c.copyDy.size());
            const Vector2 v = ball->GetBodyVelocity();
            for (size_t i = 0; i < c.copyDy.size(); ++i) {
                Ball* copy = game->mFlyBalls[flying + i].Get();
                ASSERT_NE(copy, nullptr);
                EXPECT_TRUE(copy->isCopy);
                EXPECT_EQ(copy->mRank, c.rankAfter);
                EXPECT_EQ(copy->isDouble, c.doubleAfter) << "copy " << i;
                EXPECT_TRUE(Contains(game->mPoolBalls, copy));
                EXPECT_EQ(copy->GetGameObject()->GetLayer(), LayerManager::Instance()->LayerFlyBall);
                const Vector3 p = copy->GetGameObject()->GetWorldPosition();
                const Vector3 b = ball->GetGameObject()->GetWorldPosition();
                EXPECT_NEAR(p.x, b.x, 1e-4);
                EXPECT_NEAR(p.y, b.y, 1e-4);
                const Vector2 cv = copy->GetBodyVelocity();
                EXPECT_NEAR(cv.x, v.x + 1.0f, 1e-4) << "copy " << i;
                // For example, with the ball at vy -2 the split's two copies, 1.5 and -1.5, leave
                // at -0.5 and -3.5.
                EXPECT_NEAR(cv.y, v.y + c.copyDy[i], 1e-4) << "copy " << i;
            }
        }
    }
    // The flag starts out true when no copies are expected, so this fails only if expected ones
    // never came.
    EXPECT_TRUE(copiesChecked) << "no copy appeared";
    if (c.copyDy.empty()) {
        EXPECT_EQ(game->mFlyBalls.size(), flying);
    }
    EXPECT_EQ(ball->mRank, c.rankAfter);
    EXPECT_EQ(ball->isDouble, c.doubleAfter);
    const float scale = c.doubleAfter ? 1.3f : 1.0f;
    EXPECT_FLOAT_EQ(ball->GetGameObject()->GetLocalScale().x, scale);
    // Ranks start at 1 and the colour table at 0, so rank 5 uses entry 4.
    EXPECT_EQ(ball->GetTrailColor(), Ball::RankColors()[static_cast<size_t>(c.rankAfter - 1)]);
    EXPECT_EQ(Coins() - coins, c.coins);
    EXPECT_EQ(game->mCoinsTxt->GetText(), std::to_string(Coins()));
    EXPECT_EQ(Targets().GetDataGameTarget()[static_cast<size_t>(c.currentTarget)].currentAmount - counted, c.counted);
    EXPECT_EQ(AudioSystem::Ensure().CountPlays(c.sound), c.sounds);
    EXPECT_EQ(TipTexts(tool), c.tips);
    EXPECT_EQ(Stars(tool), c.stars);
    EXPECT_EQ(tool->isReady, c.toolStaysReady);
    if (!c.toolStaysReady) {
        // The double-size tool leaves once taken: 0.2 s, then a 0.3 s shrink.
        FramesUntil([&] { return !tool->GetGameObject()->ActiveSelf(); }, 60);
        EXPECT_FALSE(tool->GetGameObject()->ActiveSelf());
    } else {
        // 45 + 30 = 75 frames is well inside the 480 or more that a base tool stays ready, so a
        // tool missing here left because of the ball and not by its timer.
        Frames(30);
        EXPECT_TRUE(tool->GetGameObject()->ActiveSelf());
    }
}

// GoogleTest needs unique names without spaces, so the row's index and its readable name both go
// through CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, ToolTouch, ::testing::ValuesIn(kTouches),
                         [](const ::testing::TestParamInfo<TouchCase>& i) { return CaseName(i.index, i.param.name); });

TEST_F(Tools, AReadyToolChangesEveryBallThatPassesUntilItLeaves)
{
    FinishTargetsBefore(8);
    ASSERT_NE(Boot(), nullptr);
    BallAddCoin* coin = Tool<BallAddCoin>();
    ShowReady(coin);
    const int before = Coins();
    // Three balls 20 frames apart take 60 frames, a small part of the ready time, so all of them
    // meet the same showing of the tool. Each is a plain rank-1 ball worth one coin.
    for (int i = 0; i < 3; ++i) {
        Spawn(Where(coin) + Vector3{0, 0.75f, 0}, {0, -2}, 1);
        Frames(20);
    }
    EXPECT_EQ(Coins() - before, 3);
    EXPECT_EQ(Targets().GetDataGameTarget()[8].currentAmount, 3);
    // The progress text must follow the same count as the target data, not just the coin total.
    EXPECT_EQ(game->mChallengeProgressText->GetText(), "3/500");
}

} // namespace
} // namespace bb::test
