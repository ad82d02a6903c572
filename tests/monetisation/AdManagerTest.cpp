/*
 * Runs the ad manager on emulated ad networks and checks which ad it picks, when one may come, and
 * what it stores and reports. A test hands online parameters to StartAds, gets the manager back
 * with its adapters made, asks for an ad, steps frames until the ad screen is up and closes it.
 * Results are read from the ad screen, the recorded events and the captured log, so the wording of
 * those log lines is part of what is tested. Tests about elapsed minutes fix the clock before
 * StartAds, because the launch itself stores a time.
 */
#include "monetisation/AdsFixture.h"

#include "monetisation/AdAdmob.h"
#include "monetisation/RateController.h"

#include "data/GameSaveData.h"
#include "device/AdmobBannerView.h"
#include "engine/TestCaseName.h"
#include "engine/core/Random.h"
#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>

#include <set>

namespace bb::test {
namespace {

using Kind = AdSdk::AdKind;

// The weighted choice over two loaded interstitials: r picks the adapter whose range
// [previous total, its total) holds it; priority 0 never takes part.
struct ChoiceCase {
    const char* name;
    int admob, fb;                      // interstitial priorities
    std::vector<const char*> byR;       // the adapter chosen for r = 0, 1, ...; "" for none
};

// For priorities 3 and 1 the running totals are 3 and 4: r = 0, 1 and 2 fall in [0, 3) and give
// admob, r = 3 falls in [3, 4) and gives fb. With 0 and 2 the range of admob is [0, 0), which is
// empty, so r = 0 already gives fb. The last row asks with a total of 0, where no adapter can be
// returned.
const ChoiceCase kChoiceCases[] = {
    {"3_and_1", 3, 1, {"admob", "admob", "admob", "fb"}},
    {"1_and_3", 1, 3, {"admob", "fb", "fb", "fb"}},
    {"0_and_2", 0, 2, {"fb", "fb"}},
    {"0_and_0", 0, 0, {""}},
};

class AdChoiceTest : public AdsFixture, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(AdChoiceTest, RPicksTheAdapterWhoseRangeHoldsIt)
{
    const ChoiceCase& c = GetParam();
    AdSdk* sdk = StartAds({{"ad_provider", "admob=1;fb=1"},
                           {"ad_opts", "full_on=1"},
                           // Both load, whatever their priority.
                           {"full_opts", fmt::format("admob_f={};fb_f={}", std::max(c.admob, 1), std::max(c.fb, 1))},
                           {"admob_ids", "admob_f=a"},
                           {"fb_ids", "fb_f=f"}});
    ASSERT_NE(sdk, nullptr);
    auto& ads = sdk->GetAdList();
    // The priorities under test are written over the configured ones only now that both ads have
    // loaded. A row with priority 0 then has a loaded ad, and nothing but its weight can keep that
    // adapter out.
    ads[0]->priorityInterstitial = c.admob;
    ads[1]->priorityInterstitial = c.fb;
    LogCapture log;
    // The logged total is the running one, taken after the adapter's own priority has been added:
    // 1 and 3 log total = 1 for admob and total = 4 for fb. An adapter of priority 0 is logged too
    // and leaves the total as it was.
    const AdSdk::Weights weights = sdk->WeighAds(Kind::Interstitial);
    EXPECT_EQ(weights.total, c.admob + c.fb);
    EXPECT_EQ(log.Count(fmt::format("AdSdk ad = admob, IsInterstitalLoaded = True, InterstitalPriority = {}, total = {}",
                                    c.admob, c.admob)),
              1);
    EXPECT_EQ(log.Count(fmt::format("AdSdk ad = fb, IsInterstitalLoaded = True, InterstitalPriority = {}, total = {}",
                                    c.fb, c.admob + c.fb)),
              1);
    for (size_t r = 0; r < c.byR.size(); ++r) {
        // PickAd is given r directly instead of drawing it, so the whole range is checked without
        // chance. It returns null when no range holds r, which is compared as "".
        const AdBase* chosen = AdSdk::PickAd(weights, static_cast<int>(r));
        EXPECT_EQ(chosen ? chosen->ToString() : "", c.byR[r]) << "r = " << r;
    }
    // The manager's own show draws r the same way: with nothing to weigh it shows nothing.
    if (weights.total == 0) {
        sdk->ShowInterstitial();
        Frames(3);
        EXPECT_FALSE(AdUp());
        EXPECT_TRUE(EventValues("ShowInterstitial").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Priorities, AdChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

class AdManagerTest : public AdsFixture {};

TEST_F(AdManagerTest, ABannerStaysOnASecondLoadAndIsChosenAgainWhenAnInterstitialCloses)
{
    // The capture starts before StartAds because the banner lines counted below are written while
    // the first loads end.
    LogCapture log;
    // Two banner adapters of the same network: the first to load shows.
    AdSdk* sdk = StartAds({{"ad_provider", "admob=1;admob=1"},
                           {"ad_opts", "banner_on=1;full_on=1"},
                           {"banner_opts", "admob_b=2"},
                           {"full_opts", "admob_f=1"},
                           {"admob_ids", "admob_b=strip;admob_f=still"}});
    ASSERT_NE(sdk, nullptr);
    auto& ads = sdk->GetAdList();
    ASSERT_TRUE(ads[0]->IsBannerLoaded() && ads[1]->IsBannerLoaded());
    EXPECT_EQ(sdk->GetCurrentBanner(), ads[0].get());
    EXPECT_EQ(VisibleBanners(), 1);
    EXPECT_EQ(log.Count("AdSdk Refresh banner hide current banner"), 1) << "the second load changed nothing";
    // The total of 2 shows that only one banner was loaded when the choice was made. Had the
    // second load started another choice, this line would have been written again for the first
    // adapter and the count would be 2.
    EXPECT_EQ(log.Count("AdSdk ad = admob, IsBannerLoaded = True, priority = 2, total = 2"), 1);

    // Each interstitial hides the banner while it is up; its close makes a new choice.
    std::set<const AdBase*> cameBackOn;
    // Both adapters weigh 2, so a close brings back either one with even odds. Twelve closes that
    // all land on the same adapter would have a chance of 2 / 4096, and the loop ends early once
    // both have been seen.
    for (int i = 0; i < 12 && cameBackOn.size() < 2; ++i) {
        // Either adapter will do, since both carry an interstitial of the same network. A load
        // takes a tenth of a second, about 6 frames, so 60 frames leave ample room.
        ASSERT_TRUE(Within(60, [&] { return ads[0]->IsInterstitalLoaded() || ads[1]->IsInterstitalLoaded(); }));
        sdk->ShowInterstitial();
        ASSERT_TRUE(AdComesUp());
        EXPECT_EQ(sdk->GetCurrentBanner(), nullptr);
        EXPECT_EQ(VisibleBanners(), 0);
        CloseAd();
        ASSERT_NE(sdk->GetCurrentBanner(), nullptr);
        EXPECT_EQ(VisibleBanners(), 1) << "one banner at a time";
        cameBackOn.insert(sdk->GetCurrentBanner());
    }
    EXPECT_EQ(cameBackOn.size(), 2u) << "the choice after a close may go to the other adapter";

    // A later load of the adapter that is not showing switches nothing.
    AdBase* showing = sdk->GetCurrentBanner();
    // The load is started on the banner view itself, which belongs to AdAdmob and not to the
    // common base, so the manager hears of it only through the adapter's event. Counting that
    // event before and after proves that it arrived and was then ignored.
    auto* other = dynamic_cast<AdAdmob*>(showing == ads[0].get() ? ads[1].get() : ads[0].get());
    const int before = log.Count("AdSdk OnAdEvent admob banner_loaded");
    other->bannerView->LoadAd();
    ASSERT_TRUE(Within(60, [&] { return log.Count("AdSdk OnAdEvent admob banner_loaded") > before; }));
    EXPECT_EQ(sdk->GetCurrentBanner(), showing);
    EXPECT_EQ(VisibleBanners(), 1);

    // While the more-games list is up no banner comes back.
    sdk->SetUIMoreState(true);
    ASSERT_TRUE(Within(60, [&] { return ads[0]->IsInterstitalLoaded() || ads[1]->IsInterstitalLoaded(); }));
    sdk->ShowInterstitial();
    ASSERT_TRUE(AdComesUp());
    CloseAd();
    EXPECT_EQ(sdk->GetCurrentBanner(), nullptr);
    EXPECT_EQ(VisibleBanners(), 0);
    sdk->SetUIMoreState(false);
    // The banner is asked for explicitly after the flag is lowered; the test does not expect the
    // flag alone to bring it back.
    sdk->ShowBanner();
    EXPECT_EQ(VisibleBanners(), 1);
    sdk->HideBanner();
    EXPECT_EQ(VisibleBanners(), 0);
}

// The smart interstitial for play counters 0 to 6.
struct SmartCase {
    const char* name;
    // With no value the key is left out of the served parameters altogether, which is a different
    // case from "times=0".
    std::optional<std::string> extra; // "full_opts_extra"
    std::string appOpts;
    bool rated;
    std::vector<int> shownFor; // the play counters that get an interstitial
};

// With times=3 an interstitial comes for the counters divisible by 3, and 0 counts as one of them.
// Both times=0 and a missing value turn the smart interstitial off. With "ad_after_rate=1" the
// same times=3 gives nothing until the player has rated.
const SmartCase kSmartCases[] = {
    {"times_3", "times=3", "", false, {0, 3, 6}},
    {"times_1", "times=1", "", false, {0, 1, 2, 3, 4, 5, 6}},
    {"times_0", "times=0", "", false, {}},
    {"times_absent", std::nullopt, "", false, {}},
    {"after_rate_not_rated", "times=3", "ad_after_rate=1", false, {}},
    {"after_rate_rated", "times=3", "ad_after_rate=1", true, {0, 3, 6}},
};

class AdSmartTest : public AdsFixture, public ::testing::WithParamInterface<SmartCase> {};

TEST_P(AdSmartTest, EveryTimesThPlayGetsAnInterstitial)
{
    const SmartCase& c = GetParam();
    nlohmann::json params{{"ad_provider", "admob=1"},
                          {"ad_opts", "full_on=1"},
                          {"full_opts", "admob_f=1"},
                          {"admob_ids", "admob_f=still"},
                          {"app_opts", c.appOpts}};
    if (c.extra)
        params["full_opts_extra"] = *c.extra;
    AdSdk* sdk = StartAds(params);
    ASSERT_NE(sdk, nullptr);
    if (c.rated)
        RateController::Instance()->Rate(2);
    AdBase& admob = *sdk->GetAdList().at(0);
    LogCapture log;
    std::vector<int> shown;
    for (int times = 0; times <= 6; ++times) {
        ASSERT_TRUE(Within(60, [&] { return admob.IsInterstitalLoaded(); }));
        // The manager logs its selection during the call, so comparing the count right afterwards
        // tells whether an ad was chosen, without waiting for its screen.
        const int before = log.Count("AdSdk selectedAd = admob");
        sdk->ShowSmartInterstitial(times);
        if (log.Count("AdSdk selectedAd = admob") == before) {
            // A chosen ad would be on screen within 3 frames, the limit AdComesUp uses, so after
            // these frames its absence is certain.
            Frames(3);
            EXPECT_FALSE(AdUp()) << times;
            continue;
        }
        shown.push_back(times);
        ASSERT_TRUE(AdComesUp());
        CloseAd();
        Seconds(AdSdk::kQuietSecondsAfterAd + 1); // the next may not come within a minute of it
    }
    EXPECT_EQ(shown, c.shownFor);
    // The events have to agree with the log: one "ShowInterstitial" for each counter that got an
    // ad and none for the refused ones.
    EXPECT_EQ(EventValues("ShowInterstitial").size(), c.shownFor.size());
}

INSTANTIATE_TEST_SUITE_P(Options, AdSmartTest, ::testing::ValuesIn(kSmartCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

TEST_F(AdManagerTest, WithADelayOfFiveTheInterstitialComesAfterZeroToFourWholeSeconds)
{
    Random::Seed(5);
    AdSdk* sdk = StartAds({{"ad_provider", "admob=1"},
                           {"ad_opts", "full_on=1"},
                           {"full_opts_extra", "delay=5"},
                           {"full_opts", "admob_f=1"},
                           {"admob_ids", "admob_f=still"}});
    ASSERT_NE(sdk, nullptr);
    AdBase& admob = *sdk->GetAdList().at(0);
    std::set<int> waits;
    // The direct request needs only a loaded ad between rounds; the quiet time that the smart
    // interstitial observes is not waited out here.
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(Within(60, [&] { return admob.IsInterstitalLoaded(); }));
        sdk->ShowInterstitial();
        int frames = 0;
        // Counts frames from the request to the screen, at 60 frames a second. The limit of 6
        // seconds lies above the longest allowed wait of 4, so a wait that is too long is measured
        // and reported by the checks below.
        while (AdScreen() == nullptr && frames < 6 * 60) {
            engine.Frame();
            ++frames;
        }
        ASSERT_NE(AdScreen(), nullptr) << "no interstitial within six seconds";
        // The wait, then the frame in which the network brings its screen up.
        const int seconds = frames / 60;
        // A wait of 3 seconds brings the screen up at about frame 181: 181 / 60 gives 3 whole
        // seconds with 1 frame left over. More than 2 frames left over would mean that the wait
        // was not a whole number of seconds.
        EXPECT_LE(frames - seconds * 60, 2) << frames;
        EXPECT_LE(seconds, 4);
        waits.insert(seconds);
        CloseAd();
    }
    // Five waits are possible, 0 to 4. Asking for three different ones in 16 rounds rules out a
    // fixed wait without demanding that each value turns up.
    EXPECT_GE(waits.size(), 3u) << "the wait is drawn anew each time";
}

// Coming back after a pause: "video_menu" minutes away bring a video if one is ready, else an
// interstitial; fewer bring nothing.
struct ResumeCase {
    const char* name;
    const char* providers;
    int minutes;
    const char* shown; // "video", "interstitial" or ""
};

// The interval is inclusive here: exactly 10 minutes is enough. Without the "vg" adapter no video
// can be ready, so the same 10 minutes fall back to the interstitial.
const ResumeCase kResumeCases[] = {
    {"9_minutes", "admob=1;vg=1", 9, ""},
    {"10_minutes_video_ready", "admob=1;vg=1", 10, "video"},
    {"10_minutes_no_video", "admob=1", 10, "interstitial"},
    {"11_minutes_video_ready", "admob=1;vg=1", 11, "video"},
};

class AdResumeTest : public AdsFixture, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(AdResumeTest, AfterTheMenuVideoIntervalAVideoOrElseAnInterstitial)
{
    const ResumeCase& c = GetParam();
    constexpr int64_t kPause = 1'800'000'000;
    // The launch lies an hour before the pause. In the 9 minute row 69 minutes have then passed
    // since the stored launch time, yet nothing may come, which proves that the resume path
    // measures from the pause and not from the stored time.
    Clock::SetFixedNow(kPause - 3600);
    AdSdk* sdk = StartAds({{"ad_provider", c.providers},
                           {"ad_opts", "full_on=1;rewardedvideo_on=1"},
                           {"full_opts_extra", "video_menu=10;video_cap=5"},
                           {"full_opts", "admob_f=1"},
                           {"video_opts", "vg5_v=1"},
                           {"admob_ids", "admob_f=still"},
                           {"vg5_ids", "vg5_v=rewarded;app_key=app"}});
    ASSERT_NE(sdk, nullptr);
    ASSERT_TRUE(Within(60, [&] { return sdk->GetAdList()[0]->IsInterstitalLoaded(); }));
    // The first launch started the menu-video clock.
    const std::string launched = GameSaveData::Instance()->GetData(AdSdk::kLastDTKey);
    // The store holds the raw text of a quoted string, so the quotes belong to the expected value.
    EXPECT_EQ(launched, "\"" + Clock::LocalIso8601WithOffset(kPause - 3600) + "\"");
    Clock::SetFixedNow(kPause);
    sdk->OnPause();
    Clock::SetFixedNow(kPause + c.minutes * 60);
    sdk->OnResume();
    Frames(3);
    const std::string shown = c.shown;
    // The provider is switched on as "vg", but its event carries "vg5", the prefix its option keys
    // use.
    EXPECT_EQ(EventValues("ShowRewardedVideo"), shown == "video" ? std::vector<std::string>{"vg5"} : std::vector<std::string>{});
    EXPECT_EQ(EventValues("ShowInterstitial"),
              shown == "interstitial" ? std::vector<std::string>{"admob"} : std::vector<std::string>{});
    EXPECT_EQ(AdScreen() != nullptr, !shown.empty());
    const std::string stored = GameSaveData::Instance()->GetData(AdSdk::kLastDTKey);
    // Only a video restarts the menu-video clock. An interstitial, or no ad at all, leaves the
    // launch time in place.
    if (shown == "video")
        EXPECT_EQ(stored, "\"" + Clock::LocalIso8601WithOffset(kPause + c.minutes * 60) + "\"");
    else
        EXPECT_EQ(stored, launched);
}

INSTANTIATE_TEST_SUITE_P(Minutes, AdResumeTest, ::testing::ValuesIn(kResumeCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

// "lastDT" is read as ISO 8601 with its offset, or without one as local time (older versions);
// none stored counts from now (and is stored); an unreadable value ends the menu video quietly.
TEST_F(AdManagerTest, TheMenuVideoReadsLastDTAsIso8601AndAnUnreadableValueEndsItQuietly)
{
    constexpr int64_t kNow = 1'800'000'000;
    Clock::SetFixedNow(kNow);
    // The cap of 20 lies well above the three videos the rows start, so a refused row is refused
    // because of its stored time and not because of the cap.
    AdSdk* sdk = StartAds({{"ad_provider", "vg=1"},
                           {"ad_opts", "rewardedvideo_on=1"},
                           {"full_opts_extra", "video_menu=10;video_cap=20"},
                           {"video_opts", "vg5_v=1"},
                           {"vg5_ids", "vg5_v=rewarded;app_key=app"}});
    ASSERT_NE(sdk, nullptr);
    GameSaveData* store = GameSaveData::Instance();
    auto minutesAgo = [&](int m) { return "\"" + Clock::FromUnixLocal(kNow - m * 60).ToIso8601() + "\""; };
    auto minutesAgoWithZone = [&](int m) { return "\"" + Clock::LocalIso8601WithOffset(kNow - m * 60) + "\""; };
    const std::string nowStored = "\"" + Clock::LocalIso8601WithOffset(kNow) + "\"";
    struct Row {
        std::optional<std::string> stored; // the raw stored text; none: nothing stored
        bool video;
    };
    const Row rows[] = {
        {std::nullopt, false},                  // none: the clock starts now
        {minutesAgo(11), true},
        {minutesAgoWithZone(11), true},
        {minutesAgoWithZone(10), false},
        {"\"2030-01-15T10:00:00+25:00\"", false}, // no such offset
        {minutesAgo(10), false},                // more than the interval, strictly
        {minutesAgo(2), false},
        {"\"yesterday\"", false},               // unreadable: quietly no video
        {"\"2030-02-30T10:00:00\"", false},     // no such day
        {"\"2030-01-15 10:00:00\"", false},     // not the stored form
        {"12345", false},                       // not even text
        {minutesAgo(60 * 24 * 400), true},
    };
    LogCapture log;
    int videos = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.value_or("<none>"));
        // The text is written raw, quotes included, which is how a row can hold a bare number. For
        // the row without a value the key has to be deleted, because the launch has already stored
        // a time there.
        if (row.stored)
            store->SaveText(AdSdk::kLastDTKey, *row.stored);
        else
            PreferenceStore::Shared().Delete(AdSdk::kLastDTKey);
        // Readiness is awaited for every row, also for those that expect no video, so that a
        // missing ad cannot be put down to an unfinished load.
        ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
        sdk->ShowSwitchMenuVideo();
        const bool started = static_cast<int>(EventValues("ShowRewardedVideo").size()) > videos;
        EXPECT_EQ(started, row.video);
        if (started) {
            ++videos;
            EXPECT_EQ(store->GetData(AdSdk::kLastDTKey), nowStored);
            ASSERT_TRUE(AdComesUp());
            CloseAd();
            // Only engine frames pass here. The clock stays fixed at kNow, so the ages of the
            // later rows and the expected nowStored remain exact.
            Seconds(AdSdk::kQuietSecondsAfterAd + 1);
        } else {
            // A refused row leaves the stored text untouched, even an unreadable one; only the row
            // with nothing stored gains the current time.
            EXPECT_EQ(store->GetData(AdSdk::kLastDTKey), row.stored.value_or(nowStored));
        }
    }
    // The five are the impossible offset, "yesterday", the impossible day, the form without the T,
    // and the bare number. Times that are merely too recent do not log this line.
    EXPECT_EQ(log.Count("is not a date-time; no menu video"), 5);
    for (const auto& line : log.Lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(AdManagerTest, HeldBackUntilRatedTheSmartAndMenuAdsStayAwayWhileTheResumePathShows)
{
    AdSdk* sdk = StartAds({{"ad_provider", "admob=1;vg=1"},
                           {"ad_opts", "full_on=1;rewardedvideo_on=1"},
                           {"full_opts_extra", "times=1;video_cap=5"},
                           {"full_opts", "admob_f=1"},
                           {"video_opts", "vg5_v=1"},
                           {"admob_ids", "admob_f=still"},
                           {"vg5_ids", "vg5_v=rewarded;app_key=app"},
                           {"app_opts", "ad_after_rate=1"}});
    ASSERT_NE(sdk, nullptr);
    ASSERT_TRUE(sdk->GetAdAfterRated());
    // With the video loaded and times=1, which would otherwise give counter 0 an interstitial, the
    // missing rating is what keeps the ads away.
    ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
    sdk->ShowSmartInterstitial(0);
    sdk->ShowSwitchMenuVideo();
    Frames(3);
    EXPECT_FALSE(AdUp());
    sdk->OnPause();
    // The resume follows the pause at once. No "video_menu" is configured, and then no minimum
    // time away is asked for.
    sdk->OnResume();
    EXPECT_TRUE(AdComesUp()) << "the resume path does not wait for a rating";
    EXPECT_EQ(EventValues("ShowRewardedVideo"), (std::vector<std::string>{"vg5"}));
}

TEST_F(AdManagerTest, WithACapOfTwoThreeVideosStartAndTheFourthRequestDoesNothing)
{
    AdSdk* sdk = StartAds({{"ad_provider", "vg=1"},
                           {"ad_opts", "rewardedvideo_on=1"},
                           {"full_opts_extra", "video_cap=2"},
                           {"video_opts", "vg5_v=1"},
                           {"vg5_ids", "vg5_v=rewarded;app_key=app"}});
    ASSERT_NE(sdk, nullptr);
    int completed = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The cap is compared with the number of videos already started: 0, 1 and 2 do not exceed
        // a cap of 2, while 3 does. A cap of 2 therefore allows three videos.
        EXPECT_EQ(sdk->canWatchVideo(), i < 3);
        ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
        sdk->ShowRewardedVideo(Callback<>([&] { ++completed; }));
        EXPECT_EQ(sdk->GetPopVideoTimes(), std::min(i + 1, 3));
        if (i < 3) {
            ASSERT_TRUE(AdComesUp());
            CloseAd();
        } else {
            // A video was ready for this request as well, so it is the cap that refuses it. The
            // count stays at 3 and the completion action is not called.
            Frames(3);
            EXPECT_FALSE(AdUp());
        }
    }
    EXPECT_EQ(completed, 3);
    EXPECT_FALSE(sdk->canWatchVideo());
    EXPECT_EQ(EventValues("ShowRewardedVideo").size(), 3u);
}

TEST_F(AdManagerTest, TheManagersDrawsLeaveTheGamesRandomNumbersAlone)
{
    AdSdk* sdk = StartAds({{"ad_provider", "admob=1;fb=1"},
                           {"ad_opts", "full_on=1"},
                           {"full_opts_extra", "delay=4"},
                           {"full_opts", "admob_f=1;fb_f=1"},
                           {"admob_ids", "admob_f=a"},
                           {"fb_ids", "fb_f=f"}});
    ASSERT_NE(sdk, nullptr);
    // Takes the first number after a seed, seeds again, lets the manager make its draws and
    // expects the same number next. StartAds has to come before the seeding, so that whatever it
    // draws cannot matter.
    Random::Seed(42);
    const uint64_t first = Random::NextU64();
    Random::Seed(42);
    sdk->ShowInterstitial(); // a weighted choice and a random wait
    // The event is sent when the ad is chosen, before the random wait ends, so no frame is needed
    // to know that the choice took place.
    ASSERT_EQ(EventValues("ShowInterstitial").size(), 1u);
    EXPECT_EQ(Random::NextU64(), first);
}

TEST_F(AdManagerTest, AVideoWithoutACompletionActionBroadcastsTheRewardMessage)
{
    AdSdk* sdk = StartAds({{"ad_provider", "vg=1"},
                           {"ad_opts", "rewardedvideo_on=1"},
                           {"full_opts_extra", "video_cap=3"},
                           {"video_opts", "vg5_v=1"},
                           {"vg5_ids", "vg5_v=rewarded;app_key=app"}});
    ASSERT_NE(sdk, nullptr);
    int rewards = 0;
    // This message is what pays the reward when the caller passes no action of its own. CloseAd
    // lets the video play to its end first, so the broadcast stands for a video watched in full.
    MessageBus::AddListener(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE, [&] { ++rewards; });
    LogCapture log;
    ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
    sdk->ShowRewardedVideo();
    ASSERT_TRUE(AdComesUp());
    EXPECT_EQ(rewards, 0) << "nothing before the video has been watched";
    CloseAd();
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(log.Count("AdSdk ShowRewardedVideo completed, callback: False"), 1);
}

} // namespace
} // namespace bb::test
