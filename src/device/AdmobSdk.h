#pragma once

#include "device/AdmobBannerView.h"
#include "device/AdmobInterstitial.h"

#include <memory>
#include <string>

namespace bb {

// The banner-and-interstitial network's SDK as the phone offers it to the "admob" adapter:
// banner views and interstitials for unit ids. The caller owns what it creates.
class AdmobSdk {
public:
    // The standard banner (320 x 50 points; the full width of the game view here).
    enum class AdSize { Banner };
    enum class AdPosition { Bottom, Top };

    virtual ~AdmobSdk() = default;

    virtual std::unique_ptr<AdmobBannerView> CreateBannerView(const std::string& unitId, AdSize size,
                                                              AdPosition position) = 0;
    virtual std::unique_ptr<AdmobInterstitial> CreateInterstitial(const std::string& unitId) = 0;
};

} // namespace bb
