#pragma once

#include "engine/core/Event.h"

#include <string>

namespace bb {

// An interstitial of the banner-and-interstitial network (the "admob" adapter's SDK), made by
// AdmobSdk::CreateInterstitial. One loaded ad shows once: after Show() it is no longer loaded,
// and a new LoadAd() fetches the next. Opening is reported before the ad screen comes up (which
// pauses the application) and closed after it has gone (and the application has resumed).
// Destroying the object drops its notifications; an ad already on screen stays until closed.
//
// Notifications arrive on the main thread inside the frame loop, never from inside the call that
// caused them; none arrives while the ad screen is up.
class AdmobInterstitial {
public:
    virtual ~AdmobInterstitial() = default;

    Event<> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad; // the error message
    Event<> onAdOpening;
    Event<> onAdClosed;

    // Loads an ad with a new empty request; a load while another is running replaces it.
    virtual void LoadAd() = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the loaded ad full screen; does nothing (logged) without one.
    virtual void Show() = 0;
};

} // namespace bb
