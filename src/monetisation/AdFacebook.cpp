/*
 * Connects the common adapter interface to Facebook interstitials. RequestInterstitial creates and
 * registers one ad object, whose listeners keep interstitialLoaded and the failure count up to
 * date. ShowInterstitial uses up the flag, and a later successful load sets it again. The same
 * object serves retries and the load that follows a click.
 */
#include "monetisation/AdFacebook.h"

#include "device/AdNetworks.h"
#include "device/DeviceBridge.h"
#include "device/FacebookAdSdk.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace bb {

namespace {
FacebookAdSdk* Sdk()
{
    AdNetworks* networks = DeviceBridge::GetAdNetworks();
    return networks ? &networks->Facebook() : nullptr;
}
} // namespace

// Both are defined where FacebookInterstitialAd is complete, as unique_ptr requires for deletion.
AdFacebook::AdFacebook() = default;
AdFacebook::~AdFacebook() = default;

void AdFacebook::RequestInterstitial()
{
    if (idInterstitail.empty()) {
        Log::Info("AdSdk Facebook RequestBanner interstitail id = null");
        return;
    }
    FacebookAdSdk* sdk = Sdk();
    if (sdk == nullptr) {
        Log::Warn("AdSdk Facebook RequestInterstitial: the phone has no such network");
        return;
    }
    interstitialAd = sdk->CreateInterstitialAd(idInterstitail);
    if (!interstitialAd)
        return;
    // Uses the parent that Init stored before OnInit made this request; a later ChangeParent does
    // not reach this ad.
    interstitialAd->Register(goParent.Get());
    interstitialAd->onDidLoad.AddListener([this] { OnDidLoad(); });
    interstitialAd->onDidFail.AddListener([this](const std::string& error) { OnDidFail(error); });
    interstitialAd->onDidClick.AddListener([this] { OnDidClick(); });
    interstitialAd->LoadAd();
}

void AdFacebook::OnDidLoad()
{
    Log::Info("AdSdk Facebook Interstitial ad loaded.");
    interstitialFailedTimes = 0;
    interstitialLoaded = true;
    SafeCallback(AdEvent::interstitial_loaded);
}

void AdFacebook::OnDidFail(const std::string& error)
{
    Log::Info("AdSdk Facebook Interstitial ad failed to load with error: {}", error);
    Log::Info("AdSdk Facebook interstitialFailedTimes: {}, maxRetryTimes: {}", interstitialFailedTimes, maxRetryTimes);
    interstitialLoaded = false;
    // The count is compared before it grows, so three failures in a row each start a reload and
    // the fourth does not; OnDidLoad starts the count afresh.
    if (interstitialFailedTimes < maxRetryTimes && interstitialAd)
        interstitialAd->LoadAd();
    ++interstitialFailedTimes;
    SafeCallback(AdEvent::interstitial_failed);
}

// Leaves interstitialLoaded untouched: the flag changes when the new load reports success or
// failure.
void AdFacebook::OnDidClick()
{
    Log::Info("AdSdk Facebook Interstitial ad clicked.");
    // The clicked ad is used up; the same interstitial fetches the next.
    if (interstitialAd)
        interstitialAd->LoadAd();
}

void AdFacebook::AddTestDevice(const std::string& deviceId)
{
    if (FacebookAdSdk* sdk = Sdk())
        sdk->AddTestDevice(deviceId);
}

void AdFacebook::ShowInterstitial()
{
    if (!interstitialLoaded || !interstitialAd)
        return;
    interstitialAd->Show();
    // Cleared at once because no close event is listened for; a second call returns early until
    // OnDidLoad runs again.
    interstitialLoaded = false;
}

} // namespace bb
