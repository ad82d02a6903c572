#pragma once

#include "engine/core/Event.h"

#include <string>

namespace bb {

class GameObject;

// An interstitial of the interstitial network (the "fb" adapter's SDK), made by
// FacebookAdSdk::CreateInterstitialAd. The SDK delivers its notifications through the UI
// object it is registered with: once that object has been destroyed they are dropped. A loaded
// ad shows once. The network reports no opening or closing, only a click on the ad.
//
// Notifications arrive on the main thread inside the frame loop, never from inside the call that
// caused them; none arrives while the ad screen is up.
class FacebookInterstitialAd {
public:
    virtual ~FacebookInterstitialAd() = default;

    Event<> onDidLoad;
    Event<const std::string&> onDidFail; // the error text
    Event<> onDidClick;

    virtual void Register(GameObject* uiObject) = 0;
    // A load while another is running replaces it.
    virtual void LoadAd() = 0;
    // Shows the loaded ad full screen; false (logged) without one.
    virtual bool Show() = 0;
};

} // namespace bb
