#pragma once

#include "monetisation/AdBase.h"

#include <memory>

namespace bb {

class AdmobBannerView;
class AdmobInterstitial;

// The "admob" network: a banner view at the bottom of the screen and interstitials, each
// reloaded at once after a failure (at most maxRetryTimes times in a row) and the interstitial
// again after every close. Reports all six events.
class AdAdmob : public AdBase {
public:
    AdAdmob();
    ~AdAdmob() override;

    std::string ToString() const override { return "admob"; }
    void RequestBanner() override;
    void RequestInterstitial() override;
    void AddTestDevice(const std::string& deviceId) override;
    void ShowBanner() override;
    void HideBanner() override;
    void ShowInterstitial() override;
    bool IsBannerLoaded() override { return bannerLoaded; }
    bool IsInterstitalLoaded() override;

    std::unique_ptr<AdmobBannerView> bannerView;
    std::unique_ptr<AdmobInterstitial> interstitial;

private:
    void OnBannerLoaded();
    void OnBannerFailed(const std::string& message);
    void OnInterstitialLoaded();
    void OnInterstitialFailed(const std::string& message);
    void OnInterstitialClosed();
};

} // namespace bb
