#pragma once

#include "monetisation/SelfAdCatalogue.h"

namespace bb {

// The own cross-promotion as the ad layer sees it: the catalogue (SelfAd), its reward board and
// the two promotion dialogs behind the SelfAdCatalogue interface. It holds nothing of its own;
// every call goes to the single instances of the run. Install() makes it the catalogue the ad
// manager and the own-promotion adapter use.
//
// A promotion is only handed out while the catalogue has switched promotion on ("show" is
// "true"): the quit flow asks for one without looking at the switch itself.
class SelfAdPromotion : public SelfAdCatalogue {
public:
    static void Install();

    void Init(const std::string& confUrl, const std::string& iconUrl, const std::string& picUrl) override;
    bool IsInited() const override;
    bool IsShowAd() const override;
    bool IsRewardBoardInited() const override;
    std::optional<SelfAdUnit> GetAvaiableAd(const std::string& adType, bool portrait) override;

    UIDialog* FindInterstitial(GameObject* root) override;
    UIDialog* CreateInterstitial(GameObject* root) override;
    void ShowInterstitial(UIDialog* dialog, const SelfAdUnit& unit, std::function<void()> onClosed) override;
    UIDialog* ShowQuitDialog(GameObject* root, const SelfAdUnit& unit, std::function<void()> onClose) override;
};

} // namespace bb
