#pragma once

#include "device/FacebookAdSdk.h"

#include <memory>
#include <string>
#include <vector>

namespace bb {

class TestAdRunner;

// The interstitial network of the emulated phone, a test network named "fb" on its ads. Loads
// behave as the settings say (fill rate, latency, "fail" ids, empty ids refused); a shown ad is
// a full-screen test ad whose card reports a click. Test devices are kept and logged: every ad
// here is a test ad already.
class DesktopFacebookAdSdk : public FacebookAdSdk {
public:
    static constexpr const char* kNetwork = "fb";

    explicit DesktopFacebookAdSdk(std::weak_ptr<TestAdRunner> runner) : mRunner(std::move(runner)) {}

    std::unique_ptr<FacebookInterstitialAd> CreateInterstitialAd(const std::string& placementId) override;
    void AddTestDevice(const std::string& deviceId) override;

    const std::vector<std::string>& TestDevices() const { return mTestDevices; }

private:
    std::weak_ptr<TestAdRunner> mRunner;
    std::vector<std::string> mTestDevices;
};

} // namespace bb
