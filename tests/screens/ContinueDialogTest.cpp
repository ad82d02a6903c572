#include "screens/PopupFixture.h"
#include "data/DataGameTarget.h"

#include "screens/UIContinue.h"
#include "screens/UITipNoStars.h"
#include "screens/UITipVideoContinue.h"

#include "gameplay/Ball.h"

#include "engine/core/Log.h"
#include "engine/render/Text.h"

#include <string>

namespace bb::test {
namespace {

class ContinueDialogTest : public PopupFixture {
protected:
    // A game in play whose last ball has just been lost: the game-over routine raises the
    // continue offer one second later.
    UIContinue* GameOver(UIGame* game)
    {
        game->GameOver();
        Frames(60 + kShown);
        UIContinue* offer = control->uiContinue.Get();
        EXPECT_NE(offer, nullptr);
        return offer;
    }
    static bool VideoOffered(const UIContinue* offer) { return offer->mFreeVideoBtn->ActiveSelf(); }
    static size_t BallsInPlay(const UIGame* game) { return game->mPoolBalls.size(); }
};

struct CoinCase {
    int coins;
    bool bought;
};

class ContinuePriceTest : public ContinueDialogTest, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(ContinuePriceTest, TheCoinContinueCostsThirtyAndOtherwiseOffersTheVideoTip)
{
    const CoinCase c = GetParam();
    Boot();
    UIGame* game = Play();
    SetCoins(c.coins);
    UIContinue* offer = GameOver(game);
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(game->gamePause);
    EXPECT_EQ(offer->mCoinsTxt->GetText(), std::to_string(c.coins));
    const size_t before = BallsInPlay(game);

