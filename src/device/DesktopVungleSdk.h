#pragma once

#include "device/VungleSdk.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bb {

class TestAdRunner;

// The placement network of the emulated phone, a test network named "vg5" on its ads. Init
// needs an application id and reports after the settings' init_latency; loads then behave as the
// settings say (fill rate, latency, "fail" ids, empty ids refused). A played ad is a full-screen
// test video unless its unit says "interstitial"; a video watched to its end (or a still ad
// closed) is a completed view, a skipped one is not.
class DesktopVungleSdk : public VungleSdk {
public:
    static constexpr const char* kNetwork = "vg5";

    explicit DesktopVungleSdk(std::weak_ptr<TestAdRunner> runner) : mRunner(std::move(runner)) {}

    void SetLogEnabled(bool enabled) override { mLog = enabled; }
    void Init(const std::string& appId, const std::vector<std::string>& placements) override;
    void LoadAd(const std::string& placement) override;
    bool IsAdvertAvailable(const std::string& placement) const override;
    void PlayAd(const std::string& placement) override;
    void SetSoundEnabled(bool enabled) override { mSound = enabled; }

    bool IsInitialised() const { return mInitialised; }
    bool IsSoundEnabled() const { return mSound; }

private:
    struct Placement {
        bool available = false;
        bool loading = false;
        uint64_t load = 0;
    };
    // The SDK's own log line, when its logging is on.
    void Note(const std::string& line) const;
    void StartLoad(const std::string& placement);

    std::weak_ptr<TestAdRunner> mRunner;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    std::map<std::string, Placement> mPlacements;
    bool mInitStarted = false;
    bool mInitialised = false;
    bool mLog = false;
    bool mSound = true;
};

} // namespace bb
