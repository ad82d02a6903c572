#pragma once

#include "monetisation/AdBase.h"
#include "monetisation/AdConfig.h"

#include "promotion/SelfAdUnit.h"

#include "common/Callback.h"
#include "common/Singleton.h"
#include "common/Utils.h"
#include "engine/core/Component.h"
#include "engine/core/RandomStream.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/platform/Clock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bb {

class Activity;
class AnalyticsAgent;
class OnlineConfigAgent;
class UIDialog;

// The ad manager: the single instance (taken from the scene or made on first use, kept for the
// run). On the phone (a device bridge is installed) Init starts the analytics agent and the
// online-configuration agent, creates the empty ad configuration and starts the configuration
// load routine: it polls once a second until "ad_provider" has arrived, then schedules the
// reminders, runs the server gate (the check request; only an answer of 0 starts the ad network
// creation) and reads "app_opts". Without a configuration (always on the desktop platform)
// every reader gives its default: 10 coins for a video, 5 for a download, no providers, the
// server gate on. It is also the OnlineParams provider while it exists.
//
// Once the gate allows it, InitAds creates one adapter per provider key, 0.1 s apart, and from
// then on the manager serves the game: a banner refreshed on the adapters' events, paced
// interstitials, rewarded videos with a per-run cap, a video or interstitial when the player comes
// back to the game or opens a menu screen, and the quit flow. Among the adapters with an ad
// loaded it chooses by weighted random choice over their priorities. The adapters belong to it.
class AdSdk : public Component, public Singleton<AdSdk> {
    BB_COMPONENT(AdSdk)
public:
    static constexpr const char* MESSAGE_REWARDED_VIDEO_COMPLETE = "MESSAGE_REWARDED_VIDEO_COMPLETE";
    static constexpr const char* MESSAGE_REWARDED_DOWNLOAD_COMPLETE = "MESSAGE_REWARDED_DOWNLOAD_COMPLETE";
    // The key under which the time of the last menu or resume video is kept: ISO 8601 local time
    // with its UTC offset ("2027-03-01T12:00:00+01:00"); a value without an offset, as older
    // versions wrote it, reads as local time. A player with none counts from the first launch,
    // which is stored then.
    static constexpr const char* kLastDTKey = "lastDT";
    // No full-screen ad the player did not ask for (interstitial, menu or resume video) starts
    // within this many seconds of another full-screen ad closing.
    static constexpr double kQuietSecondsAfterAd = 60.0;
    // Shared when the online parameter "fb_share" gives no "url".
    static constexpr const char* kDefaultShareUrl = "https://play.google.com/store/apps/details?id=com.bounceback.game";

    // Longest reminder delay the "notification" hours may ask for, and most reminders.
    static constexpr int kMaxReminderHours = 24 * 365;
    static constexpr size_t kMaxReminders = 16;
    // The check server answers a number; a longer answer is a failed attempt.
    static constexpr size_t kMaxCheckAnswerBytes = 4096;

    // go: the UI root under which the ad dialogs are created. Runs once; later calls only move
    // the adapters under the new root (the quit dialogs keep the first).
    void Init(GameObject* go);
    bool IsInited() const { return isInited; }
    GameObject* GetCanvasGo() const { return canvasGo.Get(); }

    void OnPause();
    // Coming back to the game: after "video_menu" minutes away a rewarded video if one is ready,
    // else an interstitial. The resume that a full-screen ad sends as it closes is not a coming
    // back: it starts nothing (without "video_menu" every ad would otherwise bring the next), and
    // neither does the one at launch, before any pause.
    void OnResume();

    // Online configuration readers.
    std::string GetOnlineParam(const std::string& key) const;
    Utils::ParamList GetRemoteConfig(const std::string& key) const;
    bool IsAdConfInited() const;
    bool IsShowProvider(const std::string& provider) const;
    int GetRatePopTimes() const;
    int GetAdRewardNum() const;
    int GetDownloadRewardNum() const;
    // The range every coin amount from the online parameters is kept to.
    static constexpr int kLeastCoinReward = 1;
    static constexpr int kMostCoinReward = 1000;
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

