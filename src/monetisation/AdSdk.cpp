#include "monetisation/AdSdk.h"

#include "monetisation/AlarmReceiver.h"
#include "monetisation/RateController.h"
#include "promotion/AssetDownloader.h"
#include "screens/UIControl.h"
#include "screens/UIQuitWindow.h"

#include "common/MessageBus.h"
#include "common/OnlineParams.h"
#include "device/DeviceBridge.h"
#include "engine/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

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
        // The ad adapters would move under the new root here; none are created yet.
        Log::Info("Already init adsdk!");
        return;
    }
    isInited = true;
    canvasGo = Ref<GameObject>(go);
    if (DeviceBridge::IsInstalled()) {
        // The phone's order: the analytics agent first, then the configuration agent, and every
        // parameter read after both.
        mActivityTaken = true;
        Activity* activity = GetActivity();
        mUmengTaken = DeviceBridge::GetAnalytics() != nullptr;
        if (AnalyticsAgent* umeng = GetUmeng()) {
            umeng->Init(*activity);
            umeng->SetDebugMode(true);
        }
        mOnlineConfTaken = OnlineConfigAgent::GetInstance() != nullptr;
        if (OnlineConfigAgent* conf = GetOnlineConf()) {
            conf->UpdateOnlineConfig(*activity);
            conf->SetDebugMode(true);
            adConfg = std::make_unique<AdConfig>();
            StartRoutine(DelayInitAdConf());
            Log::Info("AdSdk Init on the device: waiting for the online configuration");
        } else {
            // A configuration that can never arrive is none: every reader keeps its default.
            Log::Info("AdSdk Init on a device without an online-configuration agent: no configuration, no ads");
        }
    } else {
        Log::Info("AdSdk Init without a device: no online configuration, no ads");
    }
    (void)AlarmReceiver::Instance();
}

Activity* AdSdk::GetActivity() const { return mActivityTaken ? DeviceBridge::GetActivity() : nullptr; }

AnalyticsAgent* AdSdk::GetUmeng() const
{
    return mUmengTaken && DeviceBridge::GetActivity() ? DeviceBridge::GetAnalytics() : nullptr;
}

OnlineConfigAgent* AdSdk::GetOnlineConf() const
{
    return mOnlineConfTaken && DeviceBridge::GetActivity() ? DeviceBridge::GetOnlineConfig() : nullptr;
}

Routine AdSdk::DelayInitAdConf()
{
    // 1. Poll once a second until "ad_provider" has arrived; the first poll is one second in.
    while (!adConfg->isInit) {
        co_await WaitSeconds(1.0f);
        adConfg->ParseProvider();
        adConfg->ParseAdOpts();
    }
    // 2. The reminders, before the gate: they do not depend on it.
    if (AlarmReceiver* alarms = AlarmReceiver::Instance())
        alarms->SetNotifications();
    // 3. The server gate; its answer comes later and step 4 does not wait for it.
    if (IsFilterIp() && !GetCheckUrl().empty())
        RequestCheck();
    // 4. Menu videos and holding ads back until rated.
    for (const auto& [key, value] : adConfg->GetAppOpts()) {
        if (key == "switch_menu")
            switchMenu = Utils::ParserInt(value, switchMenu);
        else if (key == "ad_after_rate")
            adAfterRate = Utils::ParserInt(value, adAfterRate);
    }
}

void AdSdk::RequestCheck()
{
    const std::string check = GetCheckUrl();
    // The address comes from outside: only a web address is ever requested (the downloader
    // would refuse any other, four times over).
    std::string scheme = check.substr(0, 8);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!scheme.starts_with("http://") && !scheme.starts_with("https://")) {
        Log::Warn("DelayInitAdConf check address '{}' is not an http or https address; no check, no ads",
                  AdConfig::LogPreview(check));
        return;
    }
    AssetDownloader* downloader = AssetDownloader::Instance();
    const Activity* activity = GetActivity();
    if (downloader == nullptr || activity == nullptr)
        return;
    const std::string url =
        check + "?req=" + activity->PackageId() + "&t=" + std::to_string(Utils::GetUnixTime());
    mCheckRequested = true;
    const Ref<AdSdk> self(this);
    downloader->Download(true, url, 0, 3, Callback<std::string>([self](const std::string& answer) {
                             if (AdSdk* sdk = self.Get())
                                 sdk->OnCheckAnswer(answer);
                         }),
                         kMaxCheckAnswerBytes);
}

