#pragma once

#include "device/FacebookInterstitialAd.h"

#include <memory>
#include <string>

namespace bb {

// The interstitial network's SDK as the phone offers it to the "fb" adapter: interstitials for
// placement ids, and the list of test devices. The caller owns what it creates.
class FacebookAdSdk {
public:
    virtual ~FacebookAdSdk() = default;

    virtual std::unique_ptr<FacebookInterstitialAd> CreateInterstitialAd(const std::string& placementId) = 0;
    virtual void AddTestDevice(const std::string& deviceId) = 0;
};

} // namespace bb
