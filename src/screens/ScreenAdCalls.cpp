/*
 * Passes the menu screens' ad requests to the ad manager, adapting at compile time to the
 * operations its type offers. Each public method fetches the manager, does nothing or answers
 * false when there is none, and otherwise hands it to the matching template above.
 */
#include "screens/ScreenAdCalls.h"

#include "monetisation/AdSdk.h"

#include "engine/Log.h"

#include <concepts>

namespace bb {

namespace {

// Each flow is called when the ad manager has it (checked at compile time on the manager's
// type, so the call binds to the real operation as soon as it exists).
template<typename Sdk>
void MenuVideo(Sdk& sdk)
{
    // This has to be a template: the branch not taken is dropped only when the condition depends
    // on Sdk. In a plain function a missing operation would not compile.
    if constexpr (requires { sdk.ShowSwitchMenuVideo(); })
        sdk.ShowSwitchMenuVideo();
}

template<typename Sdk>
bool WatchVideoAllowed(Sdk& sdk)
{
    // An operation whose result does not convert to bool counts as missing, and the answer is then
    // false.
    if constexpr (requires { { sdk.canWatchVideo() } -> std::convertible_to<bool>; })
        return sdk.canWatchVideo();
    else
        return false;
}

template<typename Sdk>
void RewardedVideo(Sdk& sdk)
{
    // The call without arguments is tried first and also matches a parameter with a default;
    // passing nullptr covers a completion parameter without one.
    if constexpr (requires { sdk.ShowRewardedVideo(); })
        sdk.ShowRewardedVideo();
    else if constexpr (requires { sdk.ShowRewardedVideo(nullptr); })
        sdk.ShowRewardedVideo(nullptr);
    else
        Log::Info("AdSdk: no rewarded video without the ad networks");
}

template<typename Sdk>
void Quit(Sdk& sdk)
{
    if constexpr (requires { sdk.ShowQuit(); })
        sdk.ShowQuit();
    else
        Log::Info("AdSdk: no quit offer without the ad networks");
}

template<typename Sdk>
void SmartInterstitial(Sdk& sdk, int times)
{
    if constexpr (requires { sdk.ShowSmartInterstitial(times); })
        sdk.ShowSmartInterstitial(times);
}

} // namespace

void ScreenAdCalls::ShowSwitchMenuVideoIfOn()
{
    AdSdk* sdk = AdSdk::Instance();
    if (sdk != nullptr && sdk->GetVideoSwitch())
        MenuVideo(*sdk);
}

bool ScreenAdCalls::CanWatchVideo()
{
    AdSdk* sdk = AdSdk::Instance();
    // The null test must stay on the left, since it guards the dereference.
    return sdk != nullptr && WatchVideoAllowed(*sdk);
}

void ScreenAdCalls::ShowRewardedVideo()
{
    if (AdSdk* sdk = AdSdk::Instance())
        RewardedVideo(*sdk);
}

void ScreenAdCalls::ShowQuit()
{
    if (AdSdk* sdk = AdSdk::Instance())
        Quit(*sdk);
}

void ScreenAdCalls::ShowSmartInterstitial(int times)
{
    if (AdSdk* sdk = AdSdk::Instance())
        SmartInterstitial(*sdk, times);
}

} // namespace bb
