#pragma once

#include "screens/ScreenTestFixture.h"

#include "monetisation/AdSdk.h"
#include "promotion/SelfAd.h"

#include "device/DesktopAdNetworks.h"
#include "device/DesktopDevice.h"
#include "device/TestAdRunner.h"
#include "device/TestAdScreen.h"
#include "engine/core/Log.h"
#include "engine/host/WindowHost.h"
#include "engine/platform/HttpClient.h"
#include "engine/render/Renderer.h"
#include "support/DevServerProcess.h"
#include "support/TestAdBanners.h"
#include "support/EngineFrames.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

namespace bb::test {

// The game's main scene on the emulated phone with its online parameters served by the real dev
// server (which lets the ads in) and quick test networks: the screens' ad calls reach real ads.
// The server also serves the sample promotion catalogue, so "own=1" with kOwnOpts brings the own
// promotion. With BB_KEEP_SHOTS=DIR the pictures a test takes are kept there.
class AdsOverScreens : public MainSceneFixture {
protected:
    void SetUp() override
    {
        MainSceneFixture::SetUp();
        host = WindowHost::Open(engine, {.mode = WindowHost::Mode::Headless});
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override
    {
        DeviceBridge::Uninstall();
        HttpClient::CloseShared();
        server.reset();
        host.reset();
        SelfAd::SetServerBase("");
        MainSceneFixture::TearDown();
    }

    // Serves `params` with the server gate, installs the phone, loads the main scene and runs
    // until every provider's adapter exists and their first loads have ended.
    void StartWithAds(nlohmann::json params)
    {
        params["ip_filter"] = "exe=1;check={{base}}/check";
        ASSERT_TRUE(Files::WriteAtomic(mData / "served.json", params.dump()));
        ASSERT_TRUE(Files::WriteAtomic(
            mData / "testads.json",
            R"({"load_latency": 0.1, "init_latency": 0, "video_length": 2, "skip_after": 0, "banner_refresh": 0})"));
        server = std::make_unique<DevServerProcess>(
            std::vector<std::string>{"--params", mData / "served.json", "--root", kSample});
        ASSERT_TRUE(server->Ok());
        SelfAd::SetServerBase(server->Base());
        DesktopDevice::Install({"com.bounceback.game", "BounceBack", {}, server->Base() + "/params", mData / "testads.json", 3,
                                shareError});
        LoadMain();
        sdk = AdSdk::Instance();
        ASSERT_NE(sdk, nullptr);
        size_t providers = 0;
        for (const auto& [key, value] : Utils::ParseUmengParam(params.value("ad_provider", "")))
            providers += value == "1";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (sdk->GetAdList().size() < providers && std::chrono::steady_clock::now() < deadline) {
            engine.Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        ASSERT_EQ(sdk->GetAdList().size(), providers);
        Frames(30);
    }

    DesktopAdNetworks* Networks() const { return dynamic_cast<DesktopAdNetworks*>(DeviceBridge::GetAdNetworks()); }
    bool AdUp() const { return Networks()->IsFullScreenAdShowing(); }
    TestAdScreen* AdScreen() const { return Networks()->Runner().Screen(); }
    bool Within(int limit, const std::function<bool()>& done)
    {
        for (int i = 0; i < limit && !done(); ++i)
            engine.Frame();
        return done();
    }
    void CloseAd()
    {
        ASSERT_TRUE(Within(3, [&] { return AdScreen() != nullptr; }));
        if (AdScreen()->IsVideo()) {
            ASSERT_TRUE(Within(60 * 5, [&] { return AdScreen()->Remaining() <= 0; }));
        }
        ClickAction("TestAd.Close", 3);
        ASSERT_TRUE(Within(5, [&] { return !AdUp(); }));
        Frames(2);
    }
    // The values of the analytics events named `key`, in order.
    std::vector<std::string> Events(const std::string& key) const
    {
        std::vector<std::string> values;
        std::istringstream in(Files::ReadAll(mData / "analytics.jsonl").data);
        for (std::string line; std::getline(in, line);) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("call", "") == "onEvent" && j.value("key", "") == key)
                values.push_back(j.value("value", ""));
        }
        return values;
    }

    // Test banner strips showing now.
    int VisibleBanners() const { return VisibleBannerStrips(Networks()); }
    // Frames until the condition holds, at most 30 s of wall time (the network answers meanwhile).
    bool FramesUntil(const std::function<bool()>& done)
    {
        return test::FramesUntil(engine, done, std::chrono::seconds(30), std::chrono::microseconds(300));
    }
    void Keep(const std::string& name)
    {
        if (const char* keep = std::getenv("BB_KEEP_SHOTS")) {
            std::filesystem::create_directories(keep);
            EXPECT_TRUE(host->GetRenderer().SaveGameView(std::string(keep) + "/" + name + ".png"));
        }
    }

    static inline const std::string kSample =
        std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample/remote_config";
    static constexpr const char* kOwnOpts =
        "conf={{base}}/remote_config/conf/normal.conf;icon_url={{base}}/remote_config/icon/;"
        "pic_url={{base}}/remote_config/pic/";

    std::unique_ptr<WindowHost> host;
    std::unique_ptr<DevServerProcess> server;
    AdSdk* sdk = nullptr;
    // Every share the player sends fails with this error (the launcher's --share-error); empty:
    // shares succeed.
    std::string shareError;
};


} // namespace bb::test
