/*
 * Connects the common adapter interface to the AdMob SDK for one banner and one interstitial. A
 * request creates the ad object, attaches listeners and starts a load; the listeners then update
 * the loaded flags and failure counters inherited from AdBase and pass an event on through
 * SafeCallback. Failed loads are repeated on the same object, and a closed interstitial starts its
 * next load itself, so the request methods are needed only once.
 */
#include "monetisation/AdAdmob.h"

#include "device/AdNetworks.h"
#include "device/AdmobSdk.h"
#include "device/DeviceBridge.h"
#include "engine/core/Log.h"

namespace bb {

namespace {
AdmobSdk* Sdk()
{
    AdNetworks* networks = DeviceBridge::GetAdNetworks();
    return networks ? &networks->Admob() : nullptr;
}
} // namespace

// Constructor and destructor are defined here because the header only forward-declares the two ad
// classes, and unique_ptr needs the complete type to delete them.
AdAdmob::AdAdmob() = default;

// The banner view and the interstitial go with the adapter, and their notifications with them.
AdAdmob::~AdAdmob() = default;

void AdAdmob::RequestBanner()
{
    AdmobSdk* sdk = Sdk();
    if (sdk == nullptr) {
        Log::Warn("AdSdk Admob RequestBanner: the phone has no such network");
        return;
    }
    bannerView = sdk->CreateBannerView(idBanner, AdmobSdk::AdSize::Banner, AdmobSdk::AdPosition::Bottom);
    if (!bannerView)
        return;
    // Listeners are attached before LoadAd so that no result of the load can be missed. They
    // capture this, which holds as long as the adapter owns the view.
    bannerView->onAdLoaded.AddListener([this] { OnBannerLoaded(); });
    bannerView->onAdFailedToLoad.AddListener([this](const std::string& message) { OnBannerFailed(message); });
    bannerView->LoadAd();
}

void AdAdmob::OnBannerLoaded()
{
    // A success clears the count, so the retry limit applies to consecutive failures only.
    bannerFailedTimes = 0;
    bannerLoaded = true;
    SafeCallback(AdEvent::banner_loaded);
}

void AdAdmob::OnBannerFailed(const std::string& message)
{
    Log::Info("AdSdk RequestBanner OnAdFailedToLoad error: {}, bannerFailedTimes: {}, maxRetryTimes: {}", message,
              bannerFailedTimes, maxRetryTimes);
    bannerLoaded = false;
    // The count is tested before it is raised: failures arriving with 0, 1 and 2 each start
    // another load, while the fourth in a row finds 3 and starts none. One request therefore leads
    // to at most four attempts without a success.
    if (bannerFailedTimes < maxRetryTimes && bannerView)
        bannerView->LoadAd();
    ++bannerFailedTimes;
    SafeCallback(AdEvent::banner_failed);
}

void AdAdmob::RequestInterstitial()
{
    AdmobSdk* sdk = Sdk();
    if (sdk == nullptr) {
        Log::Warn("AdSdk Admob RequestInterstitial: the phone has no such network");
        return;
    }
    interstitial = sdk->CreateInterstitial(idInterstitail);
    if (!interstitial)
        return;
    interstitial->onAdLoaded.AddListener([this] { OnInterstitialLoaded(); });
    interstitial->onAdFailedToLoad.AddListener([this](const std::string& message) { OnInterstitialFailed(message); });
    interstitial->onAdOpening.AddListener([this] { SafeCallback(AdEvent::interstitial_opened); });
    interstitial->onAdClosed.AddListener([this] { OnInterstitialClosed(); });
    interstitial->LoadAd();
}

void AdAdmob::OnInterstitialLoaded()
{
    Log::Info("AdSdk Admob interstitial OnAdLoaded");
    interstitialFailedTimes = 0;
    interstitialLoaded = true;
    SafeCallback(AdEvent::interstitial_loaded);
}

void AdAdmob::OnInterstitialFailed(const std::string& message)
{
    Log::Info("AdSdk Admob interstitial OnAdFailedToLoad error: {}, interstitialFailedTimes: {}, maxRetryTimes: {}",
              message, interstitialFailedTimes, maxRetryTimes);
    interstitialLoaded = false;
    if (interstitialFailedTimes < maxRetryTimes && interstitial)
        interstitial->LoadAd();
    ++interstitialFailedTimes;
    SafeCallback(AdEvent::interstitial_failed);
}

void AdAdmob::OnInterstitialClosed()
{
    Log::Info("AdSdk Admob interstitial OnAdClosed");
    // Cleared before the reload, so the flag stays false until OnInterstitialLoaded reports the
    // next ad.
    interstitialLoaded = false;
    // The same interstitial fetches the next ad: one loaded ad shows once.
    if (interstitial)
        interstitial->LoadAd();
    SafeCallback(AdEvent::interstitial_closed);
}

// Every ad of this network is a test ad on the emulated phone; the phone's own SDK takes its test
// devices from its request, which carries no targeting here.
void AdAdmob::AddTestDevice(const std::string& /*deviceId*/) {}

void AdAdmob::ShowBanner()
{
    // A banner that is not loaded is left alone, whereas HideBanner needs only an existing view
    // and also works after a failed load.
    if (bannerLoaded && bannerView)
        bannerView->Show();
}

void AdAdmob::HideBanner()
{
    if (bannerView)
        bannerView->Hide();
}

void AdAdmob::ShowInterstitial()
{
    if (IsInterstitalLoaded())
        interstitial->Show();
}

// Asks the SDK object itself instead of the interstitialLoaded flag, and covers the case where no
// interstitial was created.
bool AdAdmob::IsInterstitalLoaded() { return interstitial && interstitial->IsLoaded(); }

} // namespace bb
