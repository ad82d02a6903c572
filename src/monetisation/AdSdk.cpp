#include "monetisation/AdSdk.h"

#include "monetisation/RateController.h"
#include "screens/UIControl.h"
#include "screens/UIQuitWindow.h"

#include "common/MessageBus.h"
#include "common/OnlineParams.h"
#include "device/DeviceBridge.h"
#include "engine/Log.h"

#include <charconv>

namespace bb {

void AdSdk::Awake()
{
    const Ref<AdSdk> self(this);
    OnlineParams::SetProvider([self](const std::string& key) {
        const AdSdk* sdk = self.Get();
        return sdk ? sdk->GetOnlineParam(key) : std::string();
    });
}

void AdSdk::OnDestroy()
{
    // Only drop the provider if it is still ours (a later instance may have replaced it). The
    // provider holds a Ref, so it already answers "" from the moment this one is destroyed.
    if (Existing() == nullptr || Existing() == this)
        OnlineParams::SetProvider({});
}

void AdSdk::Init(GameObject* go)
{
    if (isInited) {
        Log::Info("Already init adsdk!");
        return;
    }
    isInited = true;
    canvasGo = Ref<GameObject>(go);
    if (DeviceBridge::IsInstalled())
        Log::Info("AdSdk Init on the device: waiting for the online configuration");
    else
        Log::Info("AdSdk Init without a device: no online configuration, no ads");
}

void AdSdk::OnPause() { pauseDT = Clock::LocalNow(); }

void AdSdk::OnResume()
{
    // The resume video or interstitial needs the online configuration and the ad networks,
    // which only the device side brings; without them coming back changes nothing.
    if (!HasConfiguration())
        return;
    const double minutes = static_cast<double>(Clock::SecondsBetween(pauseDT, Clock::LocalNow())) / 60.0;
    Log::Info("AdSdk OnResume after {:.1f} minutes", minutes);
}

std::string AdSdk::GetOnlineParam(const std::string& /*key*/) const
{
    // The configuration agent lives on the device side; until it is there nothing is set.
    return {};
}

Utils::ParamList AdSdk::GetRemoteConfig(const std::string& key) const
{
    if (!HasConfiguration())
        return {};
    return Utils::ParseUmengParam(GetOnlineParam(key));
}

bool AdSdk::IsAdConfInited() const { return HasConfiguration(); }

bool AdSdk::IsShowProvider(const std::string& /*provider*/) const { return false; }

std::string AdSdk::FirstValue(const std::string& param, const std::string& key, bool& found) const
{
    found = false;
    for (const auto& [k, v] : Utils::ParseUmengParam(GetOnlineParam(param))) {
        if (k == key) {
            found = true;
            return v;
        }
    }
    return {};
}

int AdSdk::GetRatePopTimes() const
{
    if (!HasConfiguration())
        return 0;
    bool found = false;
    const std::string value = FirstValue("app_opts", "rate_pop", found);
    return found ? Utils::ParserInt(value, 0) : 0;
}

int AdSdk::GetAdRewardNum() const
{
    if (!HasConfiguration())
        return 10;
    bool found = false;
    const std::string value = FirstValue("app_opts", "ad_reward", found);
    return found ? Utils::ParserInt(value, 10) : 10;
}

int AdSdk::GetDownloadRewardNum() const
{
    if (!HasConfiguration())
        return 5;
    bool found = false;
    const std::string value = FirstValue("app_opts", "download_reward", found);
    return found ? Utils::ParserInt(value, 5) : 5;
}

bool AdSdk::IsForceRedirect() const
{
    if (!HasConfiguration())
        return false;
    bool found = false;
    const std::string value = FirstValue("app_opts", "force_redirect", found);
    return found && Utils::ParserInt(value, 0) == 1;
}

std::string AdSdk::GetRedirectUrl() const
{
    if (!HasConfiguration())
        return {};
    bool found = false;
    return FirstValue("app_opts", "redirect_url", found);
}

bool AdSdk::IsFilterIp() const
{
    if (!HasConfiguration())
        return true;
    bool found = false;
    const std::string value = FirstValue("ip_filter", "exe", found);
    return !found || value == "1";
}

std::string AdSdk::GetCheckUrl() const
{
    if (!HasConfiguration())
        return {};
    bool found = false;
    return FirstValue("ip_filter", "check", found);
}

std::vector<int> AdSdk::GetNotificationContent() const
{
    std::vector<int> hours{24, 72, 120};
    if (!HasConfiguration())
        return hours;
    bool allowed = false;
    for (const auto& [key, value] : Utils::ParseUmengParam(GetOnlineParam("notification"))) {
        if (key == "exe") {
            allowed = value == "1";
        } else if (key == "timespan" && allowed) {
            std::vector<int> parsed;
            bool valid = true;
            size_t start = 0;
            while (valid) {
                const size_t comma = value.find(',', start);
                const std::string piece = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                int number = 0;
                const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
                valid = !piece.empty() && error == std::errc() && end == piece.data() + piece.size();
                if (valid)
                    parsed.push_back(number);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            if (!valid) {
                Log::Warn("AdSdk notification timespan '{}' is not a list of hours; keeping the defaults",
                          Log::Quote(value));
                return {24, 72, 120};
            }
            hours = std::move(parsed);
        }
    }
    return hours;
}

std::string AdSdk::GetFbShareUrl() const
{
    std::string url = kDefaultShareUrl;
    if (!HasConfiguration())
        return url;
    for (const auto& [key, value] : Utils::ParseUmengParam(GetOnlineParam("fb_share")))
        if (key == "url")
            url = value;
    return url;
}

void AdSdk::UmengOnEvent(const std::string& key, const std::string& value)
{
    if (AnalyticsAgent* agent = DeviceBridge::GetAnalytics())
        agent->OnEvent(key, value);
}

void AdSdk::UmengOnEvent(const std::string& key) { UmengOnEvent(key, std::string()); }

void AdSdk::UmengStartLevel(const std::string& umengid) { Log::Info("UmengStartLevel umengid: {}", umengid); }

// The device's analytics agent takes plain events only; level events have nowhere to go.
void AdSdk::UmengFinishLevel(const std::string& /*umengid*/) {}

void AdSdk::UmengFailLevel(const std::string& /*umengid*/) {}

int AdSdk::ExtraOption(const char* key, int fallback) const
{
    int value = 0;
    for (const auto& [k, v] : Utils::ParseUmengParam(GetOnlineParam("full_opts_extra")))
        if (k == key)
            value = Utils::ParserInt(v, fallback);
    return value;
}

bool AdSdk::IsRatedForAds() const
{
    if (!GetAdAfterRated())
        return true;
    const RateController* rate = RateController::Instance();
    return rate != nullptr && rate->rated();
}

// The ad networks are created on the phone after the online configuration and the server check
// (they are not part of this build). With no network nothing is ever loaded, so the weighted
// choice among loaded networks finds none and the show operations end there.

void AdSdk::ShowInterstitial()
{
    if (!HasConfiguration())
        return;
    Log::Info("AdSdk ShowInterstitial: no ad network has an interstitial loaded");
}

void AdSdk::ShowSmartInterstitial(int times)
{
    if (!HasConfiguration())
        return;
    const int showInterval = ExtraOption("times", 3);
    if (showInterval <= 0 || times % showInterval != 0 || !IsRatedForAds())
        return;
    ShowInterstitial();
}

void AdSdk::ShowRewardedVideo(Callback<> completedCallback)
{
    if (!HasConfiguration())
        return;
    bool found = false;
    const bool showRewardedVideo = FirstValue("ad_opts", "rewardedvideo_on", found) == "1";
    if (!showRewardedVideo || PopVideoTimes > ExtraOption("video_cap", 100))
        return;
    // Without a loaded video nothing happens: the completion action never runs and nothing is
    // broadcast (the offering dialogs check canWatchVideo() first).
    (void)completedCallback;
    Log::Info("AdSdk ShowRewardedVideo: no ad network has a video loaded");
}

bool AdSdk::IsVideoReady() const { return false; }

bool AdSdk::canWatchVideo() const
{
    if (!HasConfiguration())
        return false;
    return PopVideoTimes <= ExtraOption("video_cap", 100);
}

void AdSdk::ShowSwitchMenuVideo()
{
    if (!HasConfiguration() || !IsRatedForAds())
        return;
    // A menu video needs a loaded video, so it never starts while no network exists; the
    // "video_menu" pacing (minutes since "lastDT") is to come with the networks.
    bool found = false;
    const bool showRewardedVideo = FirstValue("ad_opts", "rewardedvideo_on", found) == "1";
    if (showRewardedVideo && IsVideoReady())
        ShowRewardedVideo();
}

void AdSdk::ShowQuit()
{
    // The own promotion's quit dialog comes with the own-promotion adapter (showSelfAd); without
    // it the plain quit dialog asks.
    GameObject* parent = canvasGo.Get();
    UIQuitWindow* window = parent ? UIDialog::Create<UIQuitWindow>(parent, "UIQuitWindow") : nullptr;
    if (window == nullptr) {
        Log::Warn("AdSdk ShowQuit: no quit dialog; sending the game to the background");
        SentToBack();
        return;
    }
    window->Show(true);
}

void AdSdk::SentToBack()
{
    if (Activity* activity = DeviceBridge::GetActivity())
        activity->MoveTaskToBack();
}

// The promotion catalogue and its reward board come with the "own" provider's adapter; until it
// has been created there is no promotion to show and no board.
bool AdSdk::IsShowSelfAd() const { return HasConfiguration() && showSelfAd && IsShowProvider("own"); }

bool AdSdk::IsShowRewardBoard() const { return HasConfiguration() && showSelfAd && IsShowProvider("own"); }

void AdSdk::ShowMore()
{
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowMore();
    else
        Log::Warn("AdSdk ShowMore: no UI controller");
}

} // namespace bb
