#pragma once

#include "monetisation/AdBase.h"

#include <memory>

namespace bb {

class VungleSdk;

// The placement network ("vg" provider, adapter "vg5"): initialised with the application key and
// both placements, it loads them when the SDK reports that it is initialised (the base OnInit's
// requests usually come too early and are refused by the SDK). A completed view runs the video's
// completion; one that was not completed only drops it.
class AdVungle : public AdBase {
public:
    AdVungle();
    ~AdVungle() override;

    std::string ToString() const override { return "vg5"; }
    void OnInit() override;
    void RequestInterstitial() override;
    void RequestVideo() override;
    void ShowVideo(std::function<void()> callback) override;
    void ShowInterstitial() override;
    void SetMute() override;
    bool IsInterstitalLoaded() override;
    bool IsVideoLoaded() override;

private:
    // Null when the phone has no ad networks (any more).
    static VungleSdk* Sdk();
    void OnAdFinished(const std::string& placement, bool completed);

    // The SDK is the phone's and outlives the adapter; its notifications to a gone adapter are
    // dropped.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

} // namespace bb
