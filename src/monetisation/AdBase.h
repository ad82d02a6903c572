#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace bb {

class AdConfig;
class GameObject;

// The base of the ad network adapters. The ad manager (AdSdk) creates one adapter per provider
// key, initialises it once with the UI root, the configuration and its event callback, asks it at
// every choice whether a banner, interstitial or video is loaded, and tells the chosen one to
// show or hide. An adapter reads its own unit ids ("<name>_ids") and priorities ("<name>_b" of
// "banner_opts", "<name>_f" of "full_opts", "<name>_v" of "video_opts"), drives its network's
// SDK through the device bridge, retries failed loads a bounded number of times and reports load,
// open and close events back to the manager. Owned by the ad manager for the rest of the run;
// main thread only (SDK notifications arrive there).
class AdBase {
public:
    enum class AdEvent : int32_t {
        banner_loaded = 0,
        banner_failed = 1,
        interstitial_loaded = 2,
        interstitial_failed = 3,
        interstitial_opened = 4,
        interstitial_closed = 5,
    };
    using EventCallback = std::function<void(AdBase*, AdEvent)>;
    // Failed loads after which a network is not asked again until it loads by itself.
    static constexpr int32_t maxRetryTimes = 3;

    AdBase() = default;
    virtual ~AdBase() = default;
    AdBase(const AdBase&) = delete;
    AdBase& operator=(const AdBase&) = delete;

    // The adapter's name, which also prefixes its parameter keys.
    virtual std::string ToString() const { return {}; }
    virtual void ChangeParent(GameObject* go);
    // Reads the priorities and ids, logs the switches, then OnInit.
    virtual void Init(GameObject* go, const AdConfig* conf, EventCallback callback);
    // Requests what the configuration switches on and the priorities allow.
    virtual void OnInit();
    virtual void RequestBanner() {}
    virtual void RequestInterstitial() {}
    virtual void RequestVideo() {}
    virtual void AddTestDevice(const std::string& /*deviceId*/) {}
    virtual void SplashScreen() {}
    virtual void ShowBanner() {}
    virtual void HideBanner() {}
    virtual void ShowInterstitial() {}
    // `callback` runs once if the video is watched to the end, never otherwise.
    virtual void ShowVideo(std::function<void()> /*callback*/) {}
    virtual bool IsBannerLoaded() { return false; }
    virtual bool IsInterstitalLoaded() { return false; }
    virtual bool IsVideoLoaded() { return false; }
    virtual void OnPause(bool /*isPaused*/) {}
    virtual void SetMute() {}

    // The three priorities from the configuration's options (last entry wins; an absent key
    // keeps the field, a value that is no integer gives 0).
    void GetPriority(const AdConfig* conf);
    // Reports `adEvent` to the manager, when it gave a callback.
    void SafeCallback(AdEvent adEvent);

    static const char* EventName(AdEvent adEvent);
    static const char* BoolText(bool value) { return value ? "True" : "False"; }

    EventCallback eventCallback;
    int32_t priorityBanner = 0;
    int32_t priorityInterstitial = 0;
    int32_t priorityVideo = 0;
    Ref<GameObject> goParent;
    std::string appKey;
    std::string idBanner;
    std::string idInterstitail;
    std::string idVideo;
    const AdConfig* adConf = nullptr; // the manager's, which outlives its adapters
    bool bannerLoaded = false;
    bool interstitialLoaded = false;
    std::function<void()> videoFinishCallback;
    int32_t bannerFailedTimes = 0;
    int32_t interstitialFailedTimes = 0;
};

} // namespace bb
