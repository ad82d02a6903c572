#include "app/AutoplayBot.h"

#include "device/AdmobSdk.h"
#include "device/DesktopAdNetworks.h"
#include "device/TestAdRunner.h"
#include "device/U3dAdsSdk.h"
#include "gameplay/UIGame.h"
#include "monetisation/SelfAdWrapper.h"
#include "promotion/PromotionSceneFixture.h"
#include "promotion/SelfAdInterstitial.h"
#include "screens/ScreenTestFixture.h"

#include <gtest/gtest.h>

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

// The own promotion's interstitial is a pop-up of the game, not a phone ad: the bot closes it as a
// player would and plays on (it used to stay on the home screen behind it for the rest of a run).
class AutoplayOwnInterstitial : public PromotionSceneFixture {};

TEST_F(AutoplayOwnInterstitial, TheBotClosesItOverTheHomeScreenAndStartsAGame)
{
    LoadWithCatalogue();
    SelfAdWrapper wrapper;
    wrapper.Init(control->GetCanvasObject(), nullptr, [](AdBase*, AdBase::AdEvent) {});
    ASSERT_TRUE(wrapper.IsInterstitalLoaded());
    wrapper.ShowInterstitial();
    Frames(kSettle);
    const Ref<UIDialog> dialog = wrapper.uiInterstitial;
    ASSERT_TRUE(dialog && dialog->IsShow());

    AutoplayBot bot(0.8f);
    bot.Attach(engine);
    for (int i = 0; i < 600 && (dialog || !UIGame::Current() || !UIGame::Current()->IsShow()); ++i)
        engine.Frame();
    EXPECT_TRUE(dialog.IsEmpty()) << "the bot left the interstitial up";
    ASSERT_NE(UIGame::Current(), nullptr);
    EXPECT_TRUE(UIGame::Current()->IsShow()) << "the bot did not go on to play";
    bot.Detach();
}

} // namespace
} // namespace bb::test
