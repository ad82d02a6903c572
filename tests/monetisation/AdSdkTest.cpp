/*
 * Checks the ad manager and the share service without any ad network: defaults when no online
 * parameters arrive, the manager's role as provider of those parameters, event forwarding, and the
 * reward a share pays. Both services are singletons that reach the phone through DeviceBridge, so
 * the fixture resets singletons, store and bridge around each test. Share results come back as
 * calls on FBSdk, which turns them into recorded events and, on success, into the same message
 * that a watched video broadcasts.
 */
#include "monetisation/AdSdk.h"
#include "monetisation/FBSdk.h"

#include "common/MessageBus.h"
#include "common/OnlineParams.h"
#include "common/SingletonRegistry.h"
#include "device/AnalyticsAgent.h"
#include "device/DesktopActivity.h"
#include "device/DesktopShareSdk.h"
#include "device/DeviceBridge.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bb::test {
namespace {

// Appends each event to a list owned by the test. The bridge owns this object while the list
// belongs to the fixture, so the bridge has to be uninstalled before the fixture's members go; the
// fixture's destructor does that first.
class RecordingAnalytics : public AnalyticsAgent {
public:
    explicit RecordingAnalytics(std::vector<std::pair<std::string, std::string>>* out) : mOut(out) {}
    void OnEvent(const std::string& key, const std::string& value) override { mOut->emplace_back(key, value); }

private:
    std::vector<std::pair<std::string, std::string>>* mOut;
};

class AdSdkTest : public ::testing::Test {
protected:
    // Each test saves into a fresh data folder of its own, never the player's.
    AdSdkTest() : mOldDataDir(Files::DataDir())
    {
        // Singletons and the shared store left from an earlier test are dropped before the folder
        // changes, so that what is opened from here on belongs to the new folder.
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mData.Path());
    }
    ~AdSdkTest() override
    {
        DeviceBridge::Uninstall();
        // Listeners capture local variables of the finished test by reference, so none may stay
        // registered after it.
        MessageBus::Clear();
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mOldDataDir);
    }

    ScratchDir mData;
    std::string mOldDataDir;
    // Installs an activity and an analytics agent but no share service, which the share test below
    // relies on. Tests that leave this out run with no device at all.
    void InstallPhone()
    {
        DeviceBridge::Install(std::make_unique<DesktopActivity>("com.bounceback.test", "Test", std::vector<std::string>{}),
                              std::make_unique<RecordingAnalytics>(&events));
    }

    Engine engine;
    std::vector<std::pair<std::string, std::string>> events;
};

// No device is installed, so there is nowhere to get parameters from. Texts come back empty and
// most switches are off, but the video switch and the IP filter are on by default, and the share
// link falls back to a fixed address.
TEST_F(AdSdkTest, WithoutAnOnlineConfigurationEveryReaderGivesItsDefault)
{
    AdSdk* sdk = AdSdk::Instance();
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(sdk->GetAdRewardNum(), 10);
    EXPECT_EQ(sdk->GetDownloadRewardNum(), 5);
    EXPECT_EQ(sdk->GetOnlineParam("app_opts"), "");
    EXPECT_TRUE(sdk->GetRemoteConfig("app_opts").empty());
    EXPECT_FALSE(sdk->IsAdConfInited());
    EXPECT_FALSE(sdk->IsShowProvider("own"));
    EXPECT_EQ(sdk->GetRatePopTimes(), 0);
    EXPECT_FALSE(sdk->IsForceRedirect());
    EXPECT_EQ(sdk->GetRedirectUrl(), "");
    EXPECT_TRUE(sdk->GetVideoSwitch());
    EXPECT_FALSE(sdk->GetAdAfterRated());
    EXPECT_TRUE(sdk->IsFilterIp());
    EXPECT_EQ(sdk->GetCheckUrl(), "");
    EXPECT_EQ(sdk->GetNotificationContent(), (std::vector<int>{24, 72, 120}));
    EXPECT_EQ(sdk->GetFbShareUrl(), AdSdk::kDefaultShareUrl);
}

