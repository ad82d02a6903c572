/*
 * Drives the emulated phone's test ads one frame at a time and checks what the game hears, what
 * the ad's labels say and which pixels are drawn. Each test installs a phone with JSON settings,
 * adds its listeners, loads and shows an ad through one network's SDK object, then runs frames
 * until the effect lands. The listeners and the game's pause and resume write to the same `heard`
 * list, so its order shows how ad events and pauses interleave. Install has to come first, because
 * it sets the `networks` pointer that the rest goes through.
 */
#include "device/TestAdFixture.h"

#include "device/AdmobSdk.h"
#include "device/DesktopStoreSheet.h"
#include "device/FacebookAdSdk.h"
#include "device/U3dAdsSdk.h"
#include "device/VungleSdk.h"
#include "engine/core/Scene.h"
#include "engine/render/Text.h"

namespace bb::test {
namespace {

// PixelAt masks off the top byte, so these are plain 0xRRGGBB. The green has to match the button
// colour in the fixture's SetUp: bytes 40, 160, 40 are 0x28, 0xA0, 0x28. A failed capture gives
// 0xFFFFFFFF, which equals none of them.
constexpr uint32_t kGameGreen = 0x28A028;     // the game's button under everything
constexpr uint32_t kBannerBlue = 0x1D3557;    // Device/TestAdBanner
constexpr uint32_t kStillNavy = 0x16213E;     // Device/TestAdInterstitial
constexpr uint32_t kVideoBlack = 0x0B0B0F;    // Device/TestAdVideo

class FullScreen : public TestAdFixture {
protected:
    // An interstitial of the banner-and-interstitial network, loaded, its notifications heard.
    void LoadInterstitial(const std::string& settings = R"({"load_latency": 0})")
    {
        Install(settings);
        interstitial = networks->Admob().CreateInterstitial("unit-1");
        interstitial->onAdLoaded.AddListener([this] { Hear("loaded"); });
        interstitial->onAdOpening.AddListener([this] { Hear("opening"); });
        interstitial->onAdClosed.AddListener([this] { Hear("closed"); });
        interstitial->LoadAd();
        // Even with zero latency the load is given frames to land in; it is not expected to be
        // done when LoadAd returns.
        Frames(2);
        ASSERT_TRUE(interstitial->IsLoaded());
        // Drops "loaded", so that a test's list starts at its own Show and heard[0] is the
        // opening.
        heard.clear();
    }
    // The video network initialised with the placement "rv" ready.
    void ReadyVideo(const std::string& settings)
    {
        Install(settings);
        U3dAdsSdk& u3d = networks->U3dAds();
        u3d.Initialize("u3d-app", false);
        // Asking is what starts a placement's load, so the first answer is false. The three frames
        // then cover both the initialisation and the load.
        EXPECT_FALSE(u3d.IsReady("rv"));
        Frames(3);
        ASSERT_TRUE(u3d.IsReady("rv"));
    }
    static const char* ResultName(U3dAdsSdk::ShowResult r)
    {
        switch (r) {
        case U3dAdsSdk::ShowResult::Failed: return "failed";
        case U3dAdsSdk::ShowResult::Skipped: return "skipped";
        case U3dAdsSdk::ShowResult::Finished: return "finished";
        }
        // Reached only by a value outside the enum; each enumerator returns above.
        return "?";
    }
    std::string TextAt(const char* path) const
    {
        GameObject* node = AdScreen() ? AdScreen()->Node()->Find(path) : nullptr;
        Text* text = node ? node->GetComponent<Text>() : nullptr;
        return text ? text->GetText() : "<none>";
    }

