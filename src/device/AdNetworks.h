#pragma once

namespace bb {

class AdmobSdk;
class FacebookAdSdk;
class U3dAdsSdk;
class VungleSdk;

// The ad networks' SDKs of the phone, reached through the device bridge, one per network the
// game's adapters drive. The "ironsrc" network has no SDK here: its adapter never loads anything.
// Main thread only.
class AdNetworks {
public:
    virtual ~AdNetworks() = default;

    virtual AdmobSdk& Admob() = 0;
    virtual FacebookAdSdk& Facebook() = 0;
    virtual VungleSdk& Vungle() = 0;
    virtual U3dAdsSdk& U3dAds() = 0;

    // Whether a full-screen ad is in front of the game. It is already true while the application
    // pause that the ad's coming up sends is broadcast, and still true while the resume that its
    // going sends is broadcast: a resume handler can tell "an ad ended" from "the player came
    // back to the game".
    virtual bool IsFullScreenAdShowing() const = 0;
};

} // namespace bb
