/*
 * Holds the start-up sequence and event reporting that the network adapters share. Init stores the
 * callback, parent and configuration, reads priorities and unit ids under keys built from
 * ToString, and ends in OnInit, which calls the virtual request methods. Derived adapters thus
 * find their ids, parent and callback in place when a request runs, and report back through
 * SafeCallback. Without a configuration, ids and priorities keep their values and nothing is
 * requested.
 */
#include "monetisation/AdBase.h"

#include "monetisation/AdConfig.h"

#include "common/Utils.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace bb {

// Replaces only the stored handle; an ad object already registered with the old parent is not
// registered again here.
void AdBase::ChangeParent(GameObject* go) { goParent = Ref<GameObject>(go); }

void AdBase::Init(GameObject* go, const AdConfig* conf, EventCallback callback)
{
    eventCallback = std::move(callback);
    bannerFailedTimes = 0;
    interstitialFailedTimes = 0;
    bannerLoaded = false;
    interstitialLoaded = false;
    goParent = Ref<GameObject>(go);
    adConf = conf;
    // Must come before OnInit, which compares these priorities with zero.
    GetPriority(conf);

    const std::string name = ToString();
    if (conf != nullptr) {
        for (const auto& [key, value] : conf->GetAdConfiguration(name + "_ids")) {
            // An empty value is skipped, so it cannot wipe an id set by an earlier entry.
            if (value.empty())
                continue;
            // For the adapter named "admob", the parameter "admob_ids" supplies the banner id
            // under "admob_b" and the interstitial id under "admob_f"; "app_key" carries no
            // prefix.
            if (key == name + "_b")
                idBanner = value;
            else if (key == name + "_f")
                idInterstitail = value;
            else if (key == name + "_v")
                idVideo = value;
            else if (key == "app_key")
                appKey = value;
        }
    }
    Log::Info("AdSdk Init {}, conf.showBanner: {}, conf.showInterstitial: {}, conf.showRewardedVideo: {}", name,
              BoolText(conf && conf->showBanner), BoolText(conf && conf->showInterstitial),
              BoolText(conf && conf->showRewardedVideo));
    OnInit();
}

void AdBase::GetPriority(const AdConfig* conf)
{
    const std::string name = ToString();
    if (conf != nullptr) {
        // The loop does not stop at a match, so "fb_f=2;fb_f=5" gives 5. With "fb_f=x" the result
        // is 0, which keeps OnInit from requesting that format.
        auto read = [](const Utils::ParamList& params, const std::string& key, int32_t& field) {
            for (const auto& [k, v] : params)
                if (k == key)
                    field = Utils::ParserInt(v, 0);
        };
        read(conf->GetBannerOpts(), name + "_b", priorityBanner);
        read(conf->GetInterstitialOpts(), name + "_f", priorityInterstitial);
        read(conf->GetVideoOpts(), name + "_v", priorityVideo);
    }
    Log::Info("AdSdk GetPriority {} priorityBanner = {}, priorityInterstitial = {}, priorityVideo = {}", name,
              priorityBanner, priorityInterstitial, priorityVideo);
}

void AdBase::OnInit()
{
    Log::Info("AdSdk OnInit {} priorityBanner = {}, priorityInterstitial = {}, priorityVideo = {}", ToString(),
              priorityBanner, priorityInterstitial, priorityVideo);
    if (adConf == nullptr)
        return;
    // Each format needs both its global switch and a priority above zero; a network left at the
    // default 0 requests nothing.
    if (adConf->showBanner && priorityBanner > 0)
        RequestBanner();
    if (adConf->showInterstitial && priorityInterstitial > 0)
        RequestInterstitial();
    if (adConf->showRewardedVideo && priorityVideo > 0)
        RequestVideo();
}

void AdBase::SafeCallback(AdEvent adEvent)
{
    if (eventCallback)
        eventCallback(this, adEvent);
}

const char* AdBase::EventName(AdEvent adEvent)
{
    switch (adEvent) {
    case AdEvent::banner_loaded: return "banner_loaded";
    case AdEvent::banner_failed: return "banner_failed";
    case AdEvent::interstitial_loaded: return "interstitial_loaded";
    case AdEvent::interstitial_failed: return "interstitial_failed";
    case AdEvent::interstitial_opened: return "interstitial_opened";
    case AdEvent::interstitial_closed: return "interstitial_closed";
    }
    // Reached only by a number cast to AdEvent that matches no enumerator.
    return "?";
}

} // namespace bb
