/*
 * Runs the ads and analytics of the game: polls the online parameters until they are ready, asks a
 * check address for permission, builds one adapter per switched-on provider and picks among the
 * loaded ones by weighted chance. Control goes Init, DelayInitAdConf, RequestCheck, OnCheckAnswer,
 * InitAds; until InitAds has added an adapter to adList, every selection comes back empty and
 * nothing shows. Adapters report through OnAdEvent, which keeps banners and full-screen ads apart.
 * Ads the player did not ask for share one guard, MayStartUnrequestedAd, fed by the pending, open
 * and last-closed marks. Parameter getters fall back to a default when there is no configuration.
 */
#include "monetisation/AdSdk.h"

#include "monetisation/AdAdmob.h"
#include "monetisation/AdFacebook.h"
#include "monetisation/AdIronSrc.h"
#include "monetisation/AdU3d.h"
#include "monetisation/AdVungle.h"
#include "monetisation/AlarmReceiver.h"
#include "monetisation/SelfAdCatalogue.h"
#include "monetisation/SelfAdWrapper.h"
#include "monetisation/RateController.h"
#include "promotion/AssetDownloader.h"
#include "screens/UIControl.h"
#include "screens/UIQuitWindow.h"

#include "common/MessageBus.h"
#include "common/OnlineParams.h"
#include "data/GameSaveData.h"
#include "device/DeviceBridge.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/WebAddress.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace bb {

// Besides seeding the private random stream, this makes the instance the source of OnlineParams.
// That happens before Init, so a parameter read in between reaches GetOnlineParam, finds no agent
// taken yet and gets an empty text.
void AdSdk::Awake()
{
    // The run's seed, but a stream of its own: when the networks answer must never shift the
    // game's random numbers (a headless run replays the same game whatever the network did).
    mRandom.Seed(Random::LastSeed() ^ 0xAD5E1EC7ull);
    // The callback holds a Ref rather than `this`, because it may be called after the component
    // has been destroyed; Get() then gives null and the answer is empty. The other callbacks
    // handed out by this class follow the same pattern.
    const Ref<AdSdk> self(this);
    OnlineParams::SetProvider([self](const std::string& key) {
        const AdSdk* sdk = self.Get();
        return sdk ? sdk->GetOnlineParam(key) : std::string();
    });
}

// Existing() may name no instance, this one or a newer one; only in the last case is the provider
// left alone, since clearing it would cut the newer instance off from its parameters.
void AdSdk::OnDestroy()
{
    // Only drop the provider if it is still ours (a later instance may have replaced it). The
    // provider holds a Ref, so it already answers "" from the moment this one is destroyed.
    if (Existing() == nullptr || Existing() == this)
        OnlineParams::SetProvider({});
}

