#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bb {

// The engine vendor's video network's SDK as the phone offers it to the "u3d" provider's adapter
// ("u3d2"). After initialisation it loads its placements by itself: the game's configured
// placements right after it has initialised (as the network does on a phone, where the
// placements are set up for the game id), any other placement from the first time the game asks
// about it (IsReady or Show), each one again after each show, and again a while after a load that
// found no ad.
//
// The result of a show arrives on the main thread inside the frame loop, after the ad screen has
// gone, never from inside the call that caused it.
class U3dAdsSdk {
public:
    enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
    using ResultCallback = std::function<void(ShowResult)>;

    virtual ~U3dAdsSdk() = default;

    virtual bool IsSupported() const = 0;
    virtual bool IsInitialized() const = 0;
    // `placements`: the game's configured placement ids, loaded as soon as the SDK is ready.
    virtual void Initialize(const std::string& appId, bool testMode, const std::vector<std::string>& placements) = 0;
    void Initialize(const std::string& appId, bool testMode) { Initialize(appId, testMode, {}); }
    virtual bool IsReady(const std::string& placement) = 0;
    // Shows the placement's ad full screen; without a ready ad nothing shows.
    virtual void Show(const std::string& placement) = 0;
    // The same, with its result: Failed when nothing could be shown (not ready, another ad on
    // screen), Skipped when the player skipped, Finished when the ad was watched to the end.
    virtual void Show(const std::string& placement, ResultCallback onResult) = 0;
};

} // namespace bb
