/*
 * Checks the challenge screen: a list of ten targets and a chooser of eleven opening sets, both
 * driven by the progress stored in DataGameTarget. A test stores its progress first, then opens
 * the screen from home and reads back looks, labels and scroll positions. Finishing target n opens
 * set n + 1, while set 0 is open from the start. Where progress changes during a test, the screen
 * is closed and opened again before it is read. Other tests follow the chosen set to the disk and
 * into a new game.
 */
#include "screens/UIChallengeItem.h"
#include "screens/UIStartWithItem.h"
#include "screens/UITipChallenge.h"
#include "ui/UIScrollRectController.h"

#include "gameplay/Ball.h"
#include "gameplay/UIGame.h"

#include "data/Define.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Text.h"
#include "screens/ScreenTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bb::test {
namespace {

// The three states of a chooser card, each standing for one of the card's objects mLock, mOpened
// and mUsed.
enum Look { Locked, Opened, Used };

class ChallengeScreenTest : public MainSceneFixture {
protected:
    void OpenChallenges()
    {
        LoadMain();
        ClickAction("UIHome.ShowChallenge");
        ASSERT_TRUE(Challenge()->IsShow());
        ASSERT_FALSE(Home()->IsShow());
        // The sizes are asserted here because Set and Row index these lists without a range check
        // of their own.
        ASSERT_EQ(Challenge()->challengeItemList.size(), 10u);
        ASSERT_EQ(Challenge()->StartWithItemList.size(), 11u);
    }
    UIStartWithItem* Set(int id) const { return Challenge()->StartWithItemList[static_cast<size_t>(id)].Get(); }
    UIChallengeItem* Row(int id) const { return Challenge()->challengeItemList[static_cast<size_t>(id)].Get(); }
    // The look of every chooser card; exactly one look may be visible.
    std::vector<Look> SetLooks() const
    {
        std::vector<Look> looks;
        for (const Ref<UIStartWithItem>& item : Challenge()->StartWithItemList) {
            // The flags are added up so that a card showing two looks, or none, fails with its
            // path. Without this the choice below would hide it, since it takes the first match.
            const int visible = (item->mLock->ActiveSelf() ? 1 : 0) + (item->mOpened->ActiveSelf() ? 1 : 0) +
                                (item->mUsed->ActiveSelf() ? 1 : 0);
            EXPECT_EQ(visible, 1) << item->GetGameObject()->GetPath();
            looks.push_back(item->mLock->ActiveSelf() ? Locked : item->mUsed->ActiveSelf() ? Used : Opened);
        }
        return looks;
    }
    // 'C' current, 'D' done, 'L' locked, one letter per row.
    std::string RowLooks() const
    {
        // Rows are read in list order, so with three targets finished the text is "DDDCLLLLLL".
        std::string looks;
        for (const Ref<UIChallengeItem>& row : Challenge()->challengeItemList) {
            const int visible = (row->mCommon->ActiveSelf() ? 1 : 0) + (row->mComplete->ActiveSelf() ? 1 : 0) +
                                (row->mLock->ActiveSelf() ? 1 : 0);
            EXPECT_EQ(visible, 1) << row->GetGameObject()->GetPath();
            looks += row->mCommon->ActiveSelf() ? 'C' : row->mComplete->ActiveSelf() ? 'D' : 'L';
        }
        return looks;
    }
    std::string ProgressLabel() const { return Challenge()->mProgressText->GetText(); }
    float ListScroll() const
    {
        return Challenge()->mChallengeScrollController->GetPages()[0]->GetAnchoredPosition().y;
    }
    float ChooserScroll() const
    {
        return Challenge()->mStarWithScrollController->horizontalScrollArea->GetAnchoredPosition().x;
    }
    // Where the list stands when `index` is asked for, one row above it in view.
    float ListScrollFor(int index) const
    {
        // Index 3 gives two row heights with their spacing, which leaves row 2 at the top. Indexes
        // 1, 0 and -1 all give 0. The limit is the content's height less the visible part, so a
        // row near the end cannot scroll the list past its last row.
        const UIScrollRectController& list = *Challenge()->mChallengeScrollController;
        const float unit = list.verticalItemHeight + list.VerticalitemSpacing;
        const float limit = list.GetPages()[0]->GetRectSize().y - list.viewPort->GetRectSize().y;
        return std::min(static_cast<float>(std::max(index, 0) > 0 ? index - 1 : 0) * unit, limit);
    }
};

struct ChooserCase {
    const char* name;
    // The number of targets finished, counted from the first; the rest are untouched.
    int finished;
    // The stored set number, which may name a set that is still locked.
    int chosen;
    std::vector<Look> looks;
};
// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const ChooserCase& c, std::ostream* os) { *os << c.name; }

class ChooserStateTest : public ChallengeScreenTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(ChooserStateTest, EachSetIsLockedOpenedOrUsedByTheLadderAndTheChoice)
{
    const ChooserCase& c = GetParam();
    StoreProgress(c.finished, c.chosen);
    OpenChallenges();
    EXPECT_EQ(SetLooks(), c.looks);
    // Only an opened card takes a click: a locked one is not available yet and the used one is
    // already chosen.
    for (int id = 0; id < 11; ++id)
        EXPECT_EQ(Set(id)->canOnClick, c.looks[static_cast<size_t>(id)] == Opened) << "set " << id;
    // The list and its count follow the same ladder; the chosen set is the middle card in view.
    EXPECT_EQ(ProgressLabel(), std::to_string(c.finished) + "/10");
    std::string rows(10, 'L');
    // Finished rows come first, then one current row, then locked ones. With all ten finished
    // there is no current row left.
    for (int i = 0; i < 10; ++i)
        rows[static_cast<size_t>(i)] = i < c.finished ? 'D' : i == c.finished ? 'C' : 'L';
    EXPECT_EQ(RowLooks(), rows);
    const float page = Challenge()->mStarWithScrollController->pageSample->GetRectSize().x;
    const float lastOffset = 11 * page - Challenge()->mStarWithScrollController->viewPort->GetRectSize().x;
    // The content moves left, so the offset is negative. Set 3 stands at two card widths, with
    // sets 2, 3 and 4 in view; sets 0 and 1 both stand at 0. The last sets are held at the end of
    // the content.
    EXPECT_FLOAT_EQ(ChooserScroll(), -std::min(static_cast<float>(c.chosen > 0 ? c.chosen - 1 : 0) * page, lastOffset));
}

// With n targets finished, sets 0 to n are open. In ChosenSetStillLocked set 7 is chosen with only
// two targets finished: it keeps its locked look, and no card is shown as used.
INSTANTIATE_TEST_SUITE_P(
    Ladder, ChooserStateTest,
    ::testing::Values(
        ChooserCase{"FreshInstall", 0, 0, {Used, Locked, Locked, Locked, Locked, Locked, Locked, Locked, Locked, Locked, Locked}},
        ChooserCase{"ThreeFinishedLastSet", 3, 3, {Opened, Opened, Opened, Used, Locked, Locked, Locked, Locked, Locked, Locked, Locked}},
        ChooserCase{"ThreeFinishedFirstSet", 3, 0, {Used, Opened, Opened, Opened, Locked, Locked, Locked, Locked, Locked, Locked, Locked}},
        ChooserCase{"ChosenSetStillLocked", 2, 7, {Opened, Opened, Opened, Locked, Locked, Locked, Locked, Locked, Locked, Locked, Locked}},
        ChooserCase{"AllFinished", 10, 10, {Opened, Opened, Opened, Opened, Opened, Opened, Opened, Opened, Opened, Opened, Used}}),
    [](const ::testing::TestParamInfo<ChooserCase>& p) { return std::string(p.param.name); });

TEST_F(ChallengeScreenTest, ChoosingAnOpenedSetSavesItAtOnceAndOnlyOpenedCardsTakeAClick)
{
    StoreProgress(3, 3);
    OpenChallenges();
    // Sets 2, 3 and 4 are the cards in view.
    Click(Set(2)->GetGameObject(), 2);
    EXPECT_EQ(DataGameTarget::Instance()->GetStartGameWith(), 2);
    // Read from disk while the game is still running, so the choice was saved by the click itself.
    EXPECT_EQ(OnDisk(DataGameTarget::dataStartGameWithName), "2");
    EXPECT_EQ(SetLooks(), (std::vector<Look>{Opened, Opened, Used, Opened, Locked, Locked, Locked, Locked, Locked, Locked, Locked}));

    // The used card and a locked one change nothing, saved or shown.
    Click(Set(2)->GetGameObject(), 2);
    Click(Set(4)->GetGameObject(), 2);
    // Card 9 is out of view and cannot be clicked, so its handler is called directly; the handler
    // itself has to refuse a locked set.
    Set(9)->OnClick();
    EXPECT_EQ(DataGameTarget::Instance()->GetStartGameWith(), 2);
    EXPECT_EQ(OnDisk(DataGameTarget::dataStartGameWithName), "2");
    EXPECT_EQ(SetLooks(), (std::vector<Look>{Opened, Opened, Used, Opened, Locked, Locked, Locked, Locked, Locked, Locked, Locked}));

    Click(Set(3)->GetGameObject(), 2);
    EXPECT_EQ(OnDisk(DataGameTarget::dataStartGameWithName), "3");
    EXPECT_EQ(SetLooks(), (std::vector<Look>{Opened, Opened, Opened, Used, Locked, Locked, Locked, Locked, Locked, Locked, Locked}));
}

TEST_F(ChallengeScreenTest, SetOneStaysLockedUntilTheFirstTargetIsFinished)
{
    OpenChallenges();
    ASSERT_EQ(SetLooks()[1], Locked);
    ClickAction("UITipChallenge.DoClose");
    ASSERT_TRUE(Home()->IsShow());

    // The last bounce of target 0 in a game: the set opens and becomes the next game's.
    DataGameTarget& targets = *DataGameTarget::Instance();
    // Target 0 needs 100 bounces, so the last of these calls finishes it.
    for (int i = 0; i < 100; ++i)
        targets.CheckGameTargetOut(0);
    ClickAction("UIHome.ShowChallenge");
    EXPECT_EQ(SetLooks()[0], Opened);
    // Nobody picked set 1: finishing the target both opened it and made it the chosen one, so set
    // 0 drops back to opened.
    EXPECT_EQ(SetLooks()[1], Used);
    EXPECT_EQ(SetLooks()[2], Locked);
    EXPECT_EQ(targets.mCurrentTargetIndex(), 1);
    EXPECT_EQ(RowLooks(), "DCLLLLLLLL");
}

TEST_F(ChallengeScreenTest, WithEveryTargetFinishedTheListShowsTenOfTenFromTheTop)
{
    StoreProgress(9, 9);
    OpenChallenges();
    EXPECT_EQ(ProgressLabel(), "9/10");
    EXPECT_EQ(RowLooks(), "DDDDDDDDDC");
    // The current target is the last row: the list stands at its end.
    const float end = ListScrollFor(9);
    // Makes sure that the list really is scrolled, or the return to the top checked further down
    // would prove nothing.
    EXPECT_GT(end, 0.0f);
    EXPECT_FLOAT_EQ(ListScroll(), end);
    ClickAction("UITipChallenge.DoClose");

    DataGameTarget& targets = *DataGameTarget::Instance();
    for (int i = 0; i < 200; ++i)
        targets.CheckGameTargetOut(9);
    ClickAction("UIHome.ShowChallenge");
    // No target is left, so there is no current index; the screen has to cope with -1.
    EXPECT_EQ(targets.mCurrentTargetIndex(), -1);
    EXPECT_EQ(ProgressLabel(), "10/10");
    EXPECT_EQ(RowLooks(), "DDDDDDDDDD");
    // Asked for row -1, the list goes back to its top.
    EXPECT_NEAR(ListScroll(), 0.0f, 0.01f);
    EXPECT_EQ(Row(9)->mProgressComplete->GetText(), "200/200");
}

TEST_F(ChallengeScreenTest, TheCurrentRowShowsItsCountAndABarOf290UnitsForTheWholeAmount)
{
    std::vector<DataGameTargetSave> ladder = DataGameTarget::DefaultTargets();
    ladder[0].currentAmount = 100;
    ladder[0].finished = true;
    ladder[1].currentAmount = 20; // of 50
    // The ladder is written to storage before the screen opens, so the half-done target comes from
    // saved data.
    Stored(DataGameTarget::dataGameTargetName, DataGameTargetSave::ListToJson(ladder));
    OpenChallenges();
    UIChallengeItem* current = Row(1);
    EXPECT_EQ(current->mTitleCommon->GetText(), "Touch  upgrade");
    EXPECT_EQ(current->mProgressCommon->GetText(), "20/50");
    // The label for the completed look is filled in with the whole amount even though this row is
    // not complete yet.
    EXPECT_EQ(current->mProgressComplete->GetText(), "50/50");
    // 20 of 50 is two fifths of the bar: 290 * 20 / 50 = 116. The height stays the same.
    EXPECT_FLOAT_EQ(current->mProgressImg->GetRectSize().x, 116.0f);
    EXPECT_FLOAT_EQ(current->mProgressImg->GetRectSize().y, 26.0f);
    EXPECT_EQ(Row(0)->mTitleComplete->GetText(), "Bounce  any  ball");
    EXPECT_EQ(Row(0)->mProgressComplete->GetText(), "100/100");
    // The chooser's pictures: the first set's at its own size, the others 100 units wide.
    const Vector2 first = Set(0)->mUsedBallImg->GetGameObject()->GetRectSize();
    EXPECT_EQ(first, Set(0)->mUsedBallImg->GetSprite()->Size());
    const Vector2 other = Set(1)->mUsedBallImg->GetGameObject()->GetRectSize();
    const Vector2 own = Set(1)->mUsedBallImg->GetSprite()->Size();
    EXPECT_FLOAT_EQ(other.x, 100.0f);
    // The height follows the width so that the picture keeps its shape: one of 200 by 150 would
    // become 100 by 75.
    EXPECT_FLOAT_EQ(other.y, own.y * 100.0f / own.x);
}

TEST_F(ChallengeScreenTest, PlayJumpsToTheGameWithTheChosenSet)
{
    InstallPhone();
    StoreProgress(3, 3);
    OpenChallenges();
    // Set 3 was stored, so the game below has to open with the new choice and not the one the
    // screen started with.
    Click(Set(2)->GetGameObject(), 2);
    ClickAction("UITipChallenge.Play", 3);
    // Play is clicked a second time; the single PlayGame event counted below shows that only one
    // click took effect.
    ClickAction("UITipChallenge.Play");
    EXPECT_FALSE(Challenge()->IsShow());
    ASSERT_TRUE(control->uiGame->IsShow());
    // A jump leaves the game without a parent to go back to.
    EXPECT_EQ(control->uiGame->parentDialog.Get(), nullptr);
    EXPECT_EQ(std::count(events.begin(), events.end(), ReportedEvent{"PlayGame", Define::UMENG_EVENT_UICHALLENGE_PLAY}),
              1);
    // The game opens with set 2: 20 x 1, 20 x 2, 10 x 3.
    const UIGame* game = dynamic_cast<const UIGame*>(control->uiGame.Get());
    ASSERT_NE(game, nullptr);
    std::map<int, int> ranks;
    for (const Ref<Ball>& ball : game->mPoolBalls)
        ++ranks[ball->GetRank()];
    // The maps must match exactly, so a ball of any other rank would fail too: 50 balls in all.
    EXPECT_EQ(ranks, (std::map<int, int>{{1, 20}, {2, 20}, {3, 10}}));
}

TEST_F(ChallengeScreenTest, TheBackKeyOnThePhoneClosesTheScreenAndShowsHomeAgain)
{
    InstallPhone();
    OpenChallenges();
    engine.GetInput().QueueKey(KeyCode::Escape, true);
    // A frame runs between press and release so that the game sees the key go down before it comes
    // up.
    engine.Frame();
    engine.GetInput().QueueKey(KeyCode::Escape, false);
    Frames(kSettle);
    EXPECT_FALSE(Challenge()->IsShow());
    EXPECT_TRUE(Home()->IsShow());
}

} // namespace
} // namespace bb::test