void AdSdk::OnCheckAnswer(const std::string& answer)
{
    Log::Info("DelayInitAdConf chekcUrl resp: {}", AdConfig::LogPreview(answer));
    const int v = Utils::ParserInt(answer, -1);
    if (v == 0) {
        mInitAdsStarted = true;
        StartRoutine(InitAds());
    }
    UmengOnEvent("GetCheckUrl", std::to_string(v));
}

Routine AdSdk::InitAds()
{
    // The ad network adapters are not part of this build: each configured key is named in the log
    // and given its 0.1 s, so the start-up keeps the pace it will have with them.
    const std::vector<std::string> keys = adConfg ? adConfg->providers : std::vector<std::string>{};
    for (const std::string& key : keys) {
        Log::Info("AdSdk InitAds ad = {}", key);
        co_await WaitSeconds(0.1f);
    }
}

void AdSdk::OnPause()
{
    if (AnalyticsAgent* umeng = GetUmeng())
        umeng->OnPause(*GetActivity());
    pauseDT = Clock::LocalNow();
}

void AdSdk::OnResume()
{
    if (AnalyticsAgent* umeng = GetUmeng())
        umeng->OnResume(*GetActivity());
    // The resume video or interstitial needs the online configuration and the ad networks,
    // which only the device side brings; without them coming back changes nothing.
    if (!HasConfiguration())
        return;
    const double minutes = static_cast<double>(Clock::SecondsBetween(pauseDT, Clock::LocalNow())) / 60.0;
    Log::Info("AdSdk OnResume after {:.1f} minutes", minutes);
}

std::string AdSdk::GetOnlineParam(const std::string& key) const
{
    OnlineConfigAgent* conf = GetOnlineConf();
    Activity* activity = GetActivity();
    if (conf == nullptr || activity == nullptr)
        return {};
    return conf->GetConfigParams(*activity, key);
}

Utils::ParamList AdSdk::GetRemoteConfig(const std::string& key) const
{
    if (!HasConfiguration())
        return {};
    return AdConfig::ParserParams(GetOnlineParam(key));
}

bool AdSdk::IsAdConfInited() const { return HasConfiguration() && adConfg->isInit; }

bool AdSdk::IsShowProvider(const std::string& provider) const
{
    if (!IsAdConfInited())
        return false;
    const auto& providers = adConfg->providers;
    return std::find(providers.begin(), providers.end(), provider) != providers.end();
}

std::string AdSdk::FirstValue(const Utils::ParamList& params, const std::string& key, bool& found)
{
    found = false;
    for (const auto& [k, v] : params) {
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
    const std::string value = FirstValue(adConfg->GetAppOpts(), "rate_pop", found);
    return found ? Utils::ParserInt(value, 0) : 0;
}

int AdSdk::GetAdRewardNum() const
{
    if (!HasConfiguration())
        return 10;
    bool found = false;
    const std::string value = FirstValue(adConfg->GetAppOpts(), "ad_reward", found);
    return found ? Utils::ParserInt(value, 10) : 10;
}

int AdSdk::GetDownloadRewardNum() const
{
    if (!HasConfiguration())
        return 5;
    bool found = false;
    const std::string value = FirstValue(adConfg->GetAppOpts(), "download_reward", found);
    return found ? Utils::ParserInt(value, 5) : 5;
}

bool AdSdk::IsForceRedirect() const
{
    if (!HasConfiguration())
        return false;
    bool found = false;
    const std::string value = FirstValue(adConfg->GetAppOpts(), "force_redirect", found);
    return found && Utils::ParserInt(value, 0) == 1;
}

std::string AdSdk::GetRedirectUrl() const
{
    if (!HasConfiguration())
        return {};
    bool found = false;
    return FirstValue(adConfg->GetAppOpts(), "redirect_url", found);
}

bool AdSdk::IsFilterIp() const
{
    if (!HasConfiguration())
        return true;
    bool found = false;
    const std::string value = FirstValue(adConfg->GetIpFilterOpts(), "exe", found);
    return !found || value == "1";
}

std::string AdSdk::GetCheckUrl() const
{
    if (!HasConfiguration())
        return {};
    bool found = false;
    return FirstValue(adConfg->GetIpFilterOpts(), "check", found);
}

namespace {

// The hours of one "timespan" value, or nullopt with the reason when the list cannot be used.
std::optional<std::vector<int>> ParseTimespan(const std::string& value, std::string& why)
{
    std::vector<int> hours;
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        const std::string_view piece =
            std::string_view(value).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int number = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
        if (piece.empty()) {
            why = "an empty piece";
            return std::nullopt;
        }
        if (error != std::errc() || end != piece.data() + piece.size()) {
            why = fmt::format("'{}' is not a whole number of hours", AdConfig::LogPreview(piece));
            return std::nullopt;
        }
        if (number < 0 || number > AdSdk::kMaxReminderHours) {
            why = fmt::format("{} hours is outside 0 to {}", number, AdSdk::kMaxReminderHours);
            return std::nullopt;
        }
        if (hours.size() == AdSdk::kMaxReminders) {
            why = fmt::format("more than {} reminders", AdSdk::kMaxReminders);
            return std::nullopt;
        }
        hours.push_back(number);
        if (comma == std::string::npos)
            return hours;
        start = comma + 1;
    }
}

} // namespace

