#pragma once

#include "common/ProcessSingleton.h"

#include <string>

namespace bb {

// Shares the game's link to the social network through the phone's share SDK (a device bridge
// service) and rewards a successful share like a watched video (the
// "MESSAGE_REWARDED_VIDEO_COMPLETE" gift of "ad_reward" coins). The single instance, made on
// first use; main thread only, and the share's result is handled on the main thread, after the
// share sheet has gone. Without a share service (the desktop platform) Share() logs and declines.
//
// The shared address comes from the online parameters ("fb_share" "url") and is outside input:
// only an http or https address is shared; anything else is logged and the built-in link is
// shared instead.
//
// The gift is paid for the first successful share of a calendar day (local date) only: the day it
// was last paid is kept under kShareGiftDayKey, and a later share that day shares but pays
// nothing, which the share's result tells the player. A failed share tells the player its error.
class FBSdk : public ProcessSingleton<FBSdk> {
public:
    // The local date ("YYYY-MM-DD") of the last share that paid its gift.
    static constexpr const char* kShareGiftDayKey = "ShareGiftDay";

    bool enableSdk = true;

    // Initialises the network's SDK if it is not yet; called by the UI controller at start-up.
    void Init();
    bool IsInitialized() const;
    // Called by the share buttons of the pause and option dialogs.
    void Share();
    void ShareOnSuccess(const std::string& msg);
    void ShareOnCancel(const std::string& msg);
    void ShareOnError(const std::string& msg);
    bool TodayShareSuccess() const { return shareSuccess; }
    void FinishTodayShareTask() { shareSuccess = false; }

    // The address Share() shares: AdSdk.GetFbShareUrl() when it is a shareable link, else the
    // built-in one (logged).
    static std::string ShareAddress();
    // An http or https address with a site and no user part, printable ASCII without spaces, at
    // most 2048 characters.
    static bool IsShareableAddress(const std::string& url);
    // Whether today's share gift has been paid already.
    static bool IsTodaysShareGiftPaid();

private:
    friend ProcessSingleton;
    FBSdk() = default;

    bool shareSuccess = false;
};

} // namespace bb
