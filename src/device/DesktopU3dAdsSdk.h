#pragma once

#include "device/U3dAdsSdk.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bb {

class TestAdRunner;

// The engine vendor's video network on the emulated phone, a test network named "u3d2" on its
// ads. Initialisation needs an application id and takes the settings' init_latency; loads then
// behave as the settings say (fill rate, latency, "fail" ids, empty ids refused), and a load that
// found no ad is tried again after retry_delay seconds. A shown ad is a full-screen test video
// unless its unit says "interstitial" (closing a still ad counts as finished).
class DesktopU3dAdsSdk : public U3dAdsSdk {
public:
    static constexpr const char* kNetwork = "u3d2";

    explicit DesktopU3dAdsSdk(std::weak_ptr<TestAdRunner> runner) : mRunner(std::move(runner)) {}

    bool IsSupported() const override { return true; }
    bool IsInitialized() const override { return mInitialised; }
    using U3dAdsSdk::Initialize;
    void Initialize(const std::string& appId, bool testMode, const std::vector<std::string>& placements) override;
    bool IsReady(const std::string& placement) override;
    void Show(const std::string& placement) override { Show(placement, nullptr); }
    void Show(const std::string& placement, ResultCallback onResult) override;

    bool IsTestMode() const { return mTestMode; }

private:
    struct Placement {
        bool ready = false;
        bool loading = false;
        uint64_t load = 0;
    };
    void StartLoad(const std::string& placement, double delay = 0);
    void Fail(const std::string& placement, ResultCallback onResult, const char* why);

    std::weak_ptr<TestAdRunner> mRunner;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    std::map<std::string, Placement> mPlacements;
    bool mInitStarted = false;
    bool mInitialised = false;
    bool mTestMode = false;
};

} // namespace bb
