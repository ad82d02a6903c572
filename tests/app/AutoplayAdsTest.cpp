#include "app/AutoplayBot.h"

#include "device/AdmobSdk.h"
#include "device/DesktopAdNetworks.h"
#include "device/TestAdRunner.h"
#include "device/U3dAdsSdk.h"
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

} // namespace
} // namespace bb::test