TEST_F(AdSdkTest, ItAnswersForTheOnlineParametersWhileItExists)
{
    // A provider left from before must not answer once the manager exists: "stale:game_ball_opts"
    // would show that it still does.
    OnlineParams::SetProvider([](const std::string& key) { return "stale:" + key; });
    AdSdk* sdk = AdSdk::Instance();
    ASSERT_NE(sdk, nullptr);
    EXPECT_TRUE(OnlineParams::HasProvider());
    EXPECT_EQ(OnlineParams::Get("game_ball_opts"), "");
    GameObject::Destroy(sdk->GetGameObject());
    EXPECT_EQ(OnlineParams::Get("game_ball_opts"), "");
    // Destroy takes effect at the end of a frame, so the manager still answers right after the
    // call. Once it is gone no provider remains; the earlier one is not put back.
    engine.Frame();
    EXPECT_FALSE(OnlineParams::HasProvider());
}

TEST_F(AdSdkTest, EventsReachTheDevicesAgentOnlyWhenThereIsOne)
{
    AdSdk* sdk = AdSdk::Instance();
    sdk->UmengOnEvent("PlayGame", "UMENG_EVENT_UIHOME_PLAY");
    // An event sent without a device is dropped, not queued: after the phone is installed only the
    // two later events are recorded.
    EXPECT_TRUE(events.empty());
    InstallPhone();
    sdk->UmengOnEvent("PlayGame", "UMENG_EVENT_UIHOME_PLAY");
    sdk->UmengOnEvent("OnlyKey");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (std::pair<std::string, std::string>{"PlayGame", "UMENG_EVENT_UIHOME_PLAY"}));
    EXPECT_EQ(events[1].first, "OnlyKey");
}

TEST_F(AdSdkTest, InitRunsOnceAndKeepsTheFirstCanvas)
{
    AdSdk* sdk = AdSdk::Instance();
    GameObject* first = GameObject::Create("First");
    GameObject* second = GameObject::Create("Second");
    LogCapture log;
    sdk->Init(first);
    sdk->Init(second);
    EXPECT_TRUE(sdk->IsInited());
    EXPECT_EQ(sdk->GetCanvasGo(), first);
    EXPECT_EQ(log.Count("Already init adsdk!"), 1);
}

TEST_F(AdSdkTest, ASuccessfulShareGivesTheVideoGiftAndOthersGiveNothing)
{
    InstallPhone();
    FBSdk* share = FBSdk::Instance();
    int gifts = 0;
    MessageBus::AddListener(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE, [&] { ++gifts; });
    share->Init();
    EXPECT_FALSE(share->IsInitialized()); // no share service on this platform
    // Without a share service this does nothing, not even record "Enter": the first event seen
    // below is "Cancel". The outcomes are therefore called by hand.
    share->Share();
    share->ShareOnCancel("cancelled");
    share->ShareOnError("ShareLink error!");
    EXPECT_EQ(gifts, 0);
    EXPECT_FALSE(share->TodayShareSuccess());
    share->ShareOnSuccess("posted");
    EXPECT_EQ(gifts, 1);
    EXPECT_TRUE(share->TodayShareSuccess());
    // Three outcomes were reported but only two events recorded, because an error sends no event.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (std::pair<std::string, std::string>{"FaceBookShare", "Cancel"}));
    EXPECT_EQ(events[1], (std::pair<std::string, std::string>{"FaceBookShare", "Success"}));
    share->FinishTodayShareTask();
    EXPECT_FALSE(share->TodayShareSuccess());
}

