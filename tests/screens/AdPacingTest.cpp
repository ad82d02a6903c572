#include "screens/AdsOverScreensFixture.h"

#include "gameplay/UIGame.h"
#include "screens/UIContinue.h"

#include "data/DataStatistics.h"
#include "engine/TestCaseName.h"
#include "engine/core/Time.h"
#include "engine/platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace bb::test {
namespace {

// How full-screen ads are spaced around game ends and menu screens: a test still, a test video,
// every menu screen asking for the menu video.
const nlohmann::json kPaced{{"ad_provider", "admob=1;vg=1"},
                            {"ad_opts", "banner_on=1;full_on=1;rewardedvideo_on=1"},
                            {"full_opts_extra", "times=1;video_cap=50;video_menu=0"},
                            {"banner_opts", "admob_b=1"},
                            {"full_opts", "admob_f=1"},
                            {"video_opts", "vg5_v=1"},
                            {"admob_ids", "admob_b=strip;admob_f=still"},
                            {"vg5_ids", "vg5_v=rewarded;app_key=app"},
                            {"app_opts", "switch_menu=1"}};

class AdPacing : public AdsOverScreens {
protected:
    void TearDown() override
    {
        Clock::SetFixedNow(std::nullopt);
        if (mOldTz)
            setenv("TZ", mOldTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        AdsOverScreens::TearDown();
    }
    void SetZone(const char* tz)
    {
        if (!mZoneSaved) {
            mZoneSaved = true;
            if (const char* old = std::getenv("TZ"))
                mOldTz = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    UIGame* Game() const { return dynamic_cast<UIGame*>(control->uiGame.Get()); }
    // Home -> a game whose last ball is lost: the continue offer comes a second later.
    void PlayToGameOver()
    {
        Home()->ShowGame();
        Frames(kSettle);
        ASSERT_TRUE(Game()->IsShow());
        Game()->GameOver();
        Frames(70);
    }
    // Closes whatever full-screen ad is up, once it may be closed.
    void CloseAnyAd()
    {
        while (AdScreen() != nullptr)
            CloseAd();
    }
    // The unrequested full-screen ads asked for so far: interstitials and videos the player did
    // not start.
    size_t Unrequested() const
    {
        return Events("ShowInterstitial").size() + Events("ShowRewardedVideo").size() -
               Events("UmengClickToWatchVideo").size();
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

    bool mZoneSaved = false;
    std::optional<std::string> mOldTz;
};

// One game over: the continue offer asks for an interstitial, going home asks again, and the home
// screen asks for its menu video; the player meets one ad, and the finished game is counted.
TEST_F(AdPacing, OneGameEndShowsAtMostOneAdThePlayerDidNotAskFor)
{
    StartWithAds(kPaced);
    ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
    ASSERT_EQ(DataStatistics::Instance()->playTimes(), 0);
    ASSERT_EQ(Unrequested(), 0u) << "an ad before the first game";
    PlayToGameOver();
    EXPECT_EQ(DataStatistics::Instance()->playTimes(), 1) << "a finished game counts";
    ASSERT_TRUE(Within(120, [&] { return AdScreen() != nullptr; })) << "the continue offer's interstitial";
    CloseAnyAd();
    ClickAction("UIContinue.BackHome");
    Seconds(5);
    EXPECT_TRUE(Home()->IsShow());
    EXPECT_FALSE(AdUp()) << "a second ad at the same game end";
    EXPECT_EQ(Unrequested(), 1u) << "interstitials " << Events("ShowInterstitial").size() << ", videos "
                                 << Events("ShowRewardedVideo").size();
}

// "times" = 2 spaces the smart interstitial to every second game end, counted from the first
// finished game.
TEST_F(AdPacing, TimesSpacesTheInterstitialToEveryNthGameEnd)
{
    nlohmann::json params = kPaced;
    params["full_opts_extra"] = "times=2;video_cap=50;video_menu=0";
    params["app_opts"] = "switch_menu=0";
    StartWithAds(params);
    std::vector<size_t> shownAt;
    for (int end = 1; end <= 4; ++end) {
        const size_t before = Events("ShowInterstitial").size();
        PlayToGameOver();
        Seconds(1);
        CloseAnyAd();
        ClickAction("UIContinue.BackHome");
        Seconds(2);
        CloseAnyAd();
        if (Events("ShowInterstitial").size() > before)
            shownAt.push_back(static_cast<size_t>(end));
        EXPECT_LE(Events("ShowInterstitial").size(), before + 1) << "game end " << end;
        Seconds(61); // the next game end is not within a minute of this one's ad
    }
    EXPECT_EQ(shownAt, (std::vector<size_t>{2, 4}));
    EXPECT_EQ(DataStatistics::Instance()->playTimes(), 4);
}

// Within a minute of a full-screen ad closing no menu or resume video and no interstitial
// starts; a video the player asks for (Free coins) still plays.
TEST_F(AdPacing, NoUnrequestedAdWithinAMinuteOfAnotherButThePlayersOwnVideosPlay)
{
    Stored(AdSdk::kLastDTKey, "\"2000-01-01T00:00:00\""); // the last menu video is long past
    StartWithAds(kPaced);
    ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
    sdk->ShowInterstitial();
    ASSERT_TRUE(Within(10, [&] { return AdScreen() != nullptr; }));
    CloseAnyAd();
    const size_t after = Unrequested();
    control->uiHome->Close(false);
    control->uiHome->Show(true);
    Seconds(2);
    EXPECT_FALSE(AdUp()) << "a menu video right after an interstitial";
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(false);
    Seconds(1);
    EXPECT_FALSE(AdUp()) << "a resume ad right after an interstitial";
    sdk->ShowSmartInterstitial(1);
    Seconds(1);
    EXPECT_FALSE(AdUp()) << "an interstitial right after an interstitial";
    EXPECT_EQ(Unrequested(), after);

    // The player's own video is exempt.
    ClickAction("UIHome.WatchAds", 30);
    ClickAction("UITipVideoOpen.Close", 60);
    EXPECT_TRUE(AdUp() || AdScreen() != nullptr) << "the requested video did not play";
    CloseAnyAd();

    // A minute after the last ad closed the menu video comes again.
    Seconds(61);
    control->uiHome->Close(false);
    control->uiHome->Show(true);
    EXPECT_TRUE(Within(120, [&] { return AdScreen() != nullptr; })) << "no menu video a minute later";
    CloseAnyAd();
}

// A player with no stored "lastDT" counts from the first launch: the time is stored then, and no
// menu video comes before "video_menu" minutes have passed.
TEST_F(AdPacing, AFirstLaunchStartsTheMenuVideoClock)
{
    nlohmann::json params = kPaced;
    params["full_opts_extra"] = "times=1;video_cap=50;video_menu=10";
    LogCapture log;
    StartWithAds(params);
    ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
    EXPECT_NE(OnDisk(AdSdk::kLastDTKey), "<missing>") << "the first launch is not stored";
    // The launch is no return from elsewhere: said so, not "after a million minutes".
    EXPECT_EQ(log.Count("AdSdk OnResume at launch"), 1);
    EXPECT_EQ(log.Count("minutes away"), 0);
    control->uiHome->Close(false);
    control->uiHome->Show(true);
    Seconds(3);
    EXPECT_FALSE(AdUp()) << "a menu video for a brand-new player";
    EXPECT_TRUE(Events("ShowRewardedVideo").empty());
}

// "lastDT" keeps its zone: a player who flies east (or whose clock goes forward an hour) is not
// shown a menu video early, and a value an older version stored without a zone reads as local.
struct ZoneCase {
    const char* name;
    const char* storedInZone; // where the last menu video was shown (null: stored as `stored`)
    const char* stored;       // an older version's value, zone-less local time
    const char* nowZone;
    int minutesLater;
    bool video;
};

const ZoneCase kZoneCases[] = {
    {"FlewEastFiveMinutes", "EST5", nullptr, "CET-1", 5, false},
    {"FlewWestFiveMinutes", "CET-1", nullptr, "EST5", 5, false},
    {"FlewEastFifteenMinutes", "EST5", nullptr, "CET-1", 15, true},
    {"OldValueFiveMinutes", nullptr, "2027-03-01T11:55:00", "CET-1", 0, false},
    {"OldValueFifteenMinutes", nullptr, "2027-03-01T11:45:00", "CET-1", 0, true},
};

class LastDTZoneTest : public AdPacing, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(LastDTZoneTest, TheMenuVideoClockKeepsItsZone)
{
    const ZoneCase& c = GetParam();
    // 2027-03-01 11:00:00 UTC, 12:00 in the CET-1 zone.
    const int64_t t0 = 1803898800;
    nlohmann::json params = kPaced;
    params["full_opts_extra"] = "times=1;video_cap=50;video_menu=10";
    if (c.storedInZone) {
        SetZone(c.storedInZone);
        Clock::SetFixedNow(t0);
        Stored(AdSdk::kLastDTKey, "\"2000-01-01T00:00:00\"");
    } else {
        SetZone(c.nowZone);
        Clock::SetFixedNow(t0);
        Stored(AdSdk::kLastDTKey, std::string("\"") + c.stored + "\"");
    }
    StartWithAds(params);
    ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
    if (c.storedInZone) {
        // The menu video of long ago is due: shown now, and its time stored.
        sdk->ShowSwitchMenuVideo();
        ASSERT_TRUE(Within(10, [&] { return AdScreen() != nullptr; }));
        CloseAnyAd();
        Seconds(61);
        SetZone(c.nowZone);
    }
    Clock::SetFixedNow(t0 + 60 * c.minutesLater);
    const size_t before = Events("ShowRewardedVideo").size();
    sdk->ShowSwitchMenuVideo();
    Frames(5);
    EXPECT_EQ(Events("ShowRewardedVideo").size() > before, c.video) << "stored " << OnDisk(AdSdk::kLastDTKey);
    CloseAnyAd();
}

INSTANTIATE_TEST_SUITE_P(Zones, LastDTZoneTest, ::testing::ValuesIn(kZoneCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

} // namespace
} // namespace bb::test