    // A member, so that the ad outlives LoadInterstitial. It is still alive when TearDown
    // uninstalls the bridge, since gtest destroys the fixture after TearDown.
    std::unique_ptr<AdmobInterstitial> interstitial;
};

// The opening reaches the game while it still runs; then the ad's screen sends the application
// pause; its going sends the resume, and only then is the close reported. The game runs no frame
// of its own in between.
TEST_F(FullScreen, AnInterstitialPausesTheGameBetweenItsOpeningAndItsClose)
{
    LoadInterstitial();
    // Show only queues the opening. The frame number taken here proves that the opening and the
    // pause both arrive in the very next frame, shown + 1.
    const uint64_t shown = Time::FrameCount();
    interstitial->Show();
    EXPECT_TRUE(heard.empty()) << "nothing from inside Show";
    EXPECT_FALSE(interstitial->IsLoaded()) << "one ad shows once";
    EXPECT_TRUE(networks->IsFullScreenAdShowing());
    engine.Frame();
    ASSERT_EQ(HeardNames(), (std::vector<std::string>{"opening", "pause"}));
    EXPECT_EQ(heard[0].frame, shown + 1);
    EXPECT_EQ(heard[1].frame, shown + 1);
    EXPECT_TRUE(heard[0].inFrame);
    EXPECT_TRUE(heard[1].adShowing) << "the pause is known to come from the ad";
    ASSERT_NE(AdScreen(), nullptr);
    EXPECT_FALSE(AdScreen()->IsVideo());
    EXPECT_EQ(TextAt("Header/Network"), "admob");
    EXPECT_EQ(TextAt("Header/Badge/Label"), "Test ad");

    // Taken after the frame that brought the ad up, so an Update the game still ran in that frame
    // does not count against it.
    const int updates = game->updates;
    const double time = Time::Now();
    Seconds(5);
    EXPECT_EQ(game->updates, updates) << "the game stands still behind the ad";
    EXPECT_EQ(Time::Now(), time);
    // A point near the left edge at mid height, where the ad's plain background shows and not its
    // card.
    EXPECT_EQ(PixelAt(8, 640), kStillNavy) << "the ad covers the game";

    // Press runs two frames, pointer down and then release with the click. The ad is still up
    // after both, and the next frame takes it away.
    Press("TestAd.Close");
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"opening", "pause"})) << "it goes in the frame after";
    engine.Frame();
    ASSERT_EQ(HeardNames(), (std::vector<std::string>{"opening", "pause", "resume", "closed"}));
    EXPECT_TRUE(heard[2].adShowing) << "the resume is known to end the ad";
    // Resume and close share a frame, yet the showing flag differs: it drops between the two, so a
    // game that asks in its close handler is told that no ad is up.
    EXPECT_FALSE(heard[3].adShowing);
    EXPECT_TRUE(heard[3].inFrame);
    EXPECT_EQ(heard[2].frame, heard[3].frame);
    EXPECT_EQ(AdScreen(), nullptr);
    EXPECT_EQ(game->updates, updates + 1) << "the game runs again in the frame the ad goes";
    EXPECT_EQ(PixelAt(8, 640), kGameGreen);
}

// No press reaches the game while a full-screen ad is up, and the back key closes the ad without
// reaching the game as well.
TEST_F(FullScreen, TheGameGetsNoInputWhileAnAdIsUpAndTheBackKeyClosesIt)
{
    LoadInterstitial();
    // ClickAt counts y from the bottom, while PixelAt counts it from the top. This first click
    // proves that the button can be hit at all; without it, an unchanged count behind the ad would
    // prove nothing.
    ClickAt(100, 1000);
    ASSERT_EQ(gameClicks, 1) << "the game's button takes clicks before the ad";
    interstitial->Show();
    engine.Frame();
    ASSERT_NE(AdScreen(), nullptr);
    LogCapture log;
    ClickAt(100, 1000);           // the ad's background
    ClickAt(360, 640);            // the ad's card: its click target
    EXPECT_EQ(gameClicks, 1);
    EXPECT_TRUE(log.Contains("TestAds admob: the ad of unit-1 was clicked"));
    EXPECT_NE(TextAt("Creative/Clicks").find("Clicked once"), std::string::npos) << TextAt("Creative/Clicks");

    BackKey();
    EXPECT_NE(AdScreen(), nullptr) << "the back key's frame still belongs to the ad";
    engine.Frame();
    EXPECT_EQ(AdScreen(), nullptr);
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"opening", "pause", "resume", "closed"}));
    // BackKey leaves the key's release queued for the next frame. The extra frames let the game
    // run Updates in which a leaked key press would be counted.
    Frames(3);
    EXPECT_EQ(game->backKeys, 0) << "the game never saw the back key that closed the ad";
    ClickAt(100, 1000);
    EXPECT_EQ(gameClicks, 2) << "the game takes clicks again";
}

