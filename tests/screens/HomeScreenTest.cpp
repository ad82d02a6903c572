#include "screens/UIHome.h"

#include "data/DataGameTarget.h"
#include "data/Define.h"
#include "engine/render/Text.h"
#include "screens/ScreenTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace bb::test {
namespace {

class HomeScreenTest : public MainSceneFixture {
protected:
    bool BadgeShown() const { return Home()->mChallengeTip->ActiveSelf(); }
    // Away to the theme shop and back: the home screen is shown again and refreshes.
    void ShowHomeAgain()
    {
        ClickAction("UIHome.ShowTheme");
        ASSERT_FALSE(Home()->IsShow());
        ClickAction("UITheme.DoClose");
        ASSERT_TRUE(Home()->IsShow());
    }
    static void Count(int target, int times)
    {
        for (int i = 0; i < times; ++i)
            DataGameTarget::Instance()->CheckGameTargetOut(target);
    }
};

TEST_F(HomeScreenTest, TheBadgeShowsAFinishedTargetUntilTheChallengeScreenMovesTheLadderOn)
{
    LoadMain();
    EXPECT_FALSE(BadgeShown());

    // A game counts 99 bounces: not yet.
    Count(0, 99);
    ShowHomeAgain();
    EXPECT_FALSE(BadgeShown());

    // The 100th finishes target 0; the target stays current until the ladder is moved on.
    Count(0, 1);
    ShowHomeAgain();
    EXPECT_TRUE(BadgeShown());
    ShowHomeAgain();
    EXPECT_TRUE(BadgeShown());

    // The challenge screen makes target 1 current: the badge goes the next time home shows.
    ClickAction("UIHome.ShowChallenge");
    EXPECT_EQ(DataGameTarget::Instance()->mCurrentTargetIndex(), 1);
    ClickAction("UITipChallenge.DoClose");
    ASSERT_TRUE(Home()->IsShow());
    EXPECT_FALSE(BadgeShown());
}

TEST_F(HomeScreenTest, StartingAGameAlsoMovesTheLadderOnAndClearsTheBadge)
{
    LoadMain();
    Count(0, 100);
    ShowHomeAgain();
    ASSERT_TRUE(BadgeShown());

    ClickAction("UIHome.ShowGame");
    EXPECT_EQ(DataGameTarget::Instance()->mCurrentTargetIndex(), 1);
    // The game hands back to its parent, the home screen, when it closes.
    control->uiGame->Close(false);
    Frames(kSettle);
    ASSERT_TRUE(Home()->IsShow());
    EXPECT_FALSE(BadgeShown());
}

TEST_F(HomeScreenTest, WithTheWholeLadderFinishedThereIsNoBadge)
{
    StoreProgress(10, 10);
    LoadMain();
    EXPECT_EQ(DataGameTarget::Instance()->mCurrentTargetIndex(), -1);
    EXPECT_FALSE(BadgeShown());
}

TEST_F(HomeScreenTest, PlayHandsOverToTheGameAndReportsItOnceHoweverOftenItIsTapped)
{
    InstallPhone();
    LoadMain();
    // Taps while the home screen plays its exit change neither the report nor the way.
    ClickAction("UIHome.ShowGame", 3);
    ASSERT_TRUE(Home()->IsShow());
    ClickAction("UIHome.ShowGame", 3);
    ClickAction("UIHome.ShowTheme", kSettle);
    EXPECT_FALSE(Home()->IsShow());
    EXPECT_FALSE(Theme()->IsShow());
    ASSERT_TRUE(control->uiGame->IsShow());
    EXPECT_EQ(control->uiGame->parentDialog.Get(), Home());
    EXPECT_EQ(control->mCurrentTopDialog.Get(), control->uiGame.Get());
    EXPECT_EQ(std::count(events.begin(), events.end(), ReportedEvent{"PlayGame", Define::UMENG_EVENT_UIHOME_PLAY}), 1);
}

TEST_F(HomeScreenTest, TheCoinLabelFollowsTheRecordAndCoinMessagesOnlyWhileShown)
{
    StoreCoins(42);
    LoadMain();
    EXPECT_EQ(Home()->mCoinsTxt->GetText(), "42");
    // Shown again and again, the screen still listens once.
    const size_t listeners = MessageBus::ListenerCount("UPDATE_COINS");
    ShowHomeAgain();
    ShowHomeAgain();
    EXPECT_EQ(MessageBus::ListenerCount("UPDATE_COINS"), listeners);
    DataUser::Instance()->AddCoins(8);
    MessageBus::Broadcast("UPDATE_COINS");
    EXPECT_EQ(Home()->mCoinsTxt->GetText(), "50");

    ClickAction("UIHome.ShowTheme");
    DataUser::Instance()->AddCoins(10);
    MessageBus::Broadcast("UPDATE_COINS");
    EXPECT_EQ(Home()->mCoinsTxt->GetText(), "50");
    ClickAction("UITheme.DoClose");
    EXPECT_EQ(Home()->mCoinsTxt->GetText(), "60");
}

TEST_F(HomeScreenTest, FreeCoinsWithoutAVideoOnThePhoneSayNoVideoAndReportIt)
{
    InstallPhone();
    LoadMain();
    ClickAction("UIHome.WatchAds", 2);
    // Without online parameters no video may be watched.
    EXPECT_NE(std::find(events.begin(), events.end(), ReportedEvent{"UmengClickToWatchVideo", "False"}), events.end());
    EXPECT_TRUE(Home()->IsShow());
}

TEST_F(HomeScreenTest, FreeCoinsDoNothingOffThePhone)
{
    LoadMain();
    const size_t children = control->GetCanvasObject()->GetChildren().size();
    ClickAction("UIHome.WatchAds", 2);
    EXPECT_EQ(control->GetCanvasObject()->GetChildren().size(), children);
    EXPECT_TRUE(control->uiVideoUnavailable.IsEmpty());
}

TEST_F(HomeScreenTest, TheBackKeyOffersToQuitOnlyWithoutAPopupOverTheHomeScreen)
{
    InstallPhone();
    LoadMain();
    const auto quitWindows = [this] {
        int n = 0;
        for (const GameObject* child : control->GetCanvasObject()->GetChildren())
            n += child->IsAlive() && child->GetName() == "UIQuitWindow" ? 1 : 0;
        return n;
    };
    const auto pressBack = [this] {
        engine.GetInput().QueueKey(KeyCode::Escape, true);
        engine.Frame();
        engine.GetInput().QueueKey(KeyCode::Escape, false);
        Frames(kSettle);
    };

    control->ShowOption();
    Frames(kSettle);
    ASSERT_FALSE(control->uiOption.IsEmpty());
    pressBack();
    EXPECT_TRUE(control->uiOption.IsEmpty());
    EXPECT_EQ(quitWindows(), 0);
    EXPECT_TRUE(Home()->IsShow());

    pressBack();
    EXPECT_EQ(quitWindows(), 1);
    EXPECT_TRUE(Home()->IsShow());
}

} // namespace
} // namespace bb::test
