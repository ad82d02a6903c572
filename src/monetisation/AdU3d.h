#pragma once

#include "monetisation/AdBase.h"

#include <memory>

namespace bb {

class U3dAdsSdk;

// The engine vendor's video network ("u3d" provider, adapter "u3d2"): it loads its placements
// by itself once initialised, so the adapter requests nothing. Around a video it keeps the game's
// global volume (silenced while the adapter is muted) and gives it back whatever the result;
// only a video watched to the end runs the completion.
class AdU3d : public AdBase {
public:
    AdU3d();
    ~AdU3d() override;

    std::string ToString() const override { return "u3d2"; }
    void OnInit() override;
    void ShowInterstitial() override;
    void ShowVideo(std::function<void()> callback) override;
    bool IsInterstitalLoaded() override;
    bool IsVideoLoaded() override;
    void SetMute() override { mute = true; }

    bool mute = false;

private:
    // Null when the phone has no ad networks (any more).
    static U3dAdsSdk* Sdk();

    // Results that come after the adapter has gone are dropped.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

} // namespace bb
