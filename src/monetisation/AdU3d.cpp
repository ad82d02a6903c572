/*
 * Adapts a video ad SDK to the common adapter interface, fetching the SDK from the device bridge
 * at each call instead of keeping a pointer. Both show methods ask again whether their placement
 * is ready and only log when it is not. A video's result comes back through a lambda that restores
 * the volume and then settles the stored completion.
 */
#include "monetisation/AdU3d.h"

#include "device/AdNetworks.h"
#include "device/DeviceBridge.h"
#include "device/U3dAdsSdk.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"

namespace bb {

AdU3d::AdU3d() = default;
AdU3d::~AdU3d() = default;

U3dAdsSdk* AdU3d::Sdk()
{
    AdNetworks* networks = DeviceBridge::GetAdNetworks();
    return networks ? &networks->U3dAds() : nullptr;
}

void AdU3d::OnInit()
{
    U3dAdsSdk* sdk = Sdk();
    if (sdk == nullptr || !sdk->IsSupported())
        Log::Warn("AdSdk {} the platform is not supported", ToString());
    else if (sdk->IsInitialized())
        Log::Info("AdSdk {} is already initialised", ToString());
    else
        sdk->Initialize(appKey, false, {idInterstitail, idVideo});
    // The base initialisation runs on every branch, even when the SDK is missing or unsupported.
    AdBase::OnInit();
}

bool AdU3d::IsInterstitalLoaded()
{
    U3dAdsSdk* sdk = Sdk();
    return sdk != nullptr && sdk->IsReady(idInterstitail);
}

bool AdU3d::IsVideoLoaded()
{
    U3dAdsSdk* sdk = Sdk();
    return sdk != nullptr && sdk->IsReady(idVideo);
}

void AdU3d::ShowInterstitial()
{
    const bool ready = IsInterstitalLoaded();
    Log::Info("AdSdk {} ShowInterstitial: {}", ToString(), BoolText(ready));
    if (ready)
        Sdk()->Show(idInterstitail);
}

void AdU3d::ShowVideo(std::function<void()> callback)
{
    const bool ready = IsVideoLoaded();
    Log::Info("AdSdk {} ShowVideo: {}", ToString(), BoolText(ready));
    if (!ready)
        return;
    // Read before muting, so the lambda holds the audible level: at 0.8 it captures 0.8, sets 0
    // and later restores 0.8.
    const float volume = AudioListener::GetVolume();
    if (mute)
        AudioListener::SetVolume(0);
    videoFinishCallback = std::move(callback);
    const std::weak_ptr<int> alive = mAlive;
    Sdk()->Show(idVideo, [this, alive, volume](U3dAdsSdk::ShowResult result) {
        // Comes before the liveness check because the volume is global and must return even when
        // the adapter has gone.
        AudioListener::SetVolume(volume);
        if (alive.expired())
            return;
        // Emptied before it runs, so a completion that starts another video can store a new
        // callback without losing it here.
        std::function<void()> finish = std::move(videoFinishCallback);
        videoFinishCallback = nullptr;
        switch (result) {
        case U3dAdsSdk::ShowResult::Finished:
            Log::Info("AdSdk {} ShowVideo finished: the player watched to the end and is rewarded", ToString());
            if (finish)
                finish();
            break;
        case U3dAdsSdk::ShowResult::Skipped:
            Log::Warn("AdSdk {} ShowVideo skipped: no reward", ToString());
            break;
        case U3dAdsSdk::ShowResult::Failed:
            Log::Error("AdSdk {} ShowVideo failed to show: no reward", ToString());
            break;
        }
    });
}

} // namespace bb