    Click(offer, "Window/ContinueButton");
    Frames(kShown);
    if (c.bought) {
        EXPECT_TRUE(control->uiContinue.IsEmpty());
        EXPECT_TRUE(control->uiNoStars.IsEmpty());
        EXPECT_EQ(Coins(), c.coins - 30);
        EXPECT_EQ(BallsInPlay(game), before + 20);
        for (size_t i = before; i < BallsInPlay(game); ++i)
            EXPECT_EQ(game->mPoolBalls[i]->mRank, 1);
        EXPECT_FALSE(game->gamePause);
    } else {
        EXPECT_FALSE(control->uiContinue.IsEmpty());
        ASSERT_FALSE(control->uiNoStars.IsEmpty());
        EXPECT_EQ(control->uiNoStars->floatParentDialog.Get(), offer);
        EXPECT_EQ(Coins(), c.coins);
        EXPECT_EQ(BallsInPlay(game), before);
        EXPECT_TRUE(game->gamePause);
        // The tip closes; the offer is still there to be paid once the coins are there.
        Click(control->uiNoStars.Get(), "Window/CloseButton");
        Frames(kShown);
        EXPECT_TRUE(control->uiNoStars.IsEmpty());
        SetCoins(30);
        Click(offer, "Window/ContinueButton");
        Frames(kShown);
        EXPECT_TRUE(control->uiContinue.IsEmpty());
        EXPECT_EQ(Coins(), 0);
        EXPECT_EQ(BallsInPlay(game), before + 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Coins, ContinuePriceTest,
                         ::testing::Values(CoinCase{29, false}, CoinCase{30, true}, CoinCase{95, true}, CoinCase{0, false}),
                         [](const ::testing::TestParamInfo<CoinCase>& param) {
                             return "Coins" + std::to_string(param.param.coins);
                         });

TEST_F(ContinueDialogTest, TheVideoContinueIsOfferedOncePerGame)
{
    Boot();
    UIGame* game = Play();
    UIContinue* offer = GameOver(game);
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(VideoOffered(offer));
    const size_t before = BallsInPlay(game);

    // A continue video watched to the end: the offer closes and the same game goes on.
    MessageBus::Broadcast("GAME_CONTINUE");
    Frames(kShown);
    EXPECT_TRUE(control->uiContinue.IsEmpty());
    EXPECT_EQ(BallsInPlay(game), before + 20);
    EXPECT_FALSE(game->mCanWatchVideoToContinue);
    EXPECT_EQ(MessageBus::ListenerCount("GAME_CONTINUE"), 0u);

    // The next game over of the same game has no video button; the coin continue stays.
    offer = GameOver(game);
    ASSERT_NE(offer, nullptr);
    EXPECT_FALSE(VideoOffered(offer));
    EXPECT_TRUE(offer->GetGameObject()->Find("Window/ContinueButton")->ActiveSelf());

    // Retry starts a new game, which offers the video again.
    Click(offer, "Window/RetryButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiContinue.IsEmpty());
    EXPECT_TRUE(game->IsShow());
    EXPECT_TRUE(game->mCanWatchVideoToContinue);
    EXPECT_EQ(game->GetScore(), 0);
    offer = GameOver(game);
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(VideoOffered(offer));
}

// The player retries with the retry buttons of the continue and pause dialogs: each retry is
// reported between the abandoned game and the new one's start, with the target index of the
// moment. They used to start the new game without reporting the retry at all.
TEST_F(ContinueDialogTest, RetryFromTheContinueAndPauseDialogsIsReported)
{
    InstallPhone();
    Boot();
    UIGame* game = Play();
    const std::string key = "UMENG_EVENT_GAME_EVENT_" + std::to_string(DataGameTarget::Instance()->mCurrentTargetIndex());
    UIContinue* offer = GameOver(game);
    ASSERT_NE(offer, nullptr);
    phone.events.clear();
    Click(offer, "Window/RetryButton");
    Frames(kShown);
    EXPECT_EQ(phone.events, (std::vector<std::pair<std::string, std::string>>{{key, "retry"}, {key, "start"}}));

    phone.events.clear();
    control->ShowPause();
    Frames(kShown);
    ASSERT_FALSE(control->uiPause.IsEmpty());
    Click(control->uiPause.Get(), "Window/RetryButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiPause.IsEmpty());
    EXPECT_EQ(phone.events, (std::vector<std::pair<std::string, std::string>>{{key, "retry"}, {key, "start"}}));
}

TEST_F(ContinueDialogTest, AContinueVideoThatEndsAfterGoingHomeChangesNothing)
{
    Boot();
    UIGame* game = Play();
    game->mScore = 41;
    UIContinue* offer = GameOver(game);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->mScoreTxt->GetText(), "41");

    Click(offer, "Window/HomeButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiContinue.IsEmpty());
    EXPECT_TRUE(control->uiHome->IsShow());
    EXPECT_FALSE(game->IsShow());
    EXPECT_TRUE(game->gameGiveUp);
    EXPECT_EQ(DataUser::Instance()->GetDataUser().bestScore, 41);

    MessageBus::Broadcast("GAME_CONTINUE");
    Frames(2);
    EXPECT_TRUE(game->mCanWatchVideoToContinue);
    EXPECT_EQ(BallsInPlay(game), 0u);
    EXPECT_FALSE(game->IsShow());
}

// Closing the offer without a choice would leave a game with no balls and nothing to end it:
// the back key goes home, like the home button.
TEST_F(ContinueDialogTest, TheBackKeyOnTheOfferGoesHome)
{
    InstallPhone();
    Boot();
    UIGame* game = Play();
    game->mScore = 7;
    ASSERT_NE(GameOver(game), nullptr);
    PressBack();
    Frames(kShown);
    EXPECT_TRUE(control->uiContinue.IsEmpty());
    EXPECT_TRUE(control->uiHome->IsShow());
    EXPECT_FALSE(game->IsShow());
    EXPECT_TRUE(game->gameGiveUp);
    EXPECT_EQ(DataUser::Instance()->GetDataUser().bestScore, 7);
    EXPECT_EQ(Open("UIQuitWindow"), 0);
}

TEST_F(ContinueDialogTest, AChoiceMadeWhileTheOfferClosesIsIgnored)
{
    Boot();
    UIGame* game = Play();
    SetCoins(70);
    UIContinue* offer = GameOver(game);
    ASSERT_NE(offer, nullptr);
    const size_t before = BallsInPlay(game);
    offer->Continue();
    offer->Continue();
    offer->WatchVideoContinueGame();
    offer->BackHome();
    Frames(kShown);
    EXPECT_EQ(Coins(), 40);
    EXPECT_EQ(BallsInPlay(game), before + 20);
    EXPECT_TRUE(game->mCanWatchVideoToContinue);
    EXPECT_TRUE(game->IsShow());
}

TEST_F(ContinueDialogTest, TheOfferFollowsCoinsGivenWhileItIsOpen)
{
    Boot();
    UIGame* game = Play();
    SetCoins(12);
    UIContinue* offer = GameOver(game);
    ASSERT_NE(offer, nullptr);
    // A watched video's gift adds its coins and refreshes the labels.
    MessageBus::Broadcast(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE);
    EXPECT_EQ(Coins(), 22);
    EXPECT_EQ(offer->mCoinsTxt->GetText(), "22");
}

struct VideoCase {
    bool phone;
    const char* name;
};

class VideoTipTest : public ContinueDialogTest, public ::testing::WithParamInterface<VideoCase> {};

// Without ad networks no video can be watched: on the phone the tips lead to the
// video-unavailable tip (reported), elsewhere they only close.
TEST_P(VideoTipTest, TheVideoTipsCloseAndThenTakeTheWayIntoTheVideo)
{
    if (GetParam().phone)
        InstallPhone();
    Boot();
    UIGame* game = Play();
    SetCoins(3);
    UIContinue* offer = GameOver(game);
    ASSERT_NE(offer, nullptr);

    Click(offer, "Window/FreeVideoButton");
    Frames(kShown);
    ASSERT_FALSE(control->uiTipVideoContinue.IsEmpty());
    EXPECT_EQ(control->uiTipVideoContinue->floatParentDialog.Get(), offer);
    Click(control->uiTipVideoContinue.Get(), "Window/WatchButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiTipVideoContinue.IsEmpty());
    EXPECT_TRUE(control->uiVideoOpen.IsEmpty());
    EXPECT_EQ(!control->uiVideoUnavailable.IsEmpty(), GetParam().phone);
    EXPECT_EQ(CountEvent("UmengClickToWatchVideo", "False"), GetParam().phone ? 1 : 0);
    if (UIFloatDialog* none = control->uiVideoUnavailable.Get()) {
        Click(none, "Window/OKButton");
        Frames(kShown);
        EXPECT_TRUE(control->uiVideoUnavailable.IsEmpty());
    }

    Click(offer, "Window/ContinueButton");
    Frames(kShown);
    ASSERT_FALSE(control->uiNoStars.IsEmpty());
    Click(control->uiNoStars.Get(), "Window/WatchButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiNoStars.IsEmpty());
    EXPECT_EQ(!control->uiVideoUnavailable.IsEmpty(), GetParam().phone);
    EXPECT_EQ(CountEvent("UmengClickToWatchVideo", "False"), GetParam().phone ? 2 : 0);
    EXPECT_EQ(CountEvent("UmengClickToWatchVideo", "True"), 0);

    // The offer waited under the tips, unchanged.
    EXPECT_FALSE(control->uiContinue.IsEmpty());
    EXPECT_EQ(Coins(), 3);
    EXPECT_TRUE(game->gamePause);
}

INSTANTIATE_TEST_SUITE_P(Platforms, VideoTipTest, ::testing::Values(VideoCase{true, "Phone"}, VideoCase{false, "Desktop"}),
                         [](const ::testing::TestParamInfo<VideoCase>& param) { return std::string(param.param.name); });

TEST_F(ContinueDialogTest, SetStateLogsAndShowsTheVideoButtonExactlyWhenOffered)
{
    Boot();
    Play();
    LogCapture log;
    control->ShowContinue(false);
    ASSERT_FALSE(control->uiContinue.IsEmpty());
    EXPECT_FALSE(control->uiContinue->mFreeVideoBtn->ActiveSelf());
    EXPECT_TRUE(log.Contains("CanWatchVideoToContinueGame = False"));
    control->uiContinue->SetState(true);
    EXPECT_TRUE(control->uiContinue->mFreeVideoBtn->ActiveSelf());
    EXPECT_TRUE(log.Contains("CanWatchVideoToContinueGame = True"));
}

} // namespace
} // namespace bb::test
