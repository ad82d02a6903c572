#pragma once

#include "monetisation/AdBase.h"

#include "promotion/SelfAdUnit.h"

#include <memory>
#include <optional>
#include <string>

namespace bb {

class SelfAdCatalogue;
class UIDialog;

// The own cross-promotion as an ad network ("own" provider, adapter "own2"): it starts the
// promotion catalogue with the addresses of "own_opts" and shows its promotions as interstitials
// in the own interstitial dialog, reporting opened when shown and closed when the dialog closes.
// It never has a banner. The catalogue and the dialog come through SelfAdCatalogue; without one
// there is nothing to promote and nothing is shown.
class SelfAdWrapper : public AdBase {
public:
    std::string ToString() const override { return "own2"; }
    void Init(GameObject* go, const AdConfig* conf, EventCallback callback) override;
    void ChangeParent(GameObject* go) override;
    void ShowBanner() override;
    void HideBanner() override;
    void ShowInterstitial() override;
    bool IsBannerLoaded() override { return false; }
    bool IsInterstitalLoaded() override;
    // Shows this promotion in the own interstitial dialog (made under the UI root if none).
    void ShowInterstitial(const std::optional<SelfAdUnit>& adUnit);

    std::string confUrl, iconUrl, picUrl;
    Ref<GameObject> canvasGo;
    Ref<UIDialog> uiInterstitial;

private:
    // The catalogue (SelfAd) in use, null without one.
    static SelfAdCatalogue* selfAd();

    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

} // namespace bb