// The video network's result, and the placement network's completed flag, for every way a video
// can end; the close control exists only at the end.
TEST_F(FullScreen, AVideoIsFinishedOnlyWhenWatchedToTheEnd)
{
    enum class Way { SkipControl, BackWhilePlaying, CloseAtEnd, BackAtEnd };
    // `result` is the video network's answer. The placement network reports only a flag, so there
    // "finished" is expected as completed and "skipped" as not completed.
    const struct {
        const char* name;
        Way way;
        const char* result;
    } cases[] = {
        {"skip control", Way::SkipControl, "skipped"},
        {"back key while it plays", Way::BackWhilePlaying, "skipped"},
        {"close control at the end", Way::CloseAtEnd, "finished"},
        {"back key at the end", Way::BackAtEnd, "finished"},
    };
    // Shared by both networks, and called one frame after the ad was shown. It returns nothing
    // because gtest's ASSERT macros need a void function.
    auto end = [this](Way way) {
        Seconds(0.5);
        ASSERT_NE(AdScreen(), nullptr);
        EXPECT_EQ(EventSystem::FindControlByAction("TestAd.Close"), nullptr) << "no close while it plays";
        EXPECT_NE(EventSystem::FindControlByAction("TestAd.Skip"), nullptr);
        switch (way) {
        case Way::SkipControl: Press("TestAd.Skip"); break;
        case Way::BackWhilePlaying: BackKey(); break;
        case Way::CloseAtEnd:
        case Way::BackAtEnd:
            // With the half second above this makes 2 s, or 120 frames, the whole of video_length,
            // so the skip control has given way to the close control.
            Seconds(1.5);
            EXPECT_EQ(AdScreen()->Remaining(), 0);
            EXPECT_EQ(EventSystem::FindControlByAction("TestAd.Skip"), nullptr) << "no skip at the end";
            if (way == Way::CloseAtEnd)
                Press("TestAd.Close");
            else
                BackKey();
            break;
        }
        // Press has run two frames by now and BackKey only one; two more are enough for either way
        // to take the screen down and deliver the result.
        Frames(2);
        EXPECT_EQ(AdScreen(), nullptr);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadyVideo(R"({"load_latency": 0, "init_latency": 0, "video_length": 2})");
        // All the cases run in one fixture, so `heard` still holds the previous case's entries.
        heard.clear();
        networks->U3dAds().Show("rv", [this](U3dAdsSdk::ShowResult r) { Hear(ResultName(r)); });
        engine.Frame();
        ASSERT_NE(AdScreen(), nullptr);
        EXPECT_TRUE(AdScreen()->IsVideo());
        EXPECT_EQ(TextAt("Header/Network"), "u3d2");
        end(c.way);
        EXPECT_EQ(HeardNames(), (std::vector<std::string>{"pause", "resume", c.result}));
        // Each half of a case gets a phone of its own. `networks` must not be used between this
        // and the next Install, which points it at the new object.
        DeviceBridge::Uninstall();

        Install(R"({"load_latency": 0, "init_latency": 0, "video_length": 2})");
        VungleSdk& vg = networks->Vungle();
        // The load is asked for from the initialise listener, so the listener has to be added
        // before Init. The captured reference lasts until the bridge is uninstalled.
        vg.onInitialize.AddListener([&vg] { vg.LoadAd("vg-video"); });
        vg.onAdFinished.AddListener(
            [this](const std::string& placement, bool completed) { Hear(placement + (completed ? " completed" : " not completed")); });
        vg.Init("vg-app", {"vg-video"});
        Frames(3);
        ASSERT_TRUE(vg.IsAdvertAvailable("vg-video"));
        heard.clear();
        vg.PlayAd("vg-video");
        engine.Frame();
        EXPECT_EQ(TextAt("Header/Network"), "vg5");
        end(c.way);
        EXPECT_EQ(HeardNames().back(),
                  std::string("vg-video ") + (std::string(c.result) == "finished" ? "completed" : "not completed"));
        Frames(2);
        // The test called LoadAd just once, at initialisation, so being available here comes from
        // the network's own reload after the play.
        EXPECT_TRUE(vg.IsAdvertAvailable("vg-video")) << "the placement loads again by itself";
        DeviceBridge::Uninstall();
    }
}

