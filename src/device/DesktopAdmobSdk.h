#pragma once

#include "device/AdmobSdk.h"

#include <memory>

namespace bb {

class TestAdRunner;

// The banner-and-interstitial network of the emulated phone, a test network named "admob" on
// its ads. Loads end after the unit's load latency and find an ad with its fill rate (an id
// beginning with "fail" never does, an empty id is an invalid request). A shown banner view is a
// strip across the bottom of the game view that refreshes itself every banner_refresh seconds;
// an interstitial is a full-screen test ad (a still one unless the unit says "video").
class DesktopAdmobSdk : public AdmobSdk {
public:
    static constexpr const char* kNetwork = "admob";

    explicit DesktopAdmobSdk(std::weak_ptr<TestAdRunner> runner) : mRunner(std::move(runner)) {}

    std::unique_ptr<AdmobBannerView> CreateBannerView(const std::string& unitId, AdSize size,
                                                      AdPosition position) override;
    std::unique_ptr<AdmobInterstitial> CreateInterstitial(const std::string& unitId) override;

private:
    std::weak_ptr<TestAdRunner> mRunner;
};

} // namespace bb
