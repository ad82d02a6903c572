#pragma once

#include "engine/core/Event.h"

#include <string>
#include <vector>

namespace bb {

// The placement network's SDK as the phone offers it to the "vg" provider's adapter ("vg5"): one
// initialisation with the application id and every placement the game will use, then loads,
// availability and plays by placement. A placement's ad plays once; after it has been played the
// SDK loads that placement again by itself. Loads asked for before the SDK has reported that it
// is initialised, or for a placement not given to Init, are refused (logged).
//
// Notifications arrive on the main thread inside the frame loop, never from inside the call that
// caused them; none arrives while an ad is on screen.
class VungleSdk {
public:
    virtual ~VungleSdk() = default;

    Event<> onInitialize;
    // (placement, playable): the placement's ad became available, or stopped being so.
    Event<const std::string&, bool> onAdPlayableChanged;
    // (placement, completed view): an ad has gone from the screen; completed when it was watched
    // to the end.
    Event<const std::string&, bool> onAdFinished;

    // The SDK's own log lines (loads, plays); warnings are written either way.
    virtual void SetLogEnabled(bool enabled) = 0;
    virtual void Init(const std::string& appId, const std::vector<std::string>& placements) = 0;
    virtual void LoadAd(const std::string& placement) = 0;
    virtual bool IsAdvertAvailable(const std::string& placement) const = 0;
    // Plays the placement's ad full screen; does nothing (logged) when none is available.
    virtual void PlayAd(const std::string& placement) = 0;
    // Off: ads play without sound (their screen says so).
    virtual void SetSoundEnabled(bool enabled) = 0;
};

} // namespace bb
