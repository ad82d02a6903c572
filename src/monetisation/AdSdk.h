#pragma once

#include "common/Singleton.h"
#include "common/Utils.h"
#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/Ref.h"

#include <string>
#include <vector>

namespace bb {

// The ad manager: the single instance (taken from the scene or made on first use, kept for the
// run). This part holds what every platform needs: start-up, pause and resume, the analytics
// pass-through and the readers of the online configuration. Without an online configuration
// (always on the desktop platform, and on the phone until the parameters have arrived) every
// reader gives its default: 10 coins for a video, 5 for a download, no providers, the server
// gate on. It is also the OnlineParams provider while it exists.
class AdSdk : public Component, public Singleton<AdSdk> {
    BB_COMPONENT(AdSdk)
public:
    static constexpr const char* MESSAGE_REWARDED_VIDEO_COMPLETE = "MESSAGE_REWARDED_VIDEO_COMPLETE";
    static constexpr const char* MESSAGE_REWARDED_DOWNLOAD_COMPLETE = "MESSAGE_REWARDED_DOWNLOAD_COMPLETE";
    // Shared when the online parameter "fb_share" gives no "url".
    static constexpr const char* kDefaultShareUrl = "https://play.google.com/store/apps/details?id=com.bounceback.game";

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
    std::vector<int> GetNotificationContent() const;
    std::string GetFbShareUrl() const;

    // Analytics events through the device's analytics agent; nothing without a device bridge.
    void UmengOnEvent(const std::string& key, const std::string& value);
    void UmengOnEvent(const std::string& key);
    void UmengStartLevel(const std::string& umengid);
    void UmengFinishLevel(const std::string& umengid);
    void UmengFailLevel(const std::string& umengid);

    const DateTime& GetPauseDT() const { return pauseDT; }

    void Awake() override;
    void OnDestroy() override;

private:
    // True once the online configuration exists (the phone's configuration agent has been started).
    bool HasConfiguration() const { return mHasConfiguration; }
    // First value of `key` in the parameter `param`, or "" (with found = false).
    std::string FirstValue(const std::string& param, const std::string& key, bool& found) const;

    Ref<GameObject> canvasGo;
    bool isInited = false;
    int switchMenu = 1;
    int adAfterRate = 0;
    DateTime pauseDT{1, 1, 1, 0, 0, 0};
    bool mHasConfiguration = false;
};

} // namespace bb
