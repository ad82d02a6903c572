#pragma once

#include "monetisation/AdBase.h"

#include <memory>

namespace bb {

class FacebookInterstitialAd;

// The "fb" network: interstitials only. A failed load is retried at once (at most
// maxRetryTimes times in a row); a shown ad is gone, and the next one is loaded only after a
// click on an ad, so without clicks it shows at most once a run. It reports loaded and failed,
// never opened or closed, so a banner on screen stays.
class AdFacebook : public AdBase {
public:
    AdFacebook();
    ~AdFacebook() override;

    std::string ToString() const override { return "fb"; }
    void RequestBanner() override {}
    void RequestInterstitial() override;
    void AddTestDevice(const std::string& deviceId) override;
    void ShowBanner() override {}
    void HideBanner() override {}
    void ShowInterstitial() override;
    bool IsBannerLoaded() override { return false; }
    bool IsInterstitalLoaded() override { return interstitialLoaded; }

    std::unique_ptr<FacebookInterstitialAd> interstitialAd;

private:
    void OnDidLoad();
    void OnDidFail(const std::string& error);
    void OnDidClick();
};

} // namespace bb
