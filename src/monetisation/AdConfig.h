#pragma once

#include "common/Utils.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bb {

// The ad configuration parsed from the online parameters. The ad manager creates it empty on the
// phone; the configuration load routine fills it once "ad_provider" has arrived, and from then on
// the provider list and the option fields below stay as they were read for the rest of the run.
// The getters read their parameter afresh through the ad manager every time.
class AdConfig {
public:
    // Provider keys switched on ("1") in "ad_provider", in the order of that text; duplicates
    // stay.
    std::vector<std::string> providers;
    bool showBanner = false;        // "ad_opts" "banner_on"
    bool showInterstitial = false;  // "ad_opts" "full_on"
    bool showRewardedVideo = false; // "ad_opts" "rewardedvideo_on"
    int32_t showInterval = 0;       // "full_opts_extra" "times": every n-th smart interstitial
    int32_t showVideoTimes = 0;     // "full_opts_extra" "video_cap": rewarded videos per run
    int32_t menuVideoInterval = 0;  // "full_opts_extra" "video_menu": minutes between menu videos
    int32_t delay = 0;              // "full_opts_extra" "delay": seconds, bound of the interstitial wait
    // "ad_provider" has been read non-empty: the configuration is ready.
    bool isInit = false;
    // Times "ad_provider" has been read (the load routine's polls).
    int parseCount = 0;

    // Reads "ad_provider"; an empty value leaves the configuration not ready. The log says once
    // that it is waiting, and the value once it has come.
    void ParseProvider();
    // Reads "ad_opts" and "full_opts_extra" (last entry of a key wins; a present key with a value
    // that is no integer gives 3 for "times", 100 for "video_cap", 10 for "video_menu", 0 for "delay").
    // Logged once, with the values read when the configuration became ready.
    void ParseAdOpts();

    // The parameter grammar "key=value;key=value" (the same as Utils::ParseUmengParam).
    static Utils::ParamList ParserParams(std::string_view paramStr);

    Utils::ParamList GetBannerOpts() const;       // "banner_opts"
    Utils::ParamList GetInterstitialOpts() const; // "full_opts"
    Utils::ParamList GetVideoOpts() const;        // "video_opts"
    Utils::ParamList GetOwnOpts() const;          // "own_opts"
    Utils::ParamList GetFBShareOpts() const;      // "fb_share"
    Utils::ParamList GetNotification() const;     // "notification"
    Utils::ParamList GetAppOpts() const;          // "app_opts"
    Utils::ParamList GetIpFilterOpts() const;     // "ip_filter" (logged as read)
    // The parameter named `provider` (an adapter passes its name + "_ids").
    Utils::ParamList GetAdConfiguration(const std::string& provider) const;

    // A parameter text as a log line shows it: whole up to a few hundred characters.
    static std::string LogPreview(std::string_view value);

private:
    static std::string Read(const std::string& name);
    // Logs "`what` = value" unless that very line was the last one logged for `what`.
    static void LogOnce(std::string& last, bool& logged, const char* what, const std::string& value);

    std::string mLoggedAdOpts, mLoggedAdOptsExtra;
    bool mAdOptsLogged = false, mAdOptsExtraLogged = false, mWaitLogged = false;
    mutable std::string mLoggedIpFilter;
    mutable bool mIpFilterLogged = false;
};

} // namespace bb