TEST_F(FullScreen, TheVideoCountsDownAndMaySkipOnlyAfterSkipAfter)
{
    // The countdown rounds up. After the next checks and one second, about 63 frames have run:
    // 1.05 s played, 1.95 s left, shown as "2", and just past skip_after. At about 2.55 s the 0.45
    // s left shows as "1", and past 3 s it shows "0".
    ReadyVideo(R"({"load_latency": 0, "init_latency": 0, "video_length": 3, "skip_after": 1})");
    networks->U3dAds().Show("rv", [this](U3dAdsSdk::ShowResult r) { Hear(ResultName(r)); });
    engine.Frame();
    ASSERT_NE(AdScreen(), nullptr);
    EXPECT_EQ(TextAt("Screen/Countdown"), "3");
    EXPECT_EQ(EventSystem::FindControlByAction("TestAd.Skip"), nullptr);
    BackKey();
    Frames(2);
    ASSERT_NE(AdScreen(), nullptr) << "the back key does nothing before the video may be skipped";
    Seconds(1);
    EXPECT_EQ(TextAt("Screen/Countdown"), "2");
    EXPECT_NE(EventSystem::FindControlByAction("TestAd.Skip"), nullptr);
    Seconds(1.5);
    EXPECT_EQ(TextAt("Screen/Countdown"), "1");
    Seconds(0.5);
    EXPECT_EQ(TextAt("Screen/Countdown"), "0");
    EXPECT_NE(TextAt("Screen/Status").find("Watched to the end"), std::string::npos);
    EXPECT_EQ(TextAt("Screen/Sound"), "Sound on");
}

TEST_F(FullScreen, OneFullScreenAdAtATime)
{
    ReadyVideo(R"({"load_latency": 0, "init_latency": 0})");
    U3dAdsSdk& u3d = networks->U3dAds();
    EXPECT_FALSE(u3d.IsReady("other")) << "first asked now";
    Frames(2);
    ASSERT_TRUE(u3d.IsReady("other"));
    u3d.Show("rv", [this](U3dAdsSdk::ShowResult r) { Hear(std::string("rv ") + ResultName(r)); });
    // The first Show has already claimed the screen, although nothing is drawn yet, so this one is
    // refused. The refusal is heard before the pause because the game still runs at that point.
    u3d.Show("other", [this](U3dAdsSdk::ShowResult r) { Hear(std::string("other ") + ResultName(r)); });
    EXPECT_TRUE(heard.empty()) << "even a refusal comes later";
    engine.Frame();
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"other failed", "pause"}));
    EXPECT_TRUE(u3d.IsReady("other")) << "the refused ad stays ready";
    // Asked while the ad is up, so its failure waits. It comes out ahead of "rv skipped" because
    // it was queued before that ad ended.
    u3d.Show("missing", [this](U3dAdsSdk::ShowResult r) { Hear(std::string("missing ") + ResultName(r)); });
    Frames(5);
    EXPECT_EQ(HeardCount("missing failed"), 0) << "nothing reaches the game while the ad is up";
    Press("TestAd.Skip");
    engine.Frame();
    EXPECT_EQ(HeardNames(),
              (std::vector<std::string>{"other failed", "pause", "resume", "missing failed", "rv skipped"}))
        << "what waited behind the ad arrives after its resume, in order";
}

