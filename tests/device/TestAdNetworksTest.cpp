/*
 * Checks how the emulated ad networks load ads: which loads succeed, in which frame the answer
 * comes, and what happens when an ad object, its UI object or the whole bridge goes away first.
 * Loads keeps the SDK objects and builds a table of loaders, which start a load on one network and
 * read its outcome from the notifications in heard or from the SDK's own state. A test installs
 * settings, starts a load and then runs frames, because the answers come from the frame loop.
 * Tests that install several times uninstall between rounds.
 */
#include "device/TestAdFixture.h"

#include "device/AdmobSdk.h"
#include "device/FacebookAdSdk.h"
#include "device/U3dAdsSdk.h"
#include "device/VungleSdk.h"

#include <map>
#include <optional>

namespace bb::test {
namespace {

// One network's load of one unit, seen from the game: start it, and read what it came to.
struct Loader {
    std::function<void(TestAdFixture&, const std::string& unit)> start;
    // true: an ad; false: failed; nullopt: nothing yet.
    std::function<std::optional<bool>(TestAdFixture&)> outcome;
};

// Adds to the fixture the SDK objects under test and the strings their listeners use. The
// listeners capture this object, and members of a derived class are destroyed before those of its
// base, so heard is still there while the ad objects go.
class Loads : public TestAdFixture {
protected:
    // Keeps the SDK objects a test makes alive for the test.
    std::unique_ptr<AdmobBannerView> banner;
    std::unique_ptr<AdmobInterstitial> interstitial;
    std::unique_ptr<FacebookInterstitialAd> fbAd;
    // Text of the latest failure from a network that reports one; the loaders of the two placement
    // networks do not write it.
    std::string lastError;
    // Kept here because the onInitialize listener reads it in a later frame, when the unit
    // argument of start may be gone.
    std::string vunglePlacement;
    std::string u3dPlacement;

    // Builds a fresh table on each call. The keys also sort the networks: a test looks for the
    // prefixes admob and fb to know which ones answer a load with a loaded or failed notification.
    // The start functions cast the fixture down to Loads, so they must be given an object of that
    // class.
    std::map<std::string, Loader> Loaders()
    {
        std::map<std::string, Loader> loaders;
        loaders["admob banner"] = {
            [](TestAdFixture& f, const std::string& unit) {
                auto& self = static_cast<Loads&>(f);
                self.banner = self.networks->Admob().CreateBannerView(unit, AdmobSdk::AdSize::Banner,
                                                                      AdmobSdk::AdPosition::Bottom);
                self.banner->onAdLoaded.AddListener([&self] { self.Hear("loaded"); });
                self.banner->onAdFailedToLoad.AddListener([&self](const std::string& e) {
                    self.lastError = e;
                    self.Hear("failed");
                });
                self.banner->LoadAd();
            },
            [](TestAdFixture& f) { return Heard(f); }};
        loaders["admob interstitial"] = {
            [](TestAdFixture& f, const std::string& unit) {
                auto& self = static_cast<Loads&>(f);
                self.interstitial = self.networks->Admob().CreateInterstitial(unit);
                self.interstitial->onAdLoaded.AddListener([&self] { self.Hear("loaded"); });
                self.interstitial->onAdFailedToLoad.AddListener([&self](const std::string& e) {
                    self.lastError = e;
                    self.Hear("failed");
                });
                self.interstitial->LoadAd();
            },
            [](TestAdFixture& f) {
                auto heard = Heard(f);
                // The object's own state must agree with its notification, which can be compared
                // only once there is one.
                if (heard) {
                    EXPECT_EQ(static_cast<Loads&>(f).interstitial->IsLoaded(), *heard);
                }
                return heard;
            }};
        loaders["fb interstitial"] = {
            [](TestAdFixture& f, const std::string& unit) {
                auto& self = static_cast<Loads&>(f);
                self.fbAd = self.networks->Facebook().CreateInterstitialAd(unit);
                self.fbAd->onDidLoad.AddListener([&self] { self.Hear("loaded"); });
                self.fbAd->onDidFail.AddListener([&self](const std::string& e) {
                    self.lastError = e;
                    self.Hear("failed");
                });
                self.fbAd->LoadAd();
            },
            [](TestAdFixture& f) { return Heard(f); }};
        // The placement network reports only ads that became playable; a failed load is logged.
        loaders["vg placement"] = {
            [](TestAdFixture& f, const std::string& unit) {
                auto& self = static_cast<Loads&>(f);
                self.vunglePlacement = unit;
                VungleSdk& vg = self.networks->Vungle();
                vg.onAdPlayableChanged.AddListener([&self](const std::string&, bool playable) {
                    self.Hear(playable ? "loaded" : "unplayable");
                });
                // The load waits for the initialisation, since a request made earlier is dropped.
                vg.onInitialize.AddListener([&self, &vg] {
                    self.Hear("initialised");
                    vg.LoadAd(self.vunglePlacement);
                });
                vg.Init("vg-app", {unit});
            },
            [](TestAdFixture& f) -> std::optional<bool> {
                auto& self = static_cast<Loads&>(f);
                if (self.networks->Vungle().IsAdvertAvailable(self.vunglePlacement))
                    return true;
                // This network sends no notification for a failed load, so initialised without an
                // available ad counts as failed. That is also the answer while the load is still
                // running, so the caller must first wait out both latencies.
                return self.HeardCount("initialised") ? std::optional<bool>(false) : std::nullopt;
            }};
        loaders["u3d placement"] = {
            [](TestAdFixture& f, const std::string& unit) {
                auto& self = static_cast<Loads&>(f);
                self.u3dPlacement = unit;
                self.networks->U3dAds().Initialize("u3d-app", false);
                EXPECT_FALSE(self.networks->U3dAds().IsReady(unit)); // from now on it loads by itself
            },
            [](TestAdFixture& f) -> std::optional<bool> {
                auto& self = static_cast<Loads&>(f);
                U3dAdsSdk& u3d = self.networks->U3dAds();
                // IsReady is false while a load runs as well as after it failed, so here too the
                // answer means something only after the latencies have passed.
                if (!u3d.IsInitialized())
                    return std::nullopt;
                return u3d.IsReady(self.u3dPlacement);
            }};
        return loaders;
    }

