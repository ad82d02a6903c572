#pragma once

#include "common/ProcessSingleton.h"

#include <string>

namespace bb {

// Shares the game's link to the social network and rewards a successful share like a watched
// video (the "MESSAGE_REWARDED_VIDEO_COMPLETE" gift). The single instance, made on first use.
// The device bridge brings no share service yet, so the network's SDK never initialises here:
// Share() logs that it cannot share and nothing is rewarded; the outcome handlers work on every
// platform and are what a share service reports to.
class FBSdk : public ProcessSingleton<FBSdk> {
public:
    bool enableSdk = true;

    // Initialises the network's SDK if it is not yet; called by the UI controller at start-up.
    void Init();
    bool IsInitialized() const { return mInitialized; }
    void Share();
    void ShareOnSuccess(const std::string& msg);
    void ShareOnCancel(const std::string& msg);
    void ShareOnError(const std::string& msg);
    bool TodayShareSuccess() const { return shareSuccess; }
    void FinishTodayShareTask() { shareSuccess = false; }

private:
    friend ProcessSingleton;
    FBSdk() = default;

    bool shareSuccess = false;
    bool mInitialized = false;
};

} // namespace bb