// A click on a video whose ad leads to a store page opens the phone's store over the ad, the way
// the store app comes in front of the ad on a phone: the sheet is drawn above the ad, the video's
// clock stands still and nothing reaches the game while it is up; the back key closes only the
// sheet, the next one belongs to the ad again. The game hears one pause and one resume.
TEST_F(FullScreen, AClickThatLeadsToTheStoreShowsItsPageOverTheAd)
{
    ReadyVideo(R"({"load_latency": 0, "init_latency": 0, "video_length": 3, "skip_after": 1,
                   "click_url": "market://details?id=com.bounceback.pebblepilot"})");
    // The bridge hands out the general activity; the store sheet and the installed packages are
    // reached through the desktop type that Install put there.
    auto* phone = dynamic_cast<DesktopActivity*>(DeviceBridge::GetActivity());
    ASSERT_NE(phone, nullptr);
    networks->U3dAds().Show("rv", [this](U3dAdsSdk::ShowResult r) { Hear(ResultName(r)); });
    engine.Frame();
    ASSERT_NE(AdScreen(), nullptr);
    Seconds(0.5);
    Press("TestAd.Click");
    ASSERT_TRUE(phone->GetStore().IsOpen());
    EXPECT_EQ(phone->GetStore().GetPackageId(), "com.bounceback.pebblepilot");
    EXPECT_EQ(engine.ForegroundScreenCount(), 2);
    EXPECT_EQ(PixelAt(650, 860), 0xFFFFFFu) << "the store's white sheet is drawn over the ad";
    // The later comparison is exact, with no tolerance, because a clock that stands still must not
    // lose even one frame's time.
    const double remaining = AdScreen()->Remaining();
    const int updates = game->updates;
    Seconds(2);
    EXPECT_EQ(AdScreen()->Remaining(), remaining) << "the video waits behind the store";
    EXPECT_EQ(game->updates, updates);

    BackKey();
    EXPECT_FALSE(phone->GetStore().IsOpen());
    Frames(2);
    ASSERT_NE(AdScreen(), nullptr) << "the back key closed the store only";
    EXPECT_EQ(engine.ForegroundScreenCount(), 1);
    EXPECT_EQ(PixelAt(8, 640), kVideoBlack);
    // Brings the video's own playing time to about 65 frames, or 1.08 s, just past the skip_after
    // of 1 s. With a shorter wait the back key below would do nothing, since the time behind the
    // store does not count.
    Seconds(0.5);
    EXPECT_LT(AdScreen()->Remaining(), remaining) << "the video plays on";
    BackKey(); // past skip_after: the ad's own back key skips it
    Frames(2);
    EXPECT_EQ(AdScreen(), nullptr);
    // Two screens came to the front one after the other, but the game is paused and resumed once
    // for the whole stay.
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"pause", "resume", "skipped"}));
    EXPECT_EQ(game->backKeys, 0);
    EXPECT_TRUE(phone->InstalledPackages().empty());
}

TEST_F(FullScreen, ThePlacementNetworkSaysWhenItsSoundIsOff)
{
    Install(R"({"load_latency": 0, "init_latency": 0})");
    VungleSdk& vg = networks->Vungle();
    vg.SetLogEnabled(true);
    vg.onInitialize.AddListener([&vg] { vg.LoadAd("p"); });
    vg.onAdPlayableChanged.AddListener([this](const std::string&, bool playable) { Hear(playable ? "playable" : "gone"); });
    vg.Init("vg-app", {"p"});
    Frames(3);
    // Switched off after the ad has loaded, so the setting has to be picked up when the ad plays.
    // Clearing `heard` then drops the earlier "playable".
    vg.SetSoundEnabled(false);
    heard.clear();
    vg.PlayAd("p");
    engine.Frame();
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"gone", "pause"})) << "unplayable before its screen comes up";
    EXPECT_EQ(TextAt("Screen/Sound"), "Sound off");
}

