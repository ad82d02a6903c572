/*
 * Drives a network whose SDK reports through events, which OnInit subscribes to. The initialise
 * event requests both placements, and the finish event settles the completion that ShowVideo left
 * in videoFinishCallback. At most one completion is pending, and it is dropped when a view ends
 * uncompleted or the video does not start. The SDK pointer is fetched from the bridge on each use,
 * and a null one means no request and nothing loaded.
 */
#include "monetisation/AdVungle.h"

#include "device/AdNetworks.h"
#include "device/DeviceBridge.h"
#include "device/VungleSdk.h"
#include "engine/core/Log.h"

namespace bb {

AdVungle::AdVungle() = default;
AdVungle::~AdVungle() = default;

VungleSdk* AdVungle::Sdk()
{
    AdNetworks* networks = DeviceBridge::GetAdNetworks();
    return networks ? &networks->Vungle() : nullptr;
}

void AdVungle::OnInit()
{
    if (VungleSdk* sdk = Sdk()) {
        sdk->SetLogEnabled(true);
        sdk->Init(appKey, {idInterstitail, idVideo});
        // The listeners are not removed when the adapter goes. Each holds this weak pointer, which
        // expires with mAlive, and has to test it before touching `this`.
        const std::weak_ptr<int> alive = mAlive;
        sdk->onAdFinished.AddListener([this, alive](const std::string& placement, bool completed) {
            if (!alive.expired())
                OnAdFinished(placement, completed);
        });
        sdk->onAdPlayableChanged.AddListener([alive](const std::string& placement, bool playable) {
            if (!alive.expired())
                Log::Info("AdSdk vungle ad state changed! placementID {}. Now: {}", placement, BoolText(playable));
        });
        sdk->onInitialize.AddListener([this, alive] {
            if (alive.expired())
                return;
            Log::Info("AdSdk vungle onInitializeEvent");
            RequestInterstitial();
            RequestVideo();
        });
    } else {
        Log::Warn("AdSdk {} the phone has no such network", ToString());
    }
    AdBase::OnInit();
}

// The placement is only logged, not compared, so the pending callback alone tells whether a
// completion is owed. With none stored, a completed interstitial just writes the log line.
void AdVungle::OnAdFinished(const std::string& placement, bool completed)
{
    if (!completed) {
        // A video that was skipped must never pay later: a completed view of another placement
        // (an interstitial closed) would otherwise run this completion.
        if (videoFinishCallback)
            Log::Warn("AdSdk vungle videoFinish = false, placementID: {}: no reward", placement);
        videoFinishCallback = nullptr;
        return;
    }
    Log::Info("AdSdk vungle videoFinish = true, placementID: {}", placement);
    // Taken out of the member before it runs, so one view pays once and a completion that shows
    // the next video does not have its new callback cleared.
    std::function<void()> finish = std::move(videoFinishCallback);
    videoFinishCallback = nullptr;
    if (finish)
        finish();
}

void AdVungle::RequestInterstitial()
{
    if (VungleSdk* sdk = Sdk())
        sdk->LoadAd(idInterstitail);
}

void AdVungle::RequestVideo()
{
    if (VungleSdk* sdk = Sdk())
        sdk->LoadAd(idVideo);
}

bool AdVungle::IsInterstitalLoaded()
{
    const VungleSdk* sdk = Sdk();
    return sdk != nullptr && sdk->IsAdvertAvailable(idInterstitail);
}

bool AdVungle::IsVideoLoaded()
{
    const VungleSdk* sdk = Sdk();
    return sdk != nullptr && sdk->IsAdvertAvailable(idVideo);
}

void AdVungle::ShowInterstitial()
{
    const bool available = IsInterstitalLoaded();
    Log::Info("AdSdk {} ShowInterstitial: {}", ToString(), BoolText(available));
    // Availability is true only when Sdk() was not null, so the pointer is used here without
    // another test.
    if (available)
        Sdk()->PlayAd(idInterstitail);
}

void AdVungle::ShowVideo(std::function<void()> callback)
{
    const bool available = IsVideoLoaded();
    Log::Info("AdSdk {} ShowVideo: {}", ToString(), BoolText(available));
    if (!available)
        return;
    // Stored before PlayAd, so that it is in place for whichever finish the SDK reports.
    videoFinishCallback = std::move(callback);
    Sdk()->PlayAd(idVideo);
    // A placement that is still available did not start (another ad was in front): no finish
    // will come for it, so its completion must not wait for someone else's.
    if (IsVideoLoaded()) {
        Log::Warn("AdSdk {} ShowVideo: the video did not start", ToString());
        videoFinishCallback = nullptr;
    }
}

void AdVungle::SetMute()
{
    if (VungleSdk* sdk = Sdk())
        sdk->SetSoundEnabled(false);
}

} // namespace bb
