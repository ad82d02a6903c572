#pragma once

namespace bb {

// The ad manager's menu-side calls as the home, challenge and theme screens make them. The ad
// manager gains its video, quit and interstitial flows with the phone-side ad layer; until a
// flow is part of it, its call here does what the manager does without a configuration: no
// video can be watched, no menu video or interstitial is shown, no quit offer is made (logged).
// Once the manager has the flow, the call goes straight to it.
class ScreenAdCalls {
public:
    // AdSdk.GetVideoSwitch() then AdSdk.ShowSwitchMenuVideo(): the menu video offer when a
    // screen has been shown.
    static void ShowSwitchMenuVideoIfOn();
    // AdSdk.canWatchVideo().
    static bool CanWatchVideo();
    // AdSdk.ShowRewardedVideo() without a completion action: the coins come with the
    // reward-complete message.
    static void ShowRewardedVideo();
    // AdSdk.ShowQuit(): the quit offer of the home screen's back key.
    static void ShowQuit();
    // AdSdk.ShowSmartInterstitial(times).
    static void ShowSmartInterstitial(int times);
};

} // namespace bb