TEST_F(FullScreen, TheInterstitialNetworkReportsAClickAfterItsAdHasGone)
{
    Install(R"({"load_latency": 0})");
    auto ad = networks->Facebook().CreateInterstitialAd("fb-1");
    ad->onDidLoad.AddListener([this] { Hear("loaded"); });
    ad->onDidClick.AddListener([this] { Hear("clicked"); });
    EXPECT_FALSE(ad->Show()) << "nothing loaded yet";
    ad->LoadAd();
    Frames(2);
    ASSERT_TRUE(ad->Show());
    EXPECT_FALSE(ad->Show()) << "one ad shows once";
    engine.Frame();
    EXPECT_EQ(TextAt("Header/Network"), "fb");
    // Two presses must give two separate reports. Both are held back while the ad is up and arrive
    // after the resume.
    Press("TestAd.Click");
    Press("TestAd.Click");
    EXPECT_EQ(HeardCount("clicked"), 0);
    Press("TestAd.Close");
    engine.Frame();
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"loaded", "pause", "resume", "clicked", "clicked"}));
}

TEST_F(FullScreen, TakingTheBridgeAwayTakesTheAdAwayAndResumesTheGame)
{
    LoadInterstitial();
    interstitial->Show();
    engine.Frame();
    ASSERT_NE(AdScreen(), nullptr);
    DeviceBridge::Uninstall();
    // Hear asks `networks` whether an ad is showing, so the pointer must not outlive the object
    // that Uninstall took away.
    networks = nullptr;
    // No frame has run since Uninstall, so the resume was sent from inside it. There is no
    // "closed", as the ad was taken away and not closed.
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"opening", "pause", "resume"}));
    EXPECT_FALSE(engine.IsApplicationPaused());
    Frames(2);
    // Looked up in the scene, because AdScreen would go through the null `networks`.
    EXPECT_EQ(engine.GetScene().Find("TestAds"), nullptr);
    EXPECT_EQ(PixelAt(8, 640), kGameGreen);
}

class Banners : public TestAdFixture {
protected:
    // Needs Install first. Loading and showing are left to the test, since their order differs
    // between tests. The caller owns the view, and destroying it removes the banner.
    std::unique_ptr<AdmobBannerView> MakeBanner(const std::string& unit = "banner-1")
    {
        auto view = networks->Admob().CreateBannerView(unit, AdmobSdk::AdSize::Banner, AdmobSdk::AdPosition::Bottom);
        view->onAdLoaded.AddListener([this] { Hear("loaded"); });
        view->onAdFailedToLoad.AddListener([this](const std::string&) { Hear("failed"); });
        return view;
    }
    // Banners hang in the scene and not under the ad screen, so the search starts at the scene.
    // The text carries the unit's name and the running number of the ad.
    std::string Detail()
    {
        GameObject* detail = engine.GetScene().Find("TestAds/Banners/TestAdBanner/Detail");
        return detail ? detail->GetComponent<Text>()->GetText() : "<none>";
    }
};