// The real start happens once per instance. A later call, for instance with the canvas of another
// screen, only moves the existing adapters to the new parent and leaves the configuration, the
// routine and the agents as they are.
void AdSdk::Init(GameObject* go)
{
    if (isInited) {
        Log::Info("Already init adsdk!");
        for (const auto& ad : adList)
            ad->ChangeParent(go);
        return;
    }
    isInited = true;
    canvasGo = Ref<GameObject>(go);
    // The three "taken" flags set in this branch open GetActivity, GetUmeng and GetOnlineConf.
    // Without a device they stay false, so those getters keep giving null and the configuration is
    // never created.
    if (DeviceBridge::IsInstalled()) {
        // The phone's order: the analytics agent first, then the configuration agent, and every
        // parameter read after both.
        mActivityTaken = true;
        Activity* activity = GetActivity();
        mUmengTaken = DeviceBridge::GetAnalytics() != nullptr;
        // GetUmeng gives an agent only while DeviceBridge has an activity, and mActivityTaken is
        // already set above, so `activity` can be dereferenced here. Setting the flags in another
        // order would break that.
        if (AnalyticsAgent* umeng = GetUmeng()) {
            umeng->Init(*activity);
            umeng->SetDebugMode(true);
        }
        mOnlineConfTaken = OnlineConfigAgent::GetInstance() != nullptr;
        if (OnlineConfigAgent* conf = GetOnlineConf()) {
            conf->UpdateOnlineConfig(*activity);
            conf->SetDebugMode(true);
            // The configuration must exist before DelayInitAdConf starts, because the routine
            // reads adConfg->isInit at once.
            adConfg = std::make_unique<AdConfig>();
            // A new player's menu-video clock starts at the first launch.
            (void)LoadLastDT();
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

// Null until Init has run on a device, even if DeviceBridge already has an activity. The activity
// is asked for on every call and not kept, so callers must test the result each time.
Activity* AdSdk::GetActivity() const { return mActivityTaken ? DeviceBridge::GetActivity() : nullptr; }

// Non-null implies that an activity exists as well, which is why OnPause and OnResume dereference
// GetActivity() after testing only this.
AnalyticsAgent* AdSdk::GetUmeng() const
{
    return mUmengTaken && DeviceBridge::GetActivity() ? DeviceBridge::GetAnalytics() : nullptr;
}

OnlineConfigAgent* AdSdk::GetOnlineConf() const
{
    return mOnlineConfTaken && DeviceBridge::GetActivity() ? DeviceBridge::GetOnlineConfig() : nullptr;
}

// Runs from Init until the configuration is ready, then applies it once. If "ad_provider" stays
// empty the loop goes on polling, and neither the reminders nor the server check are reached.
Routine AdSdk::DelayInitAdConf()
{
    // 1. Poll once a second until "ad_provider" has arrived; the first poll is one second in.
    while (!adConfg->isInit) {
        co_await WaitSeconds(1.0f);
        adConfg->ParseProvider();
        // Read in the same poll as ParseProvider, with no wait in between, so that when isInit
        // ends the loop the option fields belong to the same reading as the provider list.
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
        // Here the last entry of a key wins, because each one overwrites the field. The current
        // field is handed to ParserInt as the fallback value.
        if (key == "switch_menu")
            switchMenu = Utils::ParserInt(value, switchMenu);
        else if (key == "ad_after_rate")
            adAfterRate = Utils::ParserInt(value, adAfterRate);
    }
}

// Asks the check address whether ads may run. Each early return leaves InitAds unstarted, so
// adList stays empty and the game goes on without ads.
void AdSdk::RequestCheck()
{
    const std::string check = GetCheckUrl();
    // The address comes from outside: only a web address is ever requested (the downloader
    // would refuse any other, four times over).
    if (!HasWebScheme(check)) {
        Log::Warn("DelayInitAdConf check address '{}' is not an http or https address; no check, no ads",
                  AdConfig::LogPreview(check));
        return;
    }
    AssetDownloader* downloader = AssetDownloader::Instance();
    const Activity* activity = GetActivity();
    if (downloader == nullptr || activity == nullptr)
        return;
    // The package id tells the server which game asks, and the current time makes the address
    // differ from one second to the next. The check text is used as a plain prefix, so it has to
    // come without a query of its own.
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

// Only an answer that reads as 0 starts the adapters. The fallback is -1 and not 0, so that an
// empty or unreadable answer counts as a refusal. The analytics event is sent for every answer,
// with the parsed number, for example "0" or "-1".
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

// Creates the adapters one by one, a tenth of a second apart, so that the networks do not all
// start in the same frame. The pause also follows a key that names no network. A key listed twice
// makes two adapters, each with its own weight in the selection.
Routine AdSdk::InitAds()
{
    // The keys are copied: the configuration is fixed by now, but a copy never changes under us.
    const std::vector<std::string> keys = adConfg ? adConfg->providers : std::vector<std::string>{};
    for (const std::string& key : keys) {
        Log::Info("AdSdk InitAds ad = {}", key);
        if (std::unique_ptr<AdBase> ad = CreateAdapter(key)) {
            const Ref<AdSdk> self(this);
            // The adapter gets a raw pointer to the configuration, so adConfg must outlive the
            // adapters in adList. An event raised inside Init arrives before the adapter is in
            // adList, and a selection made at that moment cannot pick it.
            ad->Init(canvasGo.Get(), adConfg.get(), [self](AdBase* from, AdBase::AdEvent adEvent) {
                if (AdSdk* sdk = self.Get())
                    sdk->OnAdEvent(from, adEvent);
            });
            // The vector may grow and move its elements, but the adapters stay at their heap
            // addresses, so currentBanner remains valid. Removing an adapter would break that, and
            // would also shift the index a waiting DelayShowInterstitial holds.
            adList.push_back(std::move(ad));
        }
        co_await WaitSeconds(0.1f);
    }
}

// The keys must match exactly, case included. An unknown key gives null, which InitAds skips.
// Choosing "own" also sets showSelfAd, which lets ShowQuit offer the promotion's quit dialog.
std::unique_ptr<AdBase> AdSdk::CreateAdapter(const std::string& key)
{
    if (key == "own") {
        showSelfAd = true;
        return std::make_unique<SelfAdWrapper>();
    }
    if (key == "admob")
        return std::make_unique<AdAdmob>();
    if (key == "fb")
        return std::make_unique<AdFacebook>();
    if (key == "vg")
        return std::make_unique<AdVungle>();
    if (key == "u3d")
        return std::make_unique<AdU3d>();
    if (key == "ironsrc")
        return std::make_unique<AdIronSrc>();
    Log::Info("AdSdk InitAds: '{}' names no ad network", AdConfig::LogPreview(key));
    return nullptr;
}

// mPauseUnix doubles as the mark that the game has been away at all: while it is empty, OnResume
// takes the call for the launch and shows nothing.
void AdSdk::OnPause()
{
    if (AnalyticsAgent* umeng = GetUmeng())
        umeng->OnPause(*GetActivity());
    pauseDT = Clock::LocalNow();
    mPauseUnix = Clock::UnixSeconds();
}

// True when the networks still report a full-screen ad while the game is coming back, which means
// the player returns from that ad and not from another app.
bool AdSdk::IsAdEndingResume()
{
    const AdNetworks* networks = DeviceBridge::GetAdNetworks();
    return networks != nullptr && networks->IsFullScreenAdShowing();
}

// Decides whether coming back to the game earns an ad. The order matters: a resume that ends an ad
// is caught first, or the pause that ad caused would count as time away and could bring a second
// ad.
void AdSdk::OnResume()
{
    if (AnalyticsAgent* umeng = GetUmeng())
        umeng->OnResume(*GetActivity());
    if (!HasConfiguration())
        return;
    if (IsAdEndingResume()) {
        OnFullScreenAdClosed();
        Log::Info("AdSdk OnResume: a full-screen ad has just closed; no other ad follows it");
        return;
    }
    if (!mPauseUnix) {
        Log::Info("AdSdk OnResume at launch: the game was not away, so no return ad");
        return;
    }
    const int64_t now = Clock::UnixSeconds();
    // Whole seconds become fractional minutes: 330 seconds away gives 5.5, which is too short for
    // a "video_menu" of 10 but enough for 5. Time away equal to the setting is enough.
    const double minutes = static_cast<double>(now - *mPauseUnix) / 60.0;
    if (minutes < adConfg->menuVideoInterval) {
        Log::Info("AdSdk OnResume after {:.1f} minutes away, under video_menu = {}: no return ad", minutes,
                  adConfg->menuVideoInterval);
        return;
    }
    if (!MayStartUnrequestedAd("return ad"))
        return;
    Log::Info("AdSdk OnResume after {:.1f} minutes away (video_menu = {}): a return ad", minutes,
              adConfg->menuVideoInterval);
    if (IsVideoReady()) {
        // Also restarts the clock that ShowSwitchMenuVideo reads, so a menu video does not follow
        // soon after this one. The interstitial branch leaves that clock alone.
        SaveLastDT(now);
        ShowRewardedVideo();
    } else {
        ShowInterstitial();
    }
}

// The common guard for ads the game starts by itself. It refuses while a network's ad or the own
// promotion is in front, while a chosen interstitial is still waiting out its delay, and for
// kQuietSecondsAfterAd after the last one closed. `what` only names the refused ad in the log.
bool AdSdk::MayStartUnrequestedAd(const char* what) const
{
    const AdNetworks* networks = DeviceBridge::GetAdNetworks();
    if ((networks != nullptr && networks->IsFullScreenAdShowing()) || mOwnInterstitialUp || mInterstitialPending) {
        Log::Info("AdSdk no {}: another full-screen ad is in front or on its way", what);
        return false;
    }
    if (mLastFullScreenEnd) {
        const double since = Time::Now() - *mLastFullScreenEnd;
        if (since < kQuietSecondsAfterAd) {
            Log::Info("AdSdk no {}: a full-screen ad closed {:.0f} s ago (at least {:.0f} s between them)", what,
                      since, kQuietSecondsAfterAd);
            return false;
        }
    }
    return true;
}

// Starts the quiet time that MayStartUnrequestedAd measures. Both the resume path and the
// interstitial_closed event end here; if both fire for one ad, the later one counts.
void AdSdk::OnFullScreenAdClosed() { mLastFullScreenEnd = Time::Now(); }

std::string AdSdk::GetOnlineParam(const std::string& key) const
{
    OnlineConfigAgent* conf = GetOnlineConf();
    Activity* activity = GetActivity();
    if (conf == nullptr || activity == nullptr)
        return {};
    return conf->GetConfigParams(*activity, key);
}

// Reads any parameter by name and splits it by the "key=value;key=value" grammar; without a
// configuration the list is empty.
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

// Gives the value of the first entry with this key. `found` is needed because an entry may be
// present with an empty value, which the returned text alone cannot tell from a missing one.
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

// Reads a coin amount from "app_opts" and accepts it only from kLeastCoinReward to
// kMostCoinReward, both included. A missing key gives builtIn without a word; a number outside the
// range gives builtIn too and is logged.
int AdSdk::CoinReward(const char* key, int builtIn) const
{
    if (!HasConfiguration())
        return builtIn;
    bool found = false;
    const std::string value = FirstValue(adConfg->GetAppOpts(), key, found);
    if (!found)
        return builtIn;
    const int coins = Utils::ParserInt(value, builtIn);
    if (coins >= kLeastCoinReward && coins <= kMostCoinReward)
        return coins;
    // The key is part of the remembered text, so the same bad value under "ad_reward" and
    // "download_reward" is logged once for each. After 16 distinct texts refusals are no longer
    // logged, but the fallback still applies.
    const std::string said = std::string(key) + "=" + value;
    // A few distinct texts are remembered; a parameter set that keeps changing is not logged for ever.
    if (mRefusedRewards.size() < 16 &&
        std::find(mRefusedRewards.begin(), mRefusedRewards.end(), said) == mRefusedRewards.end()) {
        mRefusedRewards.push_back(said);
        Log::Warn("AdSdk \"{}\" = {} is not a coin amount from {} to {}; using {}", key,
                  AdConfig::LogPreview(value), kLeastCoinReward, kMostCoinReward, builtIn);
    }
    return builtIn;
}

int AdSdk::GetAdRewardNum() const { return CoinReward("ad_reward", 10); }

int AdSdk::GetDownloadRewardNum() const { return CoinReward("download_reward", 5); }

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

// The check counts as wanted unless "exe" is present with a value other than "1". A missing entry
// or a missing configuration therefore leaves it on.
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
    // Walks the text comma by comma: "24,72" gives the pieces "24" and "72", and the list is
    // returned at the piece that has no comma after it. One bad piece rejects the whole list,
    // never just that piece.
    std::vector<int> hours;
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        const std::string_view piece =
            std::string_view(value).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int number = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
        // Catches an empty value, a doubled comma and a trailing one: "24," yields "24" and then
        // an empty piece. It is tested before the number so that the reason names the real
        // problem.
        if (piece.empty()) {
            why = "an empty piece";
            return std::nullopt;
        }
        // from_chars skips no spaces and accepts no plus sign, so " 24" and "+24" are refused, as
        // is "24h" because the end pointer stops early. A number too large for int arrives here as
        // an error as well.
        if (error != std::errc() || end != piece.data() + piece.size()) {
            why = fmt::format("'{}' is not a whole number of hours", AdConfig::LogPreview(piece));
            return std::nullopt;
        }
        if (number < 0 || number > AdSdk::kMaxReminderHours) {
            why = fmt::format("{} hours is outside 0 to {}", number, AdSdk::kMaxReminderHours);
            return std::nullopt;
        }
        // Tested before the push, so a list of exactly kMaxReminders entries is still accepted and
        // the next one is refused.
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

// Gives the reminder delays in hours. The entries are read in order, so "timespan" counts only
// after an "exe=1": "exe=1;timespan=24,48" gives 24 and 48, while the reversed text keeps the
// defaults. "exe" by itself does not empty the list.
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

// The last "url" entry wins here, unlike the readers built on FirstValue. An entry with an empty
// value replaces the default as well.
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

// The event and level calls ask DeviceBridge directly and not GetUmeng, so they do not depend on
// Init having run. Without an analytics agent they do nothing.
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

// Lets ads through when the configuration does not hold them back until the game is rated. When it
// does, a missing RateController counts as not rated.
bool AdSdk::IsRatedForAds() const
{
    if (!GetAdAfterRated())
        return true;
    const RateController* rate = RateController::Instance();
    return rate != nullptr && rate->rated();
}

// Builds running totals over the loaded adapters for PickAd. With loaded priorities 3 and 5 the
// list is (3, first), (8, second) and the total is 8, so each adapter owns a range as wide as its
// priority. Adapters that are not loaded add nothing but are still logged.
AdSdk::Weights AdSdk::WeighAds(AdKind kind)
{
    const char* loadedLabel = kind == AdKind::Banner         ? ", IsBannerLoaded = "
                              : kind == AdKind::Interstitial ? ", IsInterstitalLoaded = "
                                                             : ", IsVideoLoaded = ";
    const char* priorityLabel = kind == AdKind::Interstitial ? ", InterstitalPriority = " : ", priority = ";
    Weights weights;
    for (const auto& ad : adList) {
        const bool loaded = kind == AdKind::Banner         ? ad->IsBannerLoaded()
                            : kind == AdKind::Interstitial ? ad->IsInterstitalLoaded()
                                                           : ad->IsVideoLoaded();
        const int priority = kind == AdKind::Banner         ? ad->priorityBanner
                             : kind == AdKind::Interstitial ? ad->priorityInterstitial
                                                            : ad->priorityVideo;
        if (loaded) {
            weights.total += priority;
            weights.cumulative.emplace_back(weights.total, ad.get());
        }
        Log::Info("AdSdk ad = {}{}{}{}{}, total = {}", ad->ToString(), loadedLabel, AdBase::BoolText(loaded),
                  priorityLabel, priority, weights.total);
    }
    return weights;
}

// With the totals 3 and 8, r = 2 lies below both and ends on the first adapter; r = 3 stops at the
// first total and keeps the second. An adapter with priority 0 has an empty range and is not
// picked for any r from 0 up. An empty list, or r at or above the total, gives null.
AdBase* AdSdk::PickAd(const Weights& weights, int r)
{
    // From the last range down: every range that still lies above r is a better fit, the first
    // one that ends at or below r ends the walk.
    AdBase* choice = nullptr;
    for (auto it = weights.cumulative.rbegin(); it != weights.cumulative.rend(); ++it) {
        if (it->first <= r)
            break;
        choice = it->second;
    }
    return choice;
}

AdBase* AdSdk::SelectAd(AdKind kind)
{
    const Weights weights = WeighAds(kind);
    return PickAd(weights, mRandom.Range(weights.total));
}

// Draws a banner network anew on each call and switches only when the draw names another network
// than the one on screen. With nothing loaded the current banner stays.
void AdSdk::ShowBanner()
{
    if (!HasConfiguration() || !adConfg->showBanner || IsShowingQuitDialog() || uiMoreDialogShow)
        return;
    AdBase* choice = SelectAd(AdKind::Banner);
    if (choice == nullptr)
        return;
    const std::string showing = currentBanner ? currentBanner->ToString() : std::string();
    if (choice->ToString() == showing)
        return;
    Log::Info("AdSdk Refresh banner hide current banner");
    // The old banner goes first, while currentBanner still points to its adapter; after the
    // assignment below nothing could hide it any more.
    HideBanner();
    currentBanner = choice;
    currentBanner->ShowBanner();
}

void AdSdk::HideBanner()
{
    if (currentBanner == nullptr)
        return;
    currentBanner->HideBanner();
    // Forgetting the banner matters as much as hiding it: ShowBanner compares names, and a
    // remembered network would count as still on screen and not be shown again.
    currentBanner = nullptr;
}

// Hides the banner while an interstitial is open and draws a new one when it closes. Networks that
// do not report these events leave the banner as it is.
void AdSdk::OnAdEvent(AdBase* ad, AdBase::AdEvent adEvent)
{
    Log::Info("AdSdk OnAdEvent {} {}", ad ? ad->ToString() : std::string("?"), AdBase::EventName(adEvent));
    switch (adEvent) {
    case AdBase::AdEvent::interstitial_closed:
        mOwnInterstitialUp = false;
        OnFullScreenAdClosed();
        ShowBanner();
        break;
    case AdBase::AdEvent::interstitial_opened:
        // The phone's ad screens are seen through the networks; the own promotion's is a dialog.
        mOwnInterstitialUp = dynamic_cast<SelfAdWrapper*>(ad) != nullptr;
        HideBanner();
        break;
    case AdBase::AdEvent::banner_loaded:
        // A freshly loaded banner only fills an empty place; it does not trigger a new draw while
        // another one is showing.
        if (currentBanner == nullptr)
            ShowBanner();
        break;
    case AdBase::AdEvent::banner_failed:
    case AdBase::AdEvent::interstitial_loaded:
    case AdBase::AdEvent::interstitial_failed:
        break;
    }
}

void AdSdk::ShowInterstitial() { (void)StartInterstitial(); }

// Chooses a loaded interstitial and starts its delayed show. True means that one was chosen and is
// on its way, not that it appeared: DelayShowInterstitial may still drop it. The analytics event
// is sent at the choice, so it counts dropped ones too.
bool AdSdk::StartInterstitial()
{
    // "full_on" only decides whether the adapters load interstitials; it plays no part here.
    if (!HasConfiguration())
        return false;
    AdBase* choice = SelectAd(AdKind::Interstitial);
    if (choice == nullptr)
        return false;
    Log::Info("AdSdk selectedAd = {}", choice->ToString());
    UmengOnEvent("ShowInterstitial", choice->ToString());
    for (size_t i = 0; i < adList.size(); ++i) {
        if (adList[i].get() == choice) {
            // Set before the routine starts, so that no unrequested ad can slip in during the
            // wait. DelayShowInterstitial clears it.
            mInterstitialPending = true;
            StartRoutine(DelayShowInterstitial(i));
            break;
        }
    }
    return true;
}

// Waits one frame, or a random number of whole seconds bounded by "delay", then shows the ad
// chosen earlier. It takes an index and checks it again after the wait, so no adapter pointer is
// held across the suspension.
Routine AdSdk::DelayShowInterstitial(size_t index)
{
    const int delay = adConfg ? adConfg->delay : 0;
    if (delay <= 0)
        co_await WaitFrame{};
    else
        co_await WaitSeconds(static_cast<float>(mRandom.Range(delay)));
    // Cleared before any of the exits below; left set, it would make MayStartUnrequestedAd refuse
    // for the rest of the run.
    mInterstitialPending = false;
    if (index >= adList.size())
        co_return;
    const AdNetworks* networks = DeviceBridge::GetAdNetworks();
    if ((networks != nullptr && networks->IsFullScreenAdShowing()) || mOwnInterstitialUp) {
        // The player started a video meanwhile: the interstitial would come straight after it.
        Log::Info("AdSdk the interstitial of {} is dropped: another full-screen ad came first", adList[index]->ToString());
        co_return;
    }
    AdBase* ad = adList[index].get();
    if (mute)
        ad->SetMute();
    // The adapter shows only what is still loaded.
    ad->ShowInterstitial();
}

// The interstitial after a game end, where `times` is the running count. With a "times" setting of
// 3 the counts 3, 6 and 9 qualify, and each gets at most one in a row of calls for the same count.
void AdSdk::ShowSmartInterstitial(int times)
{
    if (!HasConfiguration())
        return;
    const int showInterval = adConfg->showInterval;
    // The test for a positive interval must stay first: it switches the feature off for 0 and
    // keeps the remainder from dividing by zero.
    if (showInterval <= 0 || times % showInterval != 0 || IsEditor() || !IsRatedForAds())
        return;
    if (mSmartShownFor == times) {
        Log::Info("AdSdk no interstitial: game end {} has had its one already", times);
        return;
    }
    if (!MayStartUnrequestedAd("interstitial"))
        return;
    // The count is marked only when an ad was chosen, so a call that found nothing loaded can be
    // repeated for the same game end.
    if (StartInterstitial())
        mSmartShownFor = times;
}

// Starts a loaded video and leaves the reward to OnRewardedVideoCompleted. Callers get no result:
// when the option is off, the limit is passed or nothing is loaded, the callback simply does not
// come.
void AdSdk::ShowRewardedVideo(Callback<> completedCallback)
{
    if (!HasConfiguration())
        return;
    if (!adConfg->showRewardedVideo || PopVideoTimes > adConfg->showVideoTimes)
        return;
    AdBase* choice = SelectAd(AdKind::Video);
    if (choice == nullptr) {
        // The callback is never called and nothing is broadcast.
        Log::Info("AdSdk ShowRewardedVideo: no ad network has a video loaded");
        return;
    }
    UmengOnEvent("ShowRewardedVideo", choice->ToString());
    if (mute)
        choice->SetMute();
    const Ref<AdSdk> self(this);
    choice->ShowVideo([self, completedCallback] {
        if (AdSdk* sdk = self.Get())
            sdk->OnRewardedVideoCompleted(completedCallback);
    });
    // Counts videos started, whether or not they are watched to the end. canWatchVideo compares
    // the same counter with the same limit.
    ++PopVideoTimes;
}

// Pays through exactly one route: the caller's callback if there is one, otherwise the broadcast.
// Doing both would risk paying twice.
void AdSdk::OnRewardedVideoCompleted(const Callback<>& completedCallback)
{
    Log::Info("AdSdk ShowRewardedVideo completed, callback: {}", AdBase::BoolText(static_cast<bool>(completedCallback)));
    // The reward and any mark its completion writes are stored as one save.
    const GameSaveData::Transaction paid;
    if (completedCallback)
        completedCallback();
    else
        MessageBus::Broadcast(MESSAGE_REWARDED_VIDEO_COMPLETE);
}

bool AdSdk::IsVideoReady()
{
    // Every adapter is asked (a network may start loading a placement the first time it is asked).
    bool ready = false;
    for (const auto& ad : adList)
        ready = ad->IsVideoLoaded() || ready;
    return ready;
}

bool AdSdk::canWatchVideo() const
{
    if (!HasConfiguration())
        return false;
    return PopVideoTimes <= adConfg->showVideoTimes;
}

// Keeps the instant twice: as local time in lastDT, and in the save as a date-time with its
// offset, so the stored text still names the same instant after a change of time zone.
void AdSdk::SaveLastDT(int64_t unixSeconds)
{
    lastDT = Clock::FromUnixLocal(unixSeconds);
    if (GameSaveData* store = GameSaveData::Instance())
        store->Save(kLastDTKey, Clock::LocalIso8601WithOffset(unixSeconds));
}

// Gives the start of the menu-video clock in Unix seconds. With nothing stored it writes the
// current time and returns it, so a new player waits the full interval first. Without a save
// store, or with an unreadable text, it gives nothing and ShowSwitchMenuVideo shows none.
std::optional<int64_t> AdSdk::LoadLastDT()
{
    GameSaveData* store = GameSaveData::Instance();
    if (store == nullptr)
        return std::nullopt;
    if (!store->Exist(kLastDTKey)) {
        const int64_t now = Clock::UnixSeconds();
        Log::Info("AdSdk {}: none stored; the menu-video clock starts now", kLastDTKey);
        SaveLastDT(now);
        return now;
    }
    const SaveLoad<std::string> stored = store->Load<std::string>(kLastDTKey);
    const std::optional<int64_t> instant = stored.value ? Clock::ParseInstant(*stored.value) : std::nullopt;
    if (!instant) {
        // Rewritten the next time the resume path starts a video.
        Log::Info("AdSdk ShowSwitchMenuVideo: the stored {} '{}' is not a date-time; no menu video", kLastDTKey,
                  AdConfig::LogPreview(store->GetData(kLastDTKey)));
        return std::nullopt;
    }
    lastDT = Clock::FromUnixLocal(*instant);
    return instant;
}

void AdSdk::ShowSwitchMenuVideo()
{
    if (!HasConfiguration() || !IsRatedForAds())
        return;
    const std::optional<int64_t> last = LoadLastDT();
    if (!last)
        return;
    const int64_t now = Clock::UnixSeconds();
    const double minutes = static_cast<double>(now - *last) / 60.0;
    // The interval must be exceeded: with "video_menu" at 10, 600 seconds are not enough and 630
    // seconds, 10.5 minutes, are. The guard comes last, so its refusal is logged only when a video
    // could otherwise have started.
    if (minutes > adConfg->menuVideoInterval && adConfg->showRewardedVideo && IsVideoReady() &&
        MayStartUnrequestedAd("menu video")) {
        Log::Info("AdSdk ShowSwitchMenuVideo after {:.1f} minutes", minutes);
        SaveLastDT(now);
        ShowRewardedVideo();
    }
}

// Tries three ways to leave, each the fallback of the one before: the promotion's quit dialog, the
// plain quit window, and sending the game to the background. Without a canvas or a window the
// player can therefore still get out.
void AdSdk::ShowQuit()
{
    GameObject* parent = canvasGo.Get();
    // The own promotion's quit dialog, when the catalogue has an app for it.
    if (SelfAdCatalogue* catalogue = showSelfAd ? SelfAdCatalogue::Get() : nullptr) {
        if (const std::optional<SelfAdUnit> unit = catalogue->GetAvaiableAd("quit", true)) {
            HideBanner();
            const Ref<AdSdk> self(this);
            UIDialog* dialog = catalogue->ShowQuitDialog(parent, *unit, [self] {
                // The dialog is still active while its close runs: it is forgotten first, or the
                // banner would still see it up and stay hidden.
                if (AdSdk* sdk = self.Get()) {
                    sdk->uiQuitDialog.Reset();
                    sdk->ShowBanner();
                }
            });
            if (dialog != nullptr) {
                // Remembered so that IsShowingQuitDialog can keep ShowBanner from putting a banner
                // over the dialog. Holding a Ref means a dialog destroyed in some other way counts
                // as gone.
                uiQuitDialog = Ref<UIDialog>(dialog);
                return;
            }
            Log::Warn("AdSdk ShowQuit: the promotion's quit dialog cannot be made; the plain one asks");
        }
    }
    UIQuitWindow* window = parent ? UIDialog::Create<UIQuitWindow>(parent, "UIQuitWindow") : nullptr;
    if (window == nullptr) {
        Log::Warn("AdSdk ShowQuit: no quit dialog; sending the game to the background");
        SentToBack();
        return;
    }
    window->Show(true);
}

// A dialog that has begun to close no longer counts as showing, so a banner may return during its
// closing.
bool AdSdk::IsShowingQuitDialog() const
{
    const UIDialog* dialog = uiQuitDialog.Get();
    return dialog != nullptr && dialog->IsShow() && !dialog->IsClosing();
}

void AdSdk::SentToBack()
{
    Activity* activity = DeviceBridge::GetActivity();
    if (activity != nullptr && activity->MoveTaskToBack())
        return;
    // Where the game cannot go behind other apps (the desktop, a headless run) leaving it means
    // ending it: the run finishes its frame, saves and exits normally.
    Log::Info("AdSdk SentToBack: {}; the game ends", activity ? "the game cannot be sent to the background here"
                                                                 : "no phone to send the game behind");
    Engine::Current().Quit();
}

bool AdSdk::IsShowSelfAd() const
{
    const SelfAdCatalogue* catalogue = SelfAdCatalogue::Get();
    return HasConfiguration() && catalogue != nullptr && catalogue->IsShowAd() && IsShowProvider("own");
}

// Asks more than IsShowSelfAd does of the catalogue's state: both the catalogue and its reward
// board must be initialised, and "own" must be among the providers.
bool AdSdk::IsShowRewardBoard() const
{
    const SelfAdCatalogue* catalogue = SelfAdCatalogue::Get();
    return catalogue != nullptr && catalogue->IsInited() && IsShowProvider("own") && catalogue->IsRewardBoardInited();
}

// Shows one given unit through the first own-promotion adapter. This bypasses the weighted choice,
// the delay and the pending mark, since the unit has already been chosen.
void AdSdk::ShowSelfAd(const SelfAdUnit& unit)
{
    for (const auto& ad : adList) {
        if (auto* own = dynamic_cast<SelfAdWrapper*>(ad.get())) {
            own->ShowInterstitial(unit);
            return;
        }
    }
    Log::Info("AdSdk ShowSelfAd: no own-promotion adapter");
}

void AdSdk::ShowRate()
{
    if (Activity* activity = DeviceBridge::GetActivity())
        activity->OpenUrl("market://details?id=" + activity->PackageId());
}

void AdSdk::ShowMore()
{
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowMore();
    else
        Log::Warn("AdSdk ShowMore: no UI controller");
}

} // namespace bb
