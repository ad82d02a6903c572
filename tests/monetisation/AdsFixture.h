#pragma once

// The ad manager with its adapters over the emulated phone's test ad networks, in-process: the
// real desktop device with its online parameters served by the real dev server (which also
// answers the check request with 0), a headless host for the test creatives, and the engine
// stepped frame by frame.

#include "monetisation/ServicesFixture.h"

#include "device/DesktopAdNetworks.h"
#include "device/TestAdRunner.h"
#include "device/TestAdScreen.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/host/WindowHost.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "support/DevServerProcess.h"
#include "support/TestAdBanners.h"

#include <memory>
#include <string>

namespace bb::test {

class AdsFixture : public ServicesFixture {
protected:
    // Loads end a tenth of a second after they are asked for, SDKs initialise at once, a video
    // lasts two seconds and may be skipped at once, banners never refresh by themselves.
    static constexpr const char* kQuickAds =
        R"({"load_latency": 0.1, "init_latency": 0, "video_length": 2, "skip_after": 0, "banner_refresh": 0})";

    // Each test has its own preference store, in its own data folder.
    AdsFixture()
    {
        PreferenceStore::CloseShared();
        host = WindowHost::Open(engine, {.mode = WindowHost::Mode::Headless});
    }
    ~AdsFixture() override
    {
        DeviceBridge::Uninstall();
        server.reset();
        PreferenceStore::CloseShared();
    }

    // Serves `params` (the server gate is added unless given) and starts the phone with the
    // test networks set by `testAds`; returns the ad manager once `adapters` adapters exist and
    // their first loads have had time to end.
    AdSdk* StartAds(nlohmann::json params, const std::string& testAds = kQuickAds, size_t adapters = 0)
    {
        if (!params.contains("ip_filter"))
            params["ip_filter"] = "exe=1;check={{base}}/check";
        WriteParams(params, "served.json");
        EXPECT_TRUE(Files::WriteAtomic(dir / "testads.json", testAds));
        server = std::make_unique<DevServerProcess>(std::vector<std::string>{"--params", dir / "served.json"});
        EXPECT_TRUE(server->Ok());
        DesktopDevice::Install({kPackageId, kDisplayName, {}, server->Base() + "/params", dir / "testads.json", 11});
        AdSdk* sdk = AdSdk::Instance();
        if (sdk == nullptr)
            return nullptr;
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        sdk->Init(canvas);
        if (adapters == 0)
            adapters = CountProviders(params.value("ad_provider", ""));
        EXPECT_TRUE(FramesUntil([&] { return sdk->GetAdList().size() == adapters; })) << "the adapters were not made";
        Seconds(0.5);
        return sdk;
    }

    static size_t CountProviders(const std::string& providers)
    {
        size_t n = 0;
        for (const auto& [key, value] : Utils::ParseUmengParam(providers))
            n += value == "1" ? 1 : 0;
        return n;
    }

    DesktopAdNetworks* Networks() const { return dynamic_cast<DesktopAdNetworks*>(DeviceBridge::GetAdNetworks()); }
    // From the moment a full-screen ad is asked for until its going has been told to the game.
    bool AdUp() const { return Networks() && Networks()->IsFullScreenAdShowing(); }
    // Waits (a few frames at most) for a full-screen ad to be in front of the game.
    bool AdComesUp() { return Within(3, [&] { return AdScreen() != nullptr; }); }
    TestAdScreen* AdScreen() const { return Networks() ? Networks()->Runner().Screen() : nullptr; }
    // Test banner strips showing now.
    int VisibleBanners() const { return VisibleBannerStrips(Networks()); }

    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    // Frames until the condition holds, at most `limit`; false when it never did.
    bool Within(int limit, const std::function<bool()>& done)
    {
        for (int i = 0; i < limit && !done(); ++i)
            engine.Frame();
        return done();
    }
    // A click on a test ad's control through the real pointer path.
    void PressAd(const std::string& action)
    {
        GameObject* control = EventSystem::FindControlByAction(action);
        ASSERT_NE(control, nullptr) << "no active control for " << action;
        ASSERT_TRUE(EventSystem::QueueClick(engine.GetInput(), control));
        Frames(3);
    }
    // Closes the full-screen ad that is up (a video once it has played to its end).
    void CloseAd()
    {
        ASSERT_TRUE(Within(3, [&] { return AdScreen() != nullptr; })) << "no full-screen ad came up";
        if (AdScreen()->IsVideo()) {
            ASSERT_TRUE(Within(60 * 30, [&] { return AdScreen() && AdScreen()->Remaining() <= 0; }));
        }
        PressAd("TestAd.Close");
        ASSERT_TRUE(Within(10, [&] { return !AdUp(); }));
        Frames(2);
    }

    std::unique_ptr<WindowHost> host;
    std::unique_ptr<DevServerProcess> server;
};

} // namespace bb::test