    // Ads. The ad networks run on the phone once the online configuration has arrived and the
    // server gate has allowed them; without them (always on the desktop platform) nothing is
    // shown, no completion action runs, and canWatchVideo() is false.
    void ShowBanner();
    void HideBanner();
    // An interstitial of the chosen network after a random wait of up to "delay" seconds.
    void ShowInterstitial();
    // Every `times`-th game end ("times" of "full_opts_extra") gets an interstitial; `times` is
    // the stored count of finished games. One game end gets at most one: a second call with the
    // same count shows nothing, and neither does one within kQuietSecondsAfterAd of another
    // full-screen ad closing.
    void ShowSmartInterstitial(int times);
    // A rewarded video; `completedCallback` runs when it was watched to the end, and without one
    // the reward message "MESSAGE_REWARDED_VIDEO_COMPLETE" is broadcast instead. Nothing at all
    // happens (no callback, no message) when no video can start.
    void ShowRewardedVideo(Callback<> completedCallback = {});
    // Some adapter has a video loaded.
    bool IsVideoReady();
    // Whether a rewarded video may still be offered in this run (the "video_cap" per run).
    bool canWatchVideo() const;
    // The menu video of the home, option, pause, theme and challenge screens: a rewarded video
    // once more than "video_menu" minutes have passed since the last menu or resume video (or
    // since the first launch), and not within kQuietSecondsAfterAd of a full-screen ad closing.
    void ShowSwitchMenuVideo();
    int GetPopVideoTimes() const { return PopVideoTimes; }

    // The back key on the home screen: the own promotion's quit dialog when the catalogue has an
    // app for it, else the plain quit dialog "UIQuitWindow"; when that cannot be made the game
    // goes to the background at once.
    void ShowQuit();
    // Sends the whole game to the background without ending it (the phone's activity; the
    // desktop window minimises); nothing without a device bridge.
    void SentToBack();
    bool IsShowingQuitDialog() const;
    // The own cross-promotion is configured and has something to show.
    bool IsShowSelfAd() const;
    // The reward board of the own promotion is enabled and loaded.
    bool IsShowRewardBoard() const;
    // Shows this promotion as an own interstitial through the first own-promotion adapter
    // (nothing without one). The gift icon's form, which picks the promotion of an icon's app
    // from the catalogue, comes with the catalogue.
    void ShowSelfAd(const SelfAdUnit& unit);
    // The more-games list (through the UI controller).
    void ShowMore();
    // The store page of the game.
    void ShowRate();
    // From now on the chosen network is muted before each interstitial and video.
    void SetMute() { mute = true; }
    bool IsMute() const { return mute; }
    // While the more-games list is up no banner is shown.
    void SetUIMoreState(bool isshow) { uiMoreDialogShow = isshow; }
    bool IsShowingMoreDialog() const { return uiMoreDialogShow; }

    // What the adapters report (their event callback).
    void OnAdEvent(AdBase* ad, AdBase::AdEvent adEvent);

    // The adapters in creation order, the one whose banner shows (or null), and the time of the
    // last menu or resume video as last read or written.
    const std::vector<std::unique_ptr<AdBase>>& GetAdList() const { return adList; }
    AdBase* GetCurrentBanner() const { return currentBanner; }
    const DateTime& GetLastDT() const { return lastDT; }

    // The weighted choice: every adapter with the ad loaded takes the range [previous total,
    // previous total + its priority); r in [0, total) picks the adapter whose range holds it.
    enum class AdKind { Banner, Interstitial, Video };
    struct Weights {
        int total = 0;
        std::vector<std::pair<int, AdBase*>> cumulative; // (running total, adapter), loaded only
    };
    // Asks every adapter whether it has the ad loaded and logs each answer with the running total.
    Weights WeighAds(AdKind kind);
    // The adapter whose range holds r; null when none does (nothing loaded, every priority 0).
    static AdBase* PickAd(const Weights& weights, int r);

