#include "app/AutoplayBot.h"

#include "data/DataUser.h"
#include "device/AdmobSdk.h"
#include "device/DesktopAdNetworks.h"
#include "device/TestAdRunner.h"
#include "device/U3dAdsSdk.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/UIGame.h"
#include "monetisation/SelfAdWrapper.h"
#include "promotion/PromotionSceneFixture.h"
#include "promotion/SelfAdInterstitial.h"
#include "screens/ScreenTestFixture.h"
#include "screens/UIHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace bb::test {
namespace {

// The bot in front of the emulated phone's full-screen ads: it closes a still ad after a look and
// watches a video to its end, so an autoplay run never stalls behind an ad.
class AutoplayAds : public MainSceneFixture {
protected:
    void SetUp() override
    {
        MainSceneFixture::SetUp();
        InstallPhone();
        auto made = std::make_unique<DesktopAdNetworks>(
            TestAdSettings::Parse(R"({"load_latency": 0, "init_latency": 0, "video_length": 3})", "test"), 5);
        networks = made.get();
        DeviceBridge::SetAdNetworks(std::move(made));
    }
    DesktopAdNetworks* networks = nullptr;
};

TEST_F(AutoplayAds, TheBotClosesAStillAdAndWatchesAVideoToItsEnd)
{
    LoadMain();
    AutoplayBot bot(0.8f);
    bot.Attach(engine);

    auto interstitial = networks->Admob().CreateInterstitial("unit-1");
    interstitial->LoadAd();
    Frames(2);
    interstitial->Show();
    Frames(1);
    ASSERT_TRUE(networks->IsFullScreenAdShowing());
    const int frames = [&] {
        int n = 0;
        while (networks->IsFullScreenAdShowing() && n < 600) {
            engine.Frame();
            ++n;
        }
        return n;
    }();
    EXPECT_LT(frames, 600) << "the bot left the ad up";
    EXPECT_EQ(bot.GetStats().adsClosed, 1);

    U3dAdsSdk& u3d = networks->U3dAds();
    u3d.Initialize("app", false);
    u3d.IsReady("rv");
    Frames(2);
    std::optional<U3dAdsSdk::ShowResult> result;
    u3d.Show("rv", [&](U3dAdsSdk::ShowResult r) { result = r; });
    for (int i = 0; i < 900 && !result; ++i)
        engine.Frame();
    ASSERT_TRUE(result.has_value()) << "the bot left the video up";
    EXPECT_EQ(*result, U3dAdsSdk::ShowResult::Finished);
    EXPECT_EQ(bot.GetStats().adsClosed, 2);
    bot.Detach();
}

// The continue pop-up takes the coins when its exit is over; a phone ad that comes up in
// between (the pop-up's own paced interstitial) holds that exit for as long as it is up. The bot
// must see that game over as answered by its pop-up and not continue a second time through the
// game screen (which used to take another 30 coins and release another 20 balls).
TEST_F(AutoplayAds, AnAdOverTheClosingContinuePopupDoesNotMakeTheBotContinueTwice)
{
    LoadMain();
    U3dAdsSdk& u3d = networks->U3dAds();
    u3d.Initialize("app", false);
    u3d.IsReady("rv");
    AutoplayBot bot(0.0f);
    bot.Attach(engine);
    auto frameUntil = [&](const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i)
            engine.Frame();
        return done();
    };
    ASSERT_TRUE(frameUntil([] { return UIGame::Current() && UIGame::Current()->IsShow(); }, 2000));
    UIGame* game = UIGame::Current();
    DataUser::Instance()->AddCoins(100);
    ASSERT_TRUE(frameUntil([&] { return bot.GetStats().continues == 1; }, 200000)) << "no coin continue";
    // The press lands in the next frames: the pop-up signs out of the game and starts its exit.
    ASSERT_TRUE(frameUntil([&] { return game->GetFloatSonDialog().empty(); }, 10));
    ASSERT_FALSE(control->uiContinue.IsEmpty()) << "the pop-up's exit is over already";
    const int coins = DataUser::Instance()->GetDataUser().coins;

    std::optional<U3dAdsSdk::ShowResult> result;
    u3d.Show("rv", [&](U3dAdsSdk::ShowResult r) { result = r; });
    engine.Frame();
    ASSERT_TRUE(networks->IsFullScreenAdShowing());
    ASSERT_TRUE(frameUntil([&] { return result.has_value(); }, 900)) << "the bot left the video up";
    EXPECT_EQ(*result, U3dAdsSdk::ShowResult::Finished);
    ASSERT_TRUE(frameUntil([&] { return control->uiContinue.IsEmpty(); }, 120));
    Frames(2);
    EXPECT_EQ(GameRunStats::CurrentGame().paidContinues, 1);
    EXPECT_EQ(DataUser::Instance()->GetDataUser().coins, coins - UIGame::kContinueCost);
    EXPECT_EQ(bot.GetStats().directMoves, 0);
    bot.Detach();
}

// The own promotion's interstitial is a pop-up of the game, not a phone ad: the bot closes it as a
// player would and plays on. It comes up over the home screen, or (when it was asked for as the
// player left for the game: a tap on the play button that was under way when it came up) over
// the game screen, which it covers without pausing: the game waits for the guide's tap below it.
// The bot used to stand before it for the rest of a run either way.
enum class Under { Home, Game };

class AutoplayOwnInterstitial : public PromotionSceneFixture, public ::testing::WithParamInterface<Under> {};

TEST_P(AutoplayOwnInterstitial, TheBotClosesItAndStartsAGame)
{
    LoadWithCatalogue();
    SelfAdWrapper wrapper;
    wrapper.Init(control->GetCanvasObject(), nullptr, [](AdBase*, AdBase::AdEvent) {});
    ASSERT_TRUE(wrapper.IsInterstitalLoaded());
    wrapper.ShowInterstitial();
    if (GetParam() == Under::Game)
        Home()->ShowGame(); // what the play button does
    Frames(kSettle);
    const Ref<UIDialog> dialog = wrapper.uiInterstitial;
    ASSERT_TRUE(dialog && dialog->IsShow());
    if (GetParam() == Under::Game) {
        ASSERT_NE(UIGame::Current(), nullptr);
        ASSERT_TRUE(UIGame::Current()->IsShow()) << "the tap went to the interstitial";
        ASSERT_TRUE(UIGame::Current()->mDragGuide->ActiveInHierarchy());
    }

    AutoplayBot bot(0.8f);
    bot.Attach(engine);
    auto started = [] {
        const UIGame* game = UIGame::Current();
        return game && game->IsShow() && !game->mDragGuide->ActiveInHierarchy();
    };
    for (int i = 0; i < 600 && (dialog || !started()); ++i)
        engine.Frame();
    EXPECT_TRUE(dialog.IsEmpty()) << "the bot left the interstitial up";
    EXPECT_TRUE(started()) << "the bot did not go on to play";
    bot.Detach();
}

INSTANTIATE_TEST_SUITE_P(Over, AutoplayOwnInterstitial, ::testing::Values(Under::Home, Under::Game),
                         [](const ::testing::TestParamInfo<Under>& param) {
                             return param.param == Under::Home ? std::string("TheHomeScreen") : std::string("TheGame");
                         });

} // namespace
} // namespace bb::test
