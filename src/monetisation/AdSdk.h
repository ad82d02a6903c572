#pragma once

#include "monetisation/AdConfig.h"

#include "promotion/SelfAdUnit.h"

#include "common/Callback.h"
#include "common/Singleton.h"
#include "common/Utils.h"
#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bb {

class Activity;
class AnalyticsAgent;
class OnlineConfigAgent;

// The ad manager: the single instance (taken from the scene or made on first use, kept for the
// run). On the phone (a device bridge is installed) Init starts the analytics agent and the
// online-configuration agent, creates the empty ad configuration and starts the configuration
// load routine: it polls once a second until "ad_provider" has arrived, then schedules the
// reminders, runs the server gate (the check request; only an answer of 0 starts the ad network
// creation) and reads "app_opts". Without a configuration (always on the desktop platform)
// every reader gives its default: 10 coins for a video, 5 for a download, no providers, the
// server gate on. It is also the OnlineParams provider while it exists.
class AdSdk : public Component, public Singleton<AdSdk> {
    BB_COMPONENT(AdSdk)
public:
    static constexpr const char* MESSAGE_REWARDED_VIDEO_COMPLETE = "MESSAGE_REWARDED_VIDEO_COMPLETE";
    static constexpr const char* MESSAGE_REWARDED_DOWNLOAD_COMPLETE = "MESSAGE_REWARDED_DOWNLOAD_COMPLETE";
    // Shared when the online parameter "fb_share" gives no "url".
    static constexpr const char* kDefaultShareUrl = "https://play.google.com/store/apps/details?id=com.bounceback.game";

    // Longest reminder delay the "notification" hours may ask for, and most reminders.
    static constexpr int kMaxReminderHours = 24 * 365;
    static constexpr size_t kMaxReminders = 16;
    // The check server answers a number; a longer answer is a failed attempt.
    static constexpr size_t kMaxCheckAnswerBytes = 4096;

    // go: the UI root under which the ad dialogs are created. Runs once; later calls only log.
    void Init(GameObject* go);
    bool IsInited() const { return isInited; }
    GameObject* GetCanvasGo() const { return canvasGo.Get(); }

    void OnPause();
    void OnResume();

    // Online configuration readers.
    std::string GetOnlineParam(const std::string& key) const;
    Utils::ParamList GetRemoteConfig(const std::string& key) const;
    bool IsAdConfInited() const;
    bool IsShowProvider(const std::string& provider) const;
    int GetRatePopTimes() const;
    int GetAdRewardNum() const;
    int GetDownloadRewardNum() const;
    bool IsForceRedirect() const;
    std::string GetRedirectUrl() const;
    bool GetVideoSwitch() const { return switchMenu == 1; }
    bool GetAdAfterRated() const { return adAfterRate == 1; }
    bool IsFilterIp() const;
    std::string GetCheckUrl() const;
    // Reminder delays in hours: 24, 72, 120 unless "notification" allows its own list (an "exe=1"
    // entry before the "timespan" entry). A list with a piece that is no decimal integer, an empty
    // piece, a negative delay or one over kMaxReminderHours, or more than kMaxReminders pieces
    // keeps the default list (logged).
    std::vector<int> GetNotificationContent() const;
    std::string GetFbShareUrl() const;

    // Analytics events through the device's analytics agent; nothing without a device bridge.
    void UmengOnEvent(const std::string& key, const std::string& value);
    void UmengOnEvent(const std::string& key);
    void UmengStartLevel(const std::string& umengid);
    void UmengFinishLevel(const std::string& umengid);
    void UmengFailLevel(const std::string& umengid);

    const DateTime& GetPauseDT() const { return pauseDT; }
    // The parsed configuration; nullptr without one (off the phone, or before Init).
    const AdConfig* GetAdConfig() const { return adConfg.get(); }
    // The server gate has sent its check request in this run / InitAds has been started.
    bool IsCheckRequested() const { return mCheckRequested; }
    bool IsInitAdsStarted() const { return mInitAdsStarted; }

    // Ads. The ad networks run on the phone once the online configuration has arrived; without a
    // configuration (always on the desktop platform) no interstitial or video is shown, no
    // completion action runs, and canWatchVideo() is false.
    void ShowInterstitial();
    // Every `times`-th play ("times" of "full_opts_extra") gets an interstitial.
    void ShowSmartInterstitial(int times);
    // A rewarded video; `completedCallback` runs when it was watched to the end, and without one
    // the reward message "MESSAGE_REWARDED_VIDEO_COMPLETE" is broadcast instead.
    void ShowRewardedVideo(Callback<> completedCallback = {});
    bool IsVideoReady() const;
    // Whether a rewarded video may still be offered in this run (the "video_cap" per run).
    bool canWatchVideo() const;
    // The menu video of the home, option, pause, theme and challenge screens.
    void ShowSwitchMenuVideo();
    int GetPopVideoTimes() const { return PopVideoTimes; }

    // The back key on the home screen: the plain quit dialog "UIQuitWindow" under the canvas
    // given to Init (the own promotion's quit dialog needs the promotion catalogue). When that
    // dialog cannot be made the game goes to the background at once.
    void ShowQuit();
    // Sends the whole game to the background without ending it (the phone's activity; the
    // desktop window minimises); nothing without a device bridge.
    void SentToBack();
    // The own cross-promotion is configured and has something to show.
    bool IsShowSelfAd() const;
    // The reward board of the own promotion is enabled and loaded.
    bool IsShowRewardBoard() const;
    // The more-games list (through the UI controller).
    void ShowMore();
    // Banners come with the ad networks: without them there is no banner to show or hide.
    void ShowBanner() {}
    void HideBanner() {}
    // The own interstitial of this promotion; it needs the own-promotion adapter.
    void ShowSelfAd(const SelfAdUnit& unit);

    void Awake() override;
    void OnDestroy() override;

private:
    // True once the online configuration exists (Init on the phone).
    bool HasConfiguration() const { return adConfg != nullptr; }
    // First value of `key` in the parameter list, or "" (with found = false).
    static std::string FirstValue(const Utils::ParamList& params, const std::string& key, bool& found);
    bool IsRatedForAds() const;

    // The phone's services taken in Init. The bridge keeps them; these ask it each time, so a
    // bridge that is replaced or removed (tests) is never reached through a stale pointer.
    Activity* GetActivity() const;
    AnalyticsAgent* GetUmeng() const;
    OnlineConfigAgent* GetOnlineConf() const;

    // The configuration load routine and its server gate.
    Routine DelayInitAdConf();
    void RequestCheck();
    void OnCheckAnswer(const std::string& answer);
    // Creates the ad networks one by one, 0.1 s apart.
    Routine InitAds();

    Ref<GameObject> canvasGo;
    // Rewarded videos started in this run.
    int32_t PopVideoTimes = 0;
    // The own-promotion adapter has been created (with the ad networks, on the phone).
    bool showSelfAd = false;
    bool isInited = false;
    int switchMenu = 1;
    int adAfterRate = 0;
    DateTime pauseDT{1, 1, 1, 0, 0, 0};
    bool mActivityTaken = false;
    bool mUmengTaken = false;
    bool mOnlineConfTaken = false;
    std::unique_ptr<AdConfig> adConfg;
    bool mCheckRequested = false;
    bool mInitAdsStarted = false;
};

} // namespace bb