    // Turns the names in heard into three states. heard must be cleared before the load, or an old
    // name would answer for the new one. Inside Loads this name hides the Heard struct.
    static std::optional<bool> Heard(TestAdFixture& fixture)
    {
        auto& f = static_cast<Loads&>(fixture);
        if (f.HeardCount("loaded"))
            return true;
        if (f.HeardCount("failed"))
            return false;
        return std::nullopt;
    }
};

// Each network, each kind of unit, with fill rates 1 and 0: an id beginning with "fail" never
// loads, an empty id is an invalid request, any other follows the fill rate.
TEST_F(Loads, FailIdsNeverLoadAndTheFillRateDecidesTheRest)
{
    struct Case {
        const char* unit;
        double fill;
        bool loads;
        const char* error; // what the banner-and-interstitial networks report
    };
    // Two rows pin down that only the beginning of the id counts: unit-fail loads although it
    // contains the word, and failing does not load although no dash follows.
    const Case cases[] = {
        {"unit-1", 1, true, ""},
        {"unit-1", 0, false, "No fill"},
        {"fail-unit", 1, false, "always fails to load"},
        {"failing", 1, false, "always fails to load"},
        {"unit-fail", 1, true, ""},
        {"", 1, false, "Invalid request"},
    };
    for (const auto& [network, loader] : Loaders()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(network + " '" + c.unit + "' fill " + std::to_string(c.fill));
            // The placement networks need both latencies in turn, 0.1 + 0.2 = 0.3 s, which ends
            // before the 0.5 s the test waits. The retry delay of 60 s keeps a second attempt out
            // of the count.
            Install(R"({"load_latency": 0.2, "init_latency": 0.1, "retry_delay": 60, "fill_rate": )" +
                    std::to_string(c.fill) + "}");
            heard.clear();
            lastError.clear();
            loader.start(*this, c.unit);
            Seconds(0.5);
            const std::optional<bool> outcome = loader.outcome(*this);
            ASSERT_TRUE(outcome.has_value()) << "the load had not ended after 0.5 s";
            EXPECT_EQ(*outcome, c.loads);
            if (network.starts_with("admob") || network.starts_with("fb")) {
                EXPECT_EQ(HeardCount("loaded") + HeardCount("failed"), 1) << "one answer per load";
                EXPECT_NE(lastError.find(c.error), std::string::npos) << lastError;
            }
            // The next round installs a new set of networks, so the ad objects and the raw pointer
            // of this one are dropped; Hear follows that pointer whenever it is not null.
            banner.reset();
            interstitial.reset();
            fbAd.reset();
            DeviceBridge::Uninstall();
            networks = nullptr;
        }
    }
}

// Every notification arrives inside a frame, in the frame its latency ends in, never inside the
// call that started the load, even when the latency is 0.
TEST_F(Loads, NotificationsArriveInsideTheFrameTheLatencyEndsIn)
{
    // At 60 frames a second a latency of 0.5 s is 0.5 * 60 = 30 frames and 2.5 s is 150. Zero
    // still costs one frame, as the answer waits for the next pass of the loop.
    const struct {
        double latency;
        uint64_t frames;
    } cases[] = {{0, 1}, {0.5, 30}, {1, 60}, {2.5, 150}};
    for (const char* network : {"admob banner", "admob interstitial", "fb interstitial"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(network) + " latency " + std::to_string(c.latency));
            Install("{\"load_latency\": " + std::to_string(c.latency) + "}");
            heard.clear();
            const uint64_t called = Time::FrameCount();
            // The temporary table lives until the end of this statement, which is enough: the
            // listeners hold the fixture and not the loader.
            Loaders()[network].start(*this, "unit-1");
            EXPECT_TRUE(heard.empty()) << "nothing from inside the call";
            // Five frames more than needed, so that a second notification would show up in the
            // size check.
            Frames(static_cast<int>(c.frames) + 5);
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].what, "loaded");
            EXPECT_EQ(heard[0].frame, called + c.frames);
            EXPECT_TRUE(heard[0].inFrame);
            banner.reset();
            interstitial.reset();
            fbAd.reset();
            DeviceBridge::Uninstall();
        }
    }
}