// The share goes through the phone's share SDK: "Enter" when it starts, then one outcome in a
// later frame, once the sheet has gone; only a success pays the gift.
TEST_F(AdSdkTest, AShareThroughThePhonesSheetReportsEnterThenItsOutcome)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing phone" : "phone");
        // Both passes run inside one test, so the fixture does not clean up between them. Events
        // would add up, and the earlier listener refers to a gifts variable that no longer exists.
        events.clear();
        MessageBus::Clear();
        DeviceServices services;
        services.activity = std::make_unique<DesktopActivity>("com.bounceback.test", "Test", std::vector<std::string>{});
        services.analytics = std::make_unique<RecordingAnalytics>(&events);
        // The text is the reason with which the phone fails each share; an empty one lets shares
        // succeed.
        services.share = std::make_unique<DesktopShareSdk>(fails ? "offline" : "");
        DeviceBridge::Install(std::move(services));
        // Borrowed from the bridge, which owns the service, so the pointer is valid only until
        // Uninstall at the end of the pass.
        auto* phone = static_cast<DesktopShareSdk*>(DeviceBridge::GetShare());
        FBSdk* share = FBSdk::Instance();
        int gifts = 0;
        MessageBus::AddListener(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE, [&] { ++gifts; });
        EXPECT_FALSE(share->IsInitialized());
        share->Init();
        EXPECT_TRUE(share->IsInitialized());

        LogCapture log;
        share->Share();
        ASSERT_TRUE(phone->IsOpen());
        EXPECT_EQ(phone->GetContent().contentUrl, AdSdk::kDefaultShareUrl);
        EXPECT_EQ(phone->GetContent().title, "");
        EXPECT_EQ(phone->GetContent().description, "");
        EXPECT_EQ(phone->GetContent().imageUrl, "");
        EXPECT_EQ(events, (std::vector<std::pair<std::string, std::string>>{{"FaceBookShare", "Enter"}}));
        phone->Send();
        EXPECT_EQ(events.size(), 1u) << "the outcome waits for the sheet to go";
        for (int i = 0; i < 3; ++i)
            engine.Frame();
        if (fails) {
            // After a failure only "Enter" is on record. The phone's own reason goes to the log,
            // while ShareOnError receives a fixed text.
            EXPECT_EQ(events.size(), 1u);
            EXPECT_EQ(gifts, 0);
            EXPECT_TRUE(log.Contains("FBSdk Share error: offline"));
            EXPECT_TRUE(log.Contains("ShareOnError msg = ShareLink error!"));
        } else {
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[1], (std::pair<std::string, std::string>{"FaceBookShare", "Success"}));
            EXPECT_EQ(gifts, 1);
            EXPECT_TRUE(share->TodayShareSuccess());
        }

        // A second share can be opened after either outcome. Cancelling it must leave the gift
        // count where the first share put it: 0 on the failing phone, 1 on the other.
        share->Share();
        phone->Cancel();
        for (int i = 0; i < 3; ++i)
            engine.Frame();
        EXPECT_EQ(events.back(), (std::pair<std::string, std::string>{"FaceBookShare", "Cancel"}));
        EXPECT_EQ(gifts, fails ? 0 : 1) << "a cancelled share pays nothing";
        DeviceBridge::Uninstall();
        // Makes the next pass start with a new FBSdk that is not initialised yet and does not
        // remember today's share.
        SingletonRegistry::ResetForTests();
    }
}

TEST(FBSdkAddressTest, OnlyWebLinksAreShared)
{
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.com/game", true},
        {"HTTP://example.com", true},
        {"http://127.0.0.1:8080/share?x=1", true},
        {"market://details?id=com.bounceback.game", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///x", false},
        {"https://user@example.com/", false},
        {"https://exa mple.com/", false},
        {"https://example.com/\n", false},
        {"https://example.com/\x01", false},
        {"", false},
        {"example.com", false},
        {"--help", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FBSdk::IsShareableAddress(c.url), c.ok) << c.url;
    // The address is well formed and 2120 characters long, 20 for the start and 2100 for the path,
    // so only its length can be the reason for refusing it.
    EXPECT_FALSE(FBSdk::IsShareableAddress("https://example.com/" + std::string(2100, 'a')));
}

} // namespace
} // namespace bb::test