std::vector<int> AdSdk::GetNotificationContent() const
{
    const std::vector<int> defaults{24, 72, 120};
    std::vector<int> hours = defaults;
    if (!HasConfiguration())
        return hours;
    bool allowed = false;
    for (const auto& [key, value] : adConfg->GetNotification()) {
        if (key == "exe") {
            allowed = value == "1";
        } else if (key == "timespan" && allowed) {
            std::string why;
            std::optional<std::vector<int>> parsed = ParseTimespan(value, why);
            if (!parsed) {
                Log::Warn("AdSdk notification timespan '{}' is not a list of hours ({}); keeping 24, 72, 120",
                          AdConfig::LogPreview(value), why);
                return defaults;
            }
            hours = std::move(*parsed);
        }
    }
    return hours;
}

std::string AdSdk::GetFbShareUrl() const
{
    std::string url = kDefaultShareUrl;
    if (!HasConfiguration())
        return url;
    for (const auto& [key, value] : adConfg->GetFBShareOpts())
        if (key == "url")
            url = value;
    return url;
}

void AdSdk::UmengOnEvent(const std::string& key, const std::string& value)
{
    if (AnalyticsAgent* agent = DeviceBridge::GetAnalytics())
        agent->OnEvent(key, value);
}

void AdSdk::UmengOnEvent(const std::string& key)
{
    if (AnalyticsAgent* agent = DeviceBridge::GetAnalytics())
        agent->OnEvent(key);
}

void AdSdk::UmengStartLevel(const std::string& umengid)
{
    Log::Info("UmengStartLevel umengid: {}", umengid);
    if (AnalyticsAgent* agent = DeviceBridge::GetAnalytics())
        agent->StartLevel(umengid);
}

void AdSdk::UmengFinishLevel(const std::string& umengid)
{
    if (AnalyticsAgent* agent = DeviceBridge::GetAnalytics())
        agent->FinishLevel(umengid);
}

void AdSdk::UmengFailLevel(const std::string& umengid)
{
    if (AnalyticsAgent* agent = DeviceBridge::GetAnalytics())
        agent->FailLevel(umengid);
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
    const int showInterval = adConfg->showInterval;
    if (showInterval <= 0 || times % showInterval != 0 || !IsRatedForAds())
        return;
    ShowInterstitial();
}

void AdSdk::ShowRewardedVideo(Callback<> completedCallback)
{
    if (!HasConfiguration())
        return;
    if (!adConfg->showRewardedVideo || PopVideoTimes > adConfg->showVideoTimes)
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
    return PopVideoTimes <= adConfg->showVideoTimes;
}

void AdSdk::ShowSwitchMenuVideo()
{
    if (!HasConfiguration() || !IsRatedForAds())
        return;
    // A menu video needs a loaded video, so it never starts while no network exists; the
    // "video_menu" pacing (minutes since "lastDT") is to come with the networks.
    if (adConfg->showRewardedVideo && IsVideoReady())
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

void AdSdk::ShowSelfAd(const SelfAdUnit& unit)
{
    Log::Info("AdSdk ShowSelfAd {}: no own-promotion adapter", unit.assetName);
}

void AdSdk::ShowMore()
{
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowMore();
    else
        Log::Warn("AdSdk ShowMore: no UI controller");
}

} // namespace bb
