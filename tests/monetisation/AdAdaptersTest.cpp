#include "monetisation/AdsFixture.h"

#include "monetisation/AdAdmob.h"
#include "monetisation/AdFacebook.h"
#include "monetisation/AdU3d.h"
#include "monetisation/AdVungle.h"
#include "monetisation/SelfAdCatalogue.h"
#include "monetisation/SelfAdWrapper.h"

#include "gameplay/GameComponents.h"

#include "engine/TestCaseName.h"
#include "engine/audio/AudioListener.h"
#include "ui/UIDialog.h"
#include "ui/UIFloatDialog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bb::test {
namespace {

class AdAdaptersTest : public AdsFixture {};

// The three providers whose adapters are not named after their key read their keys under the
// adapter's name; the key's own name reads nothing.
struct NamedAdapter {
    // The key used in ad_provider; name below is what the adapter reports and the prefix under
    // which its options are read.
    const char* provider;
    const char* name;
    int banner, interstitial, video;
    const char* idInterstitial;
    const char* idVideo;
    const char* appKey;
};

// Every expected number and id is distinct within its provider, so a value read from the wrong
// option shows up as a mismatch. The decoys use 90 and "wrong" for the same reason.
TEST_F(AdAdaptersTest, TheProvidersVgU3dAndOwnReadTheirIdsAndPrioritiesUnderTheirAdapterNames)
{
    const NamedAdapter expected[] = {
        {"vg", "vg5", 1, 4, 7, "vg-f", "vg-v", "vg-app"},
        {"u3d", "u3d2", 2, 5, 8, "u3d-f", "u3d-v", "u3d-app"},
        {"own", "own2", 3, 6, 9, "", "", ""},
    };
    AdSdk* sdk = StartAds({
        {"ad_provider", "vg=1;u3d=1;own=1"},
        {"ad_opts", "banner_on=1;full_on=1;rewardedvideo_on=1"},
        // The provider keys' own names are decoys: nothing reads them.
        {"banner_opts", "vg5_b=1;u3d2_b=2;own2_b=3;vg_b=90;u3d_b=90;own_b=90"},
        {"full_opts", "vg5_f=4;u3d2_f=5;own2_f=6;vg_f=90;u3d_f=90;own_f=90"},
        {"video_opts", "vg5_v=0;vg5_v=7;u3d2_v=8;own2_v=9;vg_v=90;u3d_v=90;own_v=90"},
        // Last entry wins, an empty value does not count.
        {"vg5_ids", "vg5_f=old;vg5_f=vg-f;vg5_v=vg-v;vg5_v=;app_key=vg-app"},
        {"u3d2_ids", "u3d2_f=u3d-f;u3d2_v=u3d-v;app_key=u3d-app"},
        {"vg_ids", "vg_f=wrong;app_key=wrong"},
        {"u3d_ids", "u3d_f=wrong;app_key=wrong"},
    });
    ASSERT_NE(sdk, nullptr);
    const auto& ads = sdk->GetAdList();
    // The sizes must agree before the loop, because expected is indexed by the adapter's position.
    // Adapters come in the order of ad_provider: vg, u3d, own.
    ASSERT_EQ(ads.size(), std::size(expected));
    for (size_t i = 0; i < ads.size(); ++i) {
        const NamedAdapter& e = expected[i];
        SCOPED_TRACE(e.provider);
        const AdBase& ad = *ads[i];
        EXPECT_EQ(ad.ToString(), e.name);
        EXPECT_EQ(ad.priorityBanner, e.banner);
        EXPECT_EQ(ad.priorityInterstitial, e.interstitial);
        EXPECT_EQ(ad.priorityVideo, e.video);
        EXPECT_EQ(ad.idInterstitail, e.idInterstitial);
        EXPECT_EQ(ad.idVideo, e.idVideo);
        EXPECT_EQ(ad.appKey, e.appKey);
    }
    // The networks got the ids: the placement network loaded both of its placements, the
    // video network initialised with its key.
    EXPECT_TRUE(Networks()->DesktopVungle().IsInitialised());
    EXPECT_TRUE(Networks()->DesktopU3dAds().IsInitialized());
    // Loading takes frames, so both placements are polled together instead of being read right
    // after the start.
    EXPECT_TRUE(FramesUntil([&] { return ads[0]->IsVideoLoaded() && ads[0]->IsInterstitalLoaded(); }));
    EXPECT_EQ(dynamic_cast<SelfAdWrapper*>(ads[2].get())->confUrl, "");
}

TEST_F(AdAdaptersTest, ABannerPriorityOfZeroMeansTheBannerIsNeverRequested)
{
    // The capture begins before StartAds so that a banner request made during the start would be
    // counted too.
    LogCapture log;
    AdSdk* sdk = StartAds({{"ad_provider", "admob=1"},
                           {"ad_opts", "banner_on=1;full_on=1"},
                           {"banner_opts", "admob_b=0"},
                           {"full_opts", "admob_f=2"},
                           {"admob_ids", "admob_b=unit-b;admob_f=unit-f"}});
    ASSERT_NE(sdk, nullptr);
    // A second passes before the absence is checked, so that a late banner request would be caught
    // as well. The banner switch is on and a unit id is given, which leaves the priority of 0 as
    // the reason for no request.
    Seconds(1);
    auto* admob = dynamic_cast<AdAdmob*>(sdk->GetAdList().at(0).get());
    ASSERT_NE(admob, nullptr);
    EXPECT_EQ(admob->bannerView, nullptr);
    EXPECT_EQ(log.Count("TestAds admob: banner"), 0);
    EXPECT_TRUE(admob->IsInterstitalLoaded()) << "the interstitial is requested as usual";
    EXPECT_EQ(VisibleBanners(), 0);
}

// A unit that never fills: the first failure and the next two are each followed by a load at
// once, the fourth by none, and nothing is asked of the network again in the run.
struct RetryCase {
    const char* name;
    const char* provider;
    // Holds an option name and its value in one string, split at the first '='. The value itself
    // contains another '='.
    const char* opts;   // switches and priorities
    const char* ids;    // the "<name>_ids" entry
    // Matched against the log by count, so it has to name the unit as well as the network.
    const char* loads;  // the network's line for each load
    const char* failed; // the adapter's failure line
};

const RetryCase kRetryCases[] = {
    {"admob_banner", "admob", "banner_opts=admob_b=1", "admob_b=fail-banner", "TestAds admob: banner fail-banner loading",
     "AdSdk RequestBanner OnAdFailedToLoad error: "},
    {"admob_interstitial", "admob", "full_opts=admob_f=1", "admob_f=fail-inter",
     "TestAds admob: interstitial fail-inter loading", "AdSdk Admob interstitial OnAdFailedToLoad error: "},
    {"fb_interstitial", "fb", "full_opts=fb_f=1", "fb_f=fail-inter", "TestAds fb: interstitial fail-inter loading",
     "AdSdk Facebook Interstitial ad failed to load with error: "},
};

class AdRetryTest : public AdsFixture, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(AdRetryTest, FourFailedLoadsInARowAreFollowedByThreeReloads)
{
    const RetryCase& c = GetParam();
    const std::string opts = c.opts;
    // For "banner_opts=admob_b=1" the name is "banner_opts", and skipping its length plus the '='
    // leaves "admob_b=1" as the value.
    const std::string optName = opts.substr(0, opts.find('='));
    const std::string provider = c.provider;
    LogCapture log;
    // Both switches are on in every case, but just the format under test gets a priority and an
    // id. The other format therefore makes no requests that could disturb the counts.
    AdSdk* sdk = StartAds({{"ad_provider", provider + "=1"},
                           {"ad_opts", "banner_on=1;full_on=1"},
                           {optName, opts.substr(optName.size() + 1)},
                           {provider + "_ids", c.ids}});
    ASSERT_NE(sdk, nullptr);
    Seconds(5);
    // Four loads are the first one plus three reloads; the fourth failure is the one that ends the
    // series.
    EXPECT_EQ(log.Count(c.loads), 4);
    EXPECT_EQ(log.Count(c.failed), 4);
    const AdBase& ad = *sdk->GetAdList().at(0);
    // One of the two counters belongs to the format that was not configured and stays at 0, so the
    // sum works for banner and interstitial cases alike: 4 + 0 or 0 + 4.
    EXPECT_EQ(ad.bannerFailedTimes + ad.interstitialFailedTimes, 4);
    // Each value from 0 to 3 is logged once for the four failures, although the counter ends at 4.
    // A counter reset between failures would repeat a value and break this.
    for (int count = 0; count < 4; ++count)
        EXPECT_EQ(log.Count(fmt::format("FailedTimes: {}, maxRetryTimes: 3", count)), 1) << count;
    // Nothing more in the rest of the run.
    Seconds(60);
    // The count is taken again after a long wait, which would expose a retry on a timer as well as
    // an immediate one.
    EXPECT_EQ(log.Count(c.loads), 4);
    EXPECT_FALSE(sdk->IsVideoReady());
}

INSTANTIATE_TEST_SUITE_P(Units, AdRetryTest, ::testing::ValuesIn(kRetryCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

// The engine vendor's video network, muted: the game's volume is 0 while the video plays and
// back to where it was afterwards, whatever the result; only a video watched to the end pays.
struct VolumeCase {
    const char* name;
    // Also decides whether the test waits for the video to run out before pressing the control.
    const char* end; // the control that ends the video
    int rewards;
};

class AdU3dVolumeTest : public AdsFixture, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(AdU3dVolumeTest, TheVolumeComesBackAndOnlyAFinishedVideoPays)
{
    const VolumeCase& c = GetParam();
    AdSdk* sdk = StartAds({{"ad_provider", "u3d=1"},
                           {"ad_opts", "rewardedvideo_on=1"},
                           {"full_opts_extra", "video_cap=5"},
                           {"video_opts", "u3d2_v=1"},
                           {"u3d2_ids", "u3d2_v=rewarded;app_key=app"}});
    ASSERT_NE(sdk, nullptr);
    // The network loaded its placement right after it initialised, before anything asked.
    EXPECT_TRUE(sdk->IsVideoReady());

    AudioListener::SetVolume(0.6f);
    sdk->SetMute();
    int rewards = 0;
    sdk->ShowRewardedVideo(Callback<>([&] { ++rewards; }));
    ASSERT_TRUE(AdComesUp());
    EXPECT_EQ(AudioListener::GetVolume(), 0.0f);
    if (std::string(c.end) == "TestAd.Close") {
        ASSERT_TRUE(Within(60 * 5, [&] { return AdScreen()->Remaining() <= 0; }));
    }
    PressAd(c.end);
    ASSERT_TRUE(Within(5, [&] { return !AdUp(); }));
    Frames(3);
    EXPECT_FLOAT_EQ(AudioListener::GetVolume(), 0.6f);
    EXPECT_EQ(rewards, c.rewards);
    EXPECT_EQ(EventValues("ShowRewardedVideo"), (std::vector<std::string>{"u3d2"}));
}

const VolumeCase kVolumeCases[] = {{"skipped", "TestAd.Skip", 0}, {"finished", "TestAd.Close", 1}};
INSTANTIATE_TEST_SUITE_P(Ends, AdU3dVolumeTest, ::testing::ValuesIn(kVolumeCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

// The network that loads by itself loads the adapter's placements right after it initialises:
// the first "Free coins" press, long after the start but the first time the game asks, finds its
// video (and interstitial) ready, without waiting for a load it only then starts.
TEST_F(AdAdaptersTest, TheSelfLoadingNetworkLoadsItsPlacementsRightAfterItInitialises)
{
    AdSdk* sdk = StartAds({{"ad_provider", "u3d=1"},
                           {"ad_opts", "full_on=1;rewardedvideo_on=1"},
                           {"full_opts_extra", "video_cap=5"},
                           {"full_opts", "u3d2_f=1"},
                           {"video_opts", "u3d2_v=1"},
                           {"u3d2_ids", "u3d2_f=still;u3d2_v=rewarded;app_key=app"}},
                          R"({"load_latency": 3, "init_latency": 0.5, "video_length": 2, "skip_after": 0})");
    ASSERT_NE(sdk, nullptr);
    Seconds(5); // nothing asks in between
    EXPECT_TRUE(sdk->IsVideoReady()) << "the video placement was not loaded after the initialisation";
    EXPECT_TRUE(sdk->GetAdList()[0]->IsInterstitalLoaded()) << "the interstitial placement was not loaded";
    int completed = 0;
    sdk->ShowRewardedVideo([&completed] { ++completed; });
    ASSERT_TRUE(AdComesUp());
    CloseAd();
    Frames(30);
    EXPECT_EQ(EventValues("ShowRewardedVideo"), (std::vector<std::string>{"u3d2"}));
    EXPECT_EQ(completed, 1);
}

// One counter serves both reward callbacks in this test. If the callback of the skipped video
// stayed pending, a later completed view would run it, and the counter would be too high.
TEST_F(AdAdaptersTest, AVungleVideoThatWasSkippedNeverPaysLater)
{
    AdSdk* sdk = StartAds({{"ad_provider", "vg=1"},
                           {"ad_opts", "full_on=1;rewardedvideo_on=1"},
                           {"full_opts_extra", "video_cap=5"},
                           {"full_opts", "vg5_f=1"},
                           {"video_opts", "vg5_v=1"},
                           {"vg5_ids", "vg5_f=still;vg5_v=rewarded;app_key=app"}});
    ASSERT_NE(sdk, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return sdk->IsVideoReady(); }));
    int rewards = 0;
    sdk->ShowRewardedVideo(Callback<>([&] { ++rewards; }));
    ASSERT_TRUE(AdComesUp());
    PressAd("TestAd.Skip");
    ASSERT_TRUE(Within(5, [&] { return !AdUp(); }));
    Frames(3);
    EXPECT_EQ(rewards, 0);

    // The network's still ad, closed, is a completed view of another placement: still nothing.
    ASSERT_TRUE(Within(60, [&] { return sdk->GetAdList()[0]->IsInterstitalLoaded(); }));
    // The same adapter now shows its other placement, so a completion that is not matched to its
    // placement would pay the skipped video's reward here.
    sdk->ShowInterstitial();
    ASSERT_TRUE(AdComesUp());
    CloseAd();
    EXPECT_EQ(rewards, 0);

    // A video watched to its end pays once.
    ASSERT_TRUE(Within(60, [&] { return sdk->IsVideoReady(); }));
    sdk->ShowRewardedVideo(Callback<>([&] { ++rewards; }));
    ASSERT_TRUE(AdComesUp());
    CloseAd();
    // The total is 1 for the whole test: 0 from the skipped video, 0 from the still ad and 1 from
    // this video. A leftover first callback would make it 2.
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdAdaptersTest, AFacebookInterstitialShowsOnceUntilAClickLoadsTheNext)
{
    AdSdk* sdk = StartAds({{"ad_provider", "fb=1"},
                           {"ad_opts", "full_on=1"},
                           {"full_opts", "fb_f=1"},
                           {"fb_ids", "fb_f=placement"}});
    ASSERT_NE(sdk, nullptr);
    AdBase& fb = *sdk->GetAdList().at(0);
    ASSERT_TRUE(fb.IsInterstitalLoaded());
    sdk->ShowInterstitial();
    ASSERT_TRUE(AdComesUp());
    EXPECT_FALSE(fb.IsInterstitalLoaded()) << "a shown ad is gone at once";
    CloseAd();
    // Two seconds are enough to notice a reload triggered by the close, which must not happen.
    Seconds(2);
    EXPECT_FALSE(fb.IsInterstitalLoaded()) << "no new ad without a click";

    // Given another ad (fetched here through the network itself), a click on it makes the adapter
    // load the next.
    auto* adapter = dynamic_cast<AdFacebook*>(&fb);
    ASSERT_NE(adapter, nullptr);
    // This goes past the adapter to the network's ad object, since the adapter itself does not
    // fetch another ad without a click.
    adapter->interstitialAd->LoadAd();
    // The pointer is tested on each poll before the adapter is asked whether its interstitial is
    // loaded.
    ASSERT_TRUE(Within(60, [&] { return adapter->interstitialAd && fb.IsInterstitalLoaded(); }));
    sdk->ShowInterstitial();
    ASSERT_TRUE(AdComesUp());
    // The click does not take the ad down by itself here; it is closed separately, and the next
    // load is awaited after that.
    PressAd("TestAd.Click");
    CloseAd();
    ASSERT_TRUE(Within(60, [&] { return fb.IsInterstitalLoaded(); })) << "a click loads the next";
    // Two shows are recorded, although a third ad has been loaded by now.
    EXPECT_EQ(EventValues("ShowInterstitial"), (std::vector<std::string>{"fb", "fb"}));
}

// A stand-in for the promotion catalogue that the promotion code brings: one app to promote,
// shown in a plain float dialog.
class OneAppCatalogue : public SelfAdCatalogue {
public:
    // Keeps the three addresses in parameter order, so a test can check what the adapter passed
    // during the start.
    void Init(const std::string& conf, const std::string& icon, const std::string& pic) override
    {
        urls = {conf, icon, pic};
    }
    bool IsInited() const override { return true; }
    bool IsShowAd() const override { return true; }
    bool IsRewardBoardInited() const override { return false; }
    // Puts the requested ad type at the end of the url. A request for "interstitial" ends in
    // "referrer=interstitial", which lets the test see which type the adapter asked for.
    std::optional<SelfAdUnit> GetAvaiableAd(const std::string& adType, bool) override
    {
        return SelfAdUnit{"p1.jpg", "market://details?id=com.example.app&referrer=" + adType, "/tmp/p1.jpg"};
    }
    // Finding no existing dialog sends the adapter down the path that creates one, which the test
    // confirms through the log.
    UIDialog* FindInterstitial(GameObject*) override { return nullptr; }
    UIDialog* CreateInterstitial(GameObject* root) override { return UIDialog::Create<UIFloatDialog>(root, "TestPopup"); }
    // The close handler is attached before the dialog is shown, so no close can be missed.
    // onClosed is captured by value because it runs long after this call has returned.
    void ShowInterstitial(UIDialog* dialog, const SelfAdUnit& unit, std::function<void()> onClosed) override
    {
        shown.push_back(unit.url);
        dialog->afterCloseCallback = Callback<>([onClosed] { onClosed(); });
        dialog->Show(true);
    }
    UIDialog* ShowQuitDialog(GameObject*, const SelfAdUnit&, std::function<void()>) override { return nullptr; }

    std::vector<std::string> urls;
    std::vector<std::string> shown;
};

TEST_F(AdAdaptersTest, TheOwnInterstitialReportsOpenedWhenShownAndClosedWhenItsDialogCloses)
{
    RegisterGameComponents();
    OneAppCatalogue catalogue;
    // Installed before StartAds, because the adapter calls the catalogue's Init during the start;
    // the urls are checked right after it.
    SelfAdCatalogue::SetProvider([&catalogue] { return &catalogue; });
    // Declared after the catalogue, so it is destroyed first and the provider is gone before the
    // object it points to. It also runs when an ASSERT leaves the test early.
    struct Uninstall {
        ~Uninstall() { SelfAdCatalogue::SetProvider({}); }
    } uninstall;
    LogCapture log;
    // The priority is read under own2, but the catalogue's addresses are read from own_opts, under
    // the provider key.
    AdSdk* sdk = StartAds({{"ad_provider", "own=1"},
                           {"ad_opts", "full_on=1"},
                           {"full_opts", "own2_f=1"},
                           {"own_opts", "conf=http://promo/normal.conf;icon_url=http://promo/icon/;pic_url=http://promo/pic/"}});
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(catalogue.urls, (std::vector<std::string>{"http://promo/normal.conf", "http://promo/icon/", "http://promo/pic/"}));
    AdBase& own = *sdk->GetAdList().at(0);
    EXPECT_FALSE(own.IsBannerLoaded());
    EXPECT_TRUE(own.IsInterstitalLoaded());

    std::vector<std::string> events;
    // Marks where the log stood before the show, so that the ordered list below holds events of
    // this show alone.
    const auto before = log.Lines().size();
    sdk->ShowInterstitial();
    Frames(2);
    ASSERT_EQ(catalogue.shown.size(), 1u);
    EXPECT_EQ(catalogue.shown[0], "market://details?id=com.example.app&referrer=interstitial");
    EXPECT_EQ(log.Count("uiInterstitial == null create one!"), 1);
    auto* dialog = dynamic_cast<SelfAdWrapper&>(own).uiInterstitial.Get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShow());
    // Opened is reported while the dialog is up and closed is not; the second event has to wait
    // for the dialog itself.
    EXPECT_EQ(log.Count("AdSdk OnAdEvent own2 interstitial_opened"), 1);
    EXPECT_EQ(log.Count("AdSdk OnAdEvent own2 interstitial_closed"), 0);
    dialog->Close(false);
    Frames(2);
    EXPECT_EQ(log.Count("AdSdk OnAdEvent own2 interstitial_closed"), 1);
    // The counts above do not show order. Collecting the adapter's event lines from the mark
    // onwards does, and it would also reveal any additional event.
    for (size_t i = before; i < log.Lines().size(); ++i)
        if (log.Lines()[i].text.find("AdSdk OnAdEvent own2") == 0)
            events.push_back(log.Lines()[i].text);
    EXPECT_EQ(events, (std::vector<std::string>{"AdSdk OnAdEvent own2 interstitial_opened",
                                                "AdSdk OnAdEvent own2 interstitial_closed"}));
}

// The provider is switched on with a priority, yet no catalogue is installed, so the adapter is
// never loaded and the manager finds nothing to select.
TEST_F(AdAdaptersTest, WithoutAPromotionCatalogueTheOwnAdapterHasNothingToShow)
{
    LogCapture log;
    AdSdk* sdk = StartAds({{"ad_provider", "own=1"}, {"ad_opts", "full_on=1"}, {"full_opts", "own2_f=1"}});
    ASSERT_NE(sdk, nullptr);
    EXPECT_FALSE(sdk->GetAdList().at(0)->IsInterstitalLoaded());
    sdk->ShowInterstitial();
    Frames(3);
    EXPECT_EQ(log.Count("AdSdk selectedAd"), 0);
    EXPECT_FALSE(sdk->IsShowSelfAd());
    EXPECT_FALSE(sdk->IsShowRewardBoard());
}

} // namespace
} // namespace bb::test