TEST_F(Banners, AShownBannerAppearsAtTheBottomOnceLoadedAndTakesItsOwnClicks)
{
    // The latency leaves a gap to look into: 5 frames are 0.08 s, too early for the banner, and 30
    // more make 0.58 s, past the load.
    Install(R"({"load_latency": 0.5, "banner_refresh": 0})");
    auto view = MakeBanner();
    view->Show();
    view->LoadAd();
    Frames(5);
    EXPECT_EQ(PixelAt(8, 1270), kGameGreen) << "nothing to show before it has loaded";
    Seconds(0.5);
    ASSERT_EQ(HeardNames(), std::vector<std::string>{"loaded"});
    EXPECT_EQ(PixelAt(8, 1270), kBannerBlue);
    // The game's view moves up beside the strip (bars at its sides): its middle column is the
    // game's from the top row down to the strip.
    EXPECT_EQ(PixelAt(360, 1280 - 130), kGameGreen) << "only a strip at the bottom";
    EXPECT_EQ(PixelAt(360, 10), kGameGreen);
    EXPECT_NE(Detail().find("banner-1"), std::string::npos);
    EXPECT_NE(Detail().find("ad #1"), std::string::npos);

    LogCapture log;
    // 40 pixels up from the bottom is inside the strip. The game's button would have taken this
    // click if the banner let it through.
    ClickAt(300, 40);
    EXPECT_EQ(gameClicks, 0) << "a click on the banner is the banner's";
    EXPECT_TRUE(log.Contains("TestAds admob: the ad of banner-1 was clicked"));
    EXPECT_FALSE(engine.IsApplicationPaused()) << "a banner never pauses the game";

    view->Hide();
    engine.Frame();
    EXPECT_EQ(PixelAt(8, 1270), kGameGreen);
    // No new LoadAd is needed: hiding keeps the loaded ad, and showing brings it back in the next
    // frame.
    view->Show();
    engine.Frame();
    EXPECT_EQ(PixelAt(8, 1270), kBannerBlue);
    view.reset();
    engine.Frame();
    EXPECT_EQ(PixelAt(8, 1270), kGameGreen) << "destroying the view removes its banner";
}

TEST_F(Banners, AShownBannerRefreshesItselfAndAHiddenOneDoesNot)
{
    Install(R"({"load_latency": 0, "banner_refresh": 2})");
    auto view = MakeBanner();
    view->LoadAd();
    Seconds(5);
    EXPECT_EQ(HeardCount("loaded"), 1) << "a banner that is not shown does not refresh";
    view->Show();
    // 2.1 s is 126 frames: one refresh at about 2 s, with a few frames to spare for its load to
    // land. Two more seconds reach the second refresh at about 4 s.
    Seconds(2.1);
    EXPECT_EQ(HeardCount("loaded"), 2);
    EXPECT_NE(Detail().find("ad #2"), std::string::npos) << Detail();
    Seconds(2);
    EXPECT_EQ(HeardCount("loaded"), 3);
    view->Hide();
    // Three refresh intervals pass while the banner is hidden, and the count must stay where it
    // was.
    Seconds(6);
    EXPECT_EQ(HeardCount("loaded"), 3);
}

TEST_F(Banners, AFullScreenAdCoversTheBanner)
{
    Install(R"({"load_latency": 0, "banner_refresh": 1})");
    auto interstitial = networks->Admob().CreateInterstitial("unit-1");
    interstitial->LoadAd();
    Frames(2);
    interstitial->Show();
    engine.Frame();
    ASSERT_TRUE(networks->IsFullScreenAdShowing());
    // A banner that comes up while the ad is in front draws under it.
    auto view = MakeBanner();
    view->LoadAd();
    view->Show();
    Seconds(2);
    EXPECT_EQ(HeardCount("loaded"), 0) << "held back while the ad is up";
    EXPECT_EQ(PixelAt(8, 1270), kStillNavy);
    Press("TestAd.Close");
    engine.Frame();
    // A lower bound, because the banner was up for two seconds with a one-second refresh and more
    // than one load may have been waiting.
    EXPECT_GE(HeardCount("loaded"), 1);
    EXPECT_EQ(PixelAt(8, 1270), kBannerBlue);
}

TEST_F(Banners, TheVideoScreenCoversTheWholeView)
{
    Install(R"({"load_latency": 0, "init_latency": 0})");
    U3dAdsSdk& u3d = networks->U3dAds();
    u3d.Initialize("app", false);
    // Called for its effect: the first question starts the load, and its answer is dropped.
    u3d.IsReady("rv");
    Frames(3);
    u3d.Show("rv");
    engine.Frame();
    // One point at the left edge and one near the bottom right corner, so that neither a side bar
    // nor a strip at the bottom could show the game unnoticed.
    EXPECT_EQ(PixelAt(8, 640), kVideoBlack);
    EXPECT_EQ(PixelAt(712, 1272), kVideoBlack);
}

} // namespace
} // namespace bb::test