// Draws the fill decision 200 times straight from the runner, without frames or SDK objects, and
// compares the patterns. Installing afresh in each round restarts the draw from the given seed.
TEST_F(Loads, AHalfFillRateReplaysForTheSameSeed)
{
    auto fills = [this](uint64_t seed) {
        Install(R"({"fill_rate": 0.5, "load_latency": 0})", seed);
        std::string pattern;
        for (int i = 0; i < 200; ++i)
            pattern += networks->Runner().DecideLoad("unit-1").filled ? '1' : '0';
        DeviceBridge::Uninstall();
        return pattern;
    };
    const std::string a = fills(7), b = fills(7), c = fills(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    const auto filled = std::count(a.begin(), a.end(), '1');
    // With a rate of 0.5 the expected count is 100 and the standard deviation about 7, so 60 and
    // 140 lie more than five deviations away.
    EXPECT_GT(filled, 60);
    EXPECT_LT(filled, 140);
}

// The object goes at once, while its load would end after 0.1 s, or 6 frames; the 30 frames run
// here go well past that. The listeners hold the fixture, so a late call would still be recorded
// in heard.
TEST_F(Loads, ANotificationForAnObjectThatIsGoneIsDropped)
{
    Install(R"({"load_latency": 0.1})");
    Loaders()["admob interstitial"].start(*this, "unit-1");
    interstitial.reset();
    Seconds(0.5);
    EXPECT_TRUE(heard.empty());
}

// Keeps the ad object while the networks it came from are uninstalled. Neither the load already
// under way nor the new LoadAd and Show may then have an effect.
TEST_F(Loads, AnSdkObjectOutlivingTheBridgeDoesNothing)
{
    Install(R"({"load_latency": 0.1})");
    Loaders()["admob interstitial"].start(*this, "unit-1");
    DeviceBridge::Uninstall();
    networks = nullptr;
    interstitial->LoadAd();
    interstitial->Show();
    Seconds(0.5);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(interstitial->IsLoaded());
}

TEST_F(Loads, TheInterstitialNetworkDeliversThroughItsUiObjectOnly)
{
    Install(R"({"load_latency": 0.1})");
    GameObject* holder = GameObject::Create("AdHolder");
    Loaders()["fb interstitial"].start(*this, "unit-1");
    fbAd->Register(holder);
    GameObject::Destroy(holder);
    // Capturing may start after the Destroy, as the drop is logged while the frames run, when the
    // notification falls due.
    LogCapture log;
    Seconds(0.5);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(log.Contains("its UI object is gone"));

    DesktopFacebookAdSdk& fb = networks->DesktopFacebook();
    fb.AddTestDevice("device-hash-1");
    // Adding the same device a second time leaves one entry.
    fb.AddTestDevice("device-hash-1");
    EXPECT_EQ(fb.TestDevices(), std::vector<std::string>{"device-hash-1"});
}

TEST_F(Loads, ThePlacementNetworkRefusesLoadsBeforeItsInitialisationAndForUnknownPlacements)
{
    Install(R"({"load_latency": 0.1, "init_latency": 0.5})");
    VungleSdk& vg = networks->Vungle();
    vg.onInitialize.AddListener([this] { Hear("initialised"); });
    vg.onAdPlayableChanged.AddListener([this](const std::string& p, bool playable) {
        Hear(p + (playable ? " playable" : " unplayable"));
    });
    LogCapture log;
    vg.Init("", {"p1"});
    EXPECT_TRUE(log.Contains("Init needs an application id"));
    // The refused Init before this one does not stand in the way: this call leads to the single
    // initialised notification.
    vg.Init("vg-app", {"p1", "p2"});
    // Initialisation takes 0.5 s, or 30 frames, so this request is too early. It is dropped and
    // not queued, which is why p1 is still unavailable at the end.
    vg.LoadAd("p1");
    EXPECT_TRUE(log.Contains("LoadAd(p1) before the SDK is initialised"));
    Seconds(1);
    EXPECT_EQ(HeardNames(), std::vector<std::string>{"initialised"}) << "the early request was dropped";
    vg.LoadAd("p3");
    EXPECT_TRUE(log.Contains("LoadAd(p3): not a placement given to Init"));
    vg.LoadAd("p2");
    Seconds(0.5);
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"initialised", "p2 playable"}));
    EXPECT_TRUE(vg.IsAdvertAvailable("p2"));
    EXPECT_FALSE(vg.IsAdvertAvailable("p1"));
}