    void Awake() override;
    void OnDestroy() override;

private:
    // True once the online configuration exists (Init on the phone).
    bool HasConfiguration() const { return adConfg != nullptr; }
    // First value of `key` in the parameter list, or "" (with found = false).
    static std::string FirstValue(const Utils::ParamList& params, const std::string& key, bool& found);
    // A coin amount of "app_opts": its value when it is an integer from kLeastCoinReward to
    // kMostCoinReward, else the built-in amount (a value outside that is logged once a run).
    int CoinReward(const char* key, int builtIn) const;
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
    // The adapter for a provider key, or null for a key that names no network.
    std::unique_ptr<AdBase> CreateAdapter(const std::string& key);
    // The weighted choice with a uniformly random r (from the manager's own stream).
    AdBase* SelectAd(AdKind kind);
    // Shows the interstitial of adList[index] after the configured random wait.
    Routine DelayShowInterstitial(size_t index);
    void OnRewardedVideoCompleted(const Callback<>& completedCallback);
    // Chooses and starts an interstitial; false when no network has one loaded.
    bool StartInterstitial();
    // Whether an ad the player did not ask for (`what`, for the log) may start now: no full-screen
    // ad in front or waiting to come, none closed within kQuietSecondsAfterAd.
    bool MayStartUnrequestedAd(const char* what) const;
    // A full-screen ad has just gone: the quiet time starts now.
    void OnFullScreenAdClosed();
    // Stores the instant `unixSeconds` as "lastDT".
    void SaveLastDT(int64_t unixSeconds);
    // The stored "lastDT" as an instant; none (logged) when it does not read as one, and the
    // first launch's time (stored now) when nothing is stored.
    std::optional<int64_t> LoadLastDT();
    // The resume being delivered is the one a full-screen ad sends as it goes.
    static bool IsAdEndingResume();
    // This game never runs inside a development editor.
    static bool IsEditor() { return false; }

    Ref<GameObject> canvasGo;
    // Rewarded videos started in this run.
    int32_t PopVideoTimes = 0;
    // The own-promotion adapter has been created (with the ad networks, on the phone).
    bool showSelfAd = false;
    bool isInited = false;
    int switchMenu = 1;
    int adAfterRate = 0;
    DateTime pauseDT{1, 1, 1, 0, 0, 0};
    // The instant of the last pause; none before the first (the launch's resume is no return).
    std::optional<int64_t> mPauseUnix;
    bool mActivityTaken = false;
    bool mUmengTaken = false;
    bool mOnlineConfTaken = false;
    std::unique_ptr<AdConfig> adConfg;
    bool mCheckRequested = false;
    bool mInitAdsStarted = false;
    // Declared after the configuration they point at, so they go first.
    std::vector<std::unique_ptr<AdBase>> adList;
    AdBase* currentBanner = nullptr; // one of adList, which only grows
    DateTime lastDT{1, 1, 1, 0, 0, 0};
    // Game time at which the last full-screen ad went; none yet in this run.
    std::optional<double> mLastFullScreenEnd;
    // An interstitial has been chosen and waits for its random delay.
    bool mInterstitialPending = false;
    // The own promotion's interstitial is up (it is the game's own dialog, not the phone's).
    bool mOwnInterstitialUp = false;
    // The finished-games count whose game end has had its interstitial.
    std::optional<int> mSmartShownFor;
    Ref<UIDialog> uiQuitDialog;
    bool uiMoreDialogShow = false;
    bool mute = false;
    // Uniform draws of the weighted choice and the interstitial's wait.
    RandomStream mRandom;
    // The coin-amount texts already logged as out of range, so each is said once.
    mutable std::vector<std::string> mRefusedRewards;
};

} // namespace bb
