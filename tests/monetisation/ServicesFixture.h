#pragma once

// The ad manager on the emulated phone, in-process: a fresh data folder, the real desktop device
// (online-configuration agent, analytics journal, reminder plug-in), the real engine stepped frame
// by frame, and the network or the disk given time between frames where a test waits for them.

#include "monetisation/AdSdk.h"

#include "common/MessageBus.h"
#include "common/SingletonRegistry.h"
#include "device/DesktopDevice.h"
#include "device/DeviceBridge.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Files.h"
#include "support/EngineFrames.h"
#include "support/JsonLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bb::test {

class ServicesFixture : public ::testing::Test {
protected:
    static constexpr const char* kPackageId = "com.bounceback.game";
    static constexpr const char* kDisplayName = "BounceBack";

    ServicesFixture()
    {
        SingletonRegistry::ResetForTests();
        mOldDataDir = Files::DataDir();
        Files::SetDataDir(dir.Path());
    }
    ~ServicesFixture() override
    {
        DeviceBridge::Uninstall();
        MessageBus::Clear();
        SingletonRegistry::ResetForTests();
        Files::SetDataDir(mOldDataDir);
        Clock::SetFixedNow(std::nullopt);
    }

    // The parameters as the online-configuration agent reads them from a file.
    std::string WriteParams(const nlohmann::json& params, const std::string& name = "params.json")
    {
        EXPECT_TRUE(Files::WriteAtomic(dir / name, params.dump()));
        return dir / name;
    }

    // Installs the emulated phone with `onlineParams` ("" for none) and initialises the ad
    // manager on it.
    AdSdk* Start(const std::string& onlineParams)
    {
        DesktopDevice::Install({kPackageId, kDisplayName, {}, onlineParams});
        AdSdk* sdk = AdSdk::Instance();
        EXPECT_NE(sdk, nullptr);
        if (sdk)
            sdk->Init(GameObject::Create("Canvas"));
        return sdk;
    }

    // Steps frames, letting a little wall time pass between them for the network or the disk,
    // until `done`; false when it does not happen within a generous bound.
    bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        return test::FramesUntil(engine, done, limit, std::chrono::microseconds(500));
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }
    bool UntilReady(AdSdk* sdk)
    {
        return FramesUntil([sdk] { return sdk->IsAdConfInited(); });
    }

    // The agents' journal, one object per call.
    std::vector<nlohmann::json> Journal() const
    {
        return JsonLines(dir / "analytics.jsonl");
    }
    // The values of the game agent's onEvent lines for `key`.
    std::vector<std::string> EventValues(const std::string& key) const
    {
        std::vector<std::string> values;
        for (const auto& line : Journal())
            if (line.value("agent", "") == "game" && line.value("call", "") == "onEvent" && line.value("key", "") == key)
                values.push_back(line["value"].is_string() ? line["value"].get<std::string>() : "<none>");
        return values;
    }
    nlohmann::json Reminders() const
    {
        const nlohmann::json doc = nlohmann::json::parse(Files::ReadAll(dir / "reminders.json").data, nullptr, false);
        return doc.is_object() ? doc.value("reminders", nlohmann::json::array()) : nlohmann::json::array();
    }

    ScratchDir dir;
    Engine engine;

private:
    std::string mOldDataDir;
};

} // namespace bb::test
