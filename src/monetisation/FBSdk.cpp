#include "monetisation/FBSdk.h"

#include "monetisation/AdSdk.h"

#include "common/MessageBus.h"
#include "engine/Log.h"

namespace bb {

void FBSdk::Init()
{
    if (mInitialized)
        return;
    // No share service on this platform: the SDK stays uninitialised and Share() declines.
    Log::Info("FBSdk Init: no share service on this platform");
}

void FBSdk::Share()
{
    // Sharing needs the network's SDK, which only a device share service brings: no "Enter"
    // event and no reward without it.
    Log::Info("FBSdk Share: sharing is not available on this platform");
}

void FBSdk::ShareOnSuccess(const std::string& msg)
{
    Log::Info("FBSdk ShareOnSuccess msg = {}", msg);
    shareSuccess = true;
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->UmengOnEvent("FaceBookShare", "Success");
    MessageBus::Broadcast(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE);
}

void FBSdk::ShareOnCancel(const std::string& msg)
{
    Log::Info("FBSdk ShareOnCancel msg = {}", msg);
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->UmengOnEvent("FaceBookShare", "Cancel");
}

void FBSdk::ShareOnError(const std::string& msg) { Log::Info("ShareOnError msg = {}", msg); }

} // namespace bb
