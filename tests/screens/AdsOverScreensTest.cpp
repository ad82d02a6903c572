#include "screens/AdsOverScreensFixture.h"

#include "gameplay/UIGame.h"
#include "monetisation/AdSdk.h"
#include "screens/UIContinue.h"

#include "data/DataStatistics.h"
#include "device/DesktopAdNetworks.h"
#include "device/DesktopDevice.h"
#include "device/TestAdRunner.h"
#include "device/TestAdScreen.h"
#include "engine/TestCaseName.h"
#include "engine/core/Log.h"
#include "engine/host/WindowHost.h"
#include "support/DevServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

namespace bb::test {
namespace {

// Videos come from one provider and stills from the other, so the value of an event tells which
// kind of ad was shown. The provider switched on as "vg" is reported as "vg5".
const nlohmann::json kVideoAndStill{{"ad_provider", "admob=1;vg=1"},
                                    {"ad_opts", "banner_on=1;full_on=1;rewardedvideo_on=1"},
                                    {"full_opts_extra", "times=1;video_cap=10"},
                                    {"banner_opts", "admob_b=1"},
                                    {"full_opts", "admob_f=1"},
                                    {"video_opts", "vg5_v=1"},
                                    {"admob_ids", "admob_b=strip;admob_f=still"},
                                    {"vg5_ids", "vg5_v=rewarded;app_key=app"}};

// Each of the five menu screens asks for the menu video when it is shown; with "switch_menu"
// other than 1 none does.
struct MenuCase {
    const char* name;
    std::function<void(MainSceneFixture&, UIControl&)> open;
};

// Home is already up once the main scene has loaded, so it is closed first to make the second call
// a real showing.
void OpenHome(MainSceneFixture&, UIControl& control)
{
    control.uiHome->Close(false);
    control.uiHome->Show(true);
}

const MenuCase kMenuCases[] = {
    {"home", OpenHome},
    {"option", [](MainSceneFixture&, UIControl& control) { control.ShowOption(); }},
    {"pause",
     [](MainSceneFixture&, UIControl& control) {
         dynamic_cast<UIHome*>(control.uiHome.Get())->ShowGame();
         // The pause dialog belongs to a running game, so the game gets 120 frames to come in
         // first.
         for (int i = 0; i < 120; ++i)
             Engine::Current().Frame();
         control.ShowPause();
     }},
    {"theme", [](MainSceneFixture&, UIControl& control) { dynamic_cast<UIHome*>(control.uiHome.Get())->ShowTheme(); }},
    {"challenge",
     [](MainSceneFixture&, UIControl& control) { dynamic_cast<UIHome*>(control.uiHome.Get())->ShowChallenge(); }},
};

// Five screens, each with the switch on and off, make ten tests.
class MenuVideoTest : public AdsOverScreens, public ::testing::WithParamInterface<std::tuple<MenuCase, bool>> {};

TEST_P(MenuVideoTest, AMenuScreenShownStartsTheMenuVideo)
{
    const auto& [c, switchOn] = GetParam();
    nlohmann::json params = kVideoAndStill;
    params["app_opts"] = switchOn ? "switch_menu=1" : "switch_menu=0";
    // A player whose last menu video is long past.
    Stored(AdSdk::kLastDTKey, "\"2000-01-01T00:00:00\"");
    StartWithAds(params);
    ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
    ASSERT_FALSE(AdUp());
    c.open(*this, *control);
    Frames(90);
    EXPECT_EQ(Events("ShowRewardedVideo").size(), switchOn ? 1u : 0u);
    EXPECT_EQ(AdScreen() != nullptr, switchOn);
    if (switchOn) {
        const int coins = Coins();
        CloseAd();
        Frames(60);
        EXPECT_EQ(Coins(), coins + 10) << "a menu video pays the video reward";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuVideoTest, ::testing::Combine(::testing::ValuesIn(kMenuCases), ::testing::Bool()),
                         [](const auto& i) {
                             return CaseName(i.index, std::string(std::get<0>(i.param).name) +
                                                          (std::get<1>(i.param) ? "_on" : "_off"));
                         });

class AdsOverScreensTest : public AdsOverScreens {};

TEST_F(AdsOverScreensTest, TheResumeThatEndsAnAdStartsNoOtherButComingBackDoes)
{
    // No "video_menu": every coming back qualifies, so every ad's own resume would bring the next.
    StartWithAds(kVideoAndStill);
    ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
    LogCapture log;
    sdk->ShowInterstitial();
    CloseAd();
    Frames(120);
    EXPECT_FALSE(AdUp()) << "the interstitial's close brought another ad";
    EXPECT_EQ(Events("ShowInterstitial"), (std::vector<std::string>{"admob"}));
    EXPECT_TRUE(Events("ShowRewardedVideo").empty());
    EXPECT_EQ(log.Count("AdSdk OnResume: a full-screen ad has just closed; no other ad follows it"), 1);

    // The player leaving the game and coming back is a resume like on the phone: the video (once
    // a minute has passed since the interstitial closed).
    Frames(60 * 60);
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(false);
    ASSERT_TRUE(Within(3, [&] { return AdScreen() != nullptr; }));
    EXPECT_EQ(Events("ShowRewardedVideo"), (std::vector<std::string>{"vg5"}));
    CloseAd();
    Frames(120);
    EXPECT_FALSE(AdUp()) << "the video's close brought another ad";
    EXPECT_EQ(Events("ShowRewardedVideo").size(), 1u);
    EXPECT_EQ(Events("ShowInterstitial").size(), 1u);
}

TEST_F(AdsOverScreensTest, AHomeScreenLeftWhileItIsStillComingInStartsNoMenuVideo)
{
    StartWithAds(kVideoAndStill);
    ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
    control->uiHome->Close(false);
    control->uiHome->Show(true);
    // Two frames are too few for home to finish coming in, so the game takes over in the middle of
    // its opening.
    Frames(2);
    Home()->ShowGame();
    // Twice the 90 frames in which the menu test expects its video, so a late start would still be
    // caught.
    Frames(180);
    EXPECT_TRUE(Events("ShowRewardedVideo").empty());
    EXPECT_FALSE(AdUp());
    EXPECT_TRUE(control->uiGame->IsShow());
}

// The challenge-finished OK and the continue offer ask for an interstitial with the stored count
// of finished games: with "times" = 2 a count of 4 (then 6) gets one at each, 3 (then 5) at
// neither.
class PacedInterstitialTest : public AdsOverScreens, public ::testing::WithParamInterface<int> {};

TEST_P(PacedInterstitialTest, TheChallengeFinishedOkAndTheContinueOfferUseTheStoredPlayCounter)
{
    const int playTimes = GetParam();
    const bool shows = playTimes % 2 == 0;
    nlohmann::json params = kVideoAndStill;
    params["full_opts_extra"] = "times=2;video_cap=10";
    params["app_opts"] = "switch_menu=0";
    Stored(DataStatistics::keyData, fmt::format(R"({{"isRated":false,"playtimes":{},"wintimes":0}})", playTimes));
    StartWithAds(params);
    ASSERT_EQ(DataStatistics::Instance()->playTimes(), playTimes);

    control->ShowChallengeFinish();
    Frames(60);
    ClickAction("UITipChallengeFinish.OK", 3);
    EXPECT_EQ(Within(3, [&] { return AdScreen() != nullptr; }), shows);
    if (shows)
        CloseAd();
    Frames(120);
    EXPECT_EQ(Events("ShowInterstitial").size(), shows ? 1u : 0u);

    // Two game ends later (a game end has one interstitial at most), a minute after the last ad.
    DataStatistics::Instance()->StartBattle();
    DataStatistics::Instance()->StartBattle();
    Frames(61 * 60);
    control->ShowContinue(true);
    EXPECT_EQ(Within(120, [&] { return AdScreen() != nullptr; }), shows) << "the continue offer's interstitial";
    EXPECT_EQ(Events("ShowInterstitial").size(), shows ? 2u : 0u);
    if (shows)
        CloseAd();
}

// One value on each side of the pacing: 3 % 2 is 1 and shows nothing, 4 % 2 is 0 and shows both
// ads.
INSTANTIATE_TEST_SUITE_P(PlayCounter, PacedInterstitialTest, ::testing::Values(3, 4));

} // namespace
} // namespace bb::test