// Times counted from Initialize: the SDK is ready at 0.2 s and video, asked about before that, has
// loaded at about 0.7 s, so it is false at 0.3 s and true at 0.9 s. rewarded is first asked about
// at 0.9 s, has loaded at about 1.4 s and is checked at 1.5 s.
TEST_F(Loads, TheVideoNetworkLoadsWhatItIsAskedAboutAndRetriesAfterNoFill)
{
    // The entry under units changes the fill rate for scarce alone; video and rewarded keep the
    // general settings.
    Install(R"({"load_latency": 0.5, "init_latency": 0.2, "retry_delay": 2,
                "units": {"scarce": {"fill_rate": 0}}})");
    U3dAdsSdk& u3d = networks->U3dAds();
    EXPECT_TRUE(u3d.IsSupported());
    EXPECT_FALSE(u3d.IsReady("video")) << "nothing before initialisation";
    u3d.Initialize("u3d-app", false);
    EXPECT_FALSE(u3d.IsInitialized());
    Seconds(0.3);
    ASSERT_TRUE(u3d.IsInitialized());
    EXPECT_FALSE(networks->DesktopU3dAds().IsTestMode());
    EXPECT_TRUE(u3d.IsReady("video") == false) << "asked about before initialisation: loading now";
    Seconds(0.6);
    EXPECT_TRUE(u3d.IsReady("video"));
    EXPECT_FALSE(u3d.IsReady("rewarded")) << "first asked now";
    Seconds(0.6);
    EXPECT_TRUE(u3d.IsReady("rewarded"));

    LogCapture log;
    EXPECT_FALSE(u3d.IsReady("scarce"));
    Seconds(0.6);
    EXPECT_EQ(log.Count("scarce failed to load: No fill; trying again in 2 s"), 1);
    // Counted from the first question, scarce fails at 0.5 s, is tried again 2 s later and fails
    // anew at 3.0 s. The frames run up to 3.1 s, so two failures are logged and a third is still
    // far off.
    Seconds(2.5);
    EXPECT_EQ(log.Count("scarce failed to load"), 2) << "tried again after the retry delay";
}

} // namespace
} // namespace bb::test
