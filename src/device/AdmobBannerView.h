#pragma once

#include "engine/core/Event.h"

#include <string>

namespace bb {

// A banner view of the banner-and-interstitial network (the "admob" adapter's SDK), made by
// AdmobSdk::CreateBannerView. It stays hidden until Show(); once shown it appears as soon as an
// ad has loaded and, while shown, loads a fresh ad by itself now and then (each refresh reports
// loaded or failed again). Destroying the view removes its banner and drops its notifications.
//
// Notifications arrive on the main thread inside the frame loop, never from inside the call that
// caused them.
class AdmobBannerView {
public:
    virtual ~AdmobBannerView() = default;

    Event<> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad; // the error message

    // Loads an ad with a new request that carries no targeting; the result comes as a
    // notification. A load while another is running replaces it.
    virtual void LoadAd() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

} // namespace bb
