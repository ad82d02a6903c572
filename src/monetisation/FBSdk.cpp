#include "monetisation/FBSdk.h"

#include "monetisation/AdSdk.h"

#include "common/MessageBus.h"
#include "data/GameSaveData.h"
#include "device/DeviceBridge.h"
#include "device/ShareSdk.h"
#include "engine/core/Log.h"
#include "engine/platform/WebAddress.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace bb {

namespace {

constexpr size_t kMaxAddress = 2048;

} // namespace

bool FBSdk::IsShareableAddress(const std::string& url)
{
    if (!IsPrintableWebAddress(url, kMaxAddress))
        return false;
    const size_t site = StartsWithNoCase(url, "https://") ? 8 : 7;
    // A site must follow, without a user part: "https://play.example@other.example/" is a link
    // to other.example dressed up as another.
    const size_t end = std::min(url.find_first_of("/?#", site), url.size());
    const std::string authority = url.substr(site, end - site);
    return !authority.empty() && authority[0] != ':' && authority.find('@') == std::string::npos;
}

std::string FBSdk::ShareAddress()
{
    const AdSdk* sdk = AdSdk::Instance();
    const std::string address = sdk ? sdk->GetFbShareUrl() : AdSdk::kDefaultShareUrl;
    if (IsShareableAddress(address))
        return address;
    Log::Warn("FBSdk Share: the online share link {} is no http or https address; sharing the built-in link {}",
              Log::Quote(address), AdSdk::kDefaultShareUrl);
    return AdSdk::kDefaultShareUrl;
}

void FBSdk::Init()
{
    ShareSdk* share = DeviceBridge::GetShare();
    if (!share) {
        Log::Info("FBSdk Init: no share service on this platform");
        return;
    }
    if (!share->IsInitialized())
        share->Initialize();
}

bool FBSdk::IsInitialized() const
{
    const ShareSdk* share = DeviceBridge::GetShare();
    return share && share->IsInitialized();
}

void FBSdk::Share()
{
    ShareSdk* share = DeviceBridge::GetShare();
    if (!enableSdk || !share) {
        // No share service: no "Enter" event and no reward.
        Log::Info("FBSdk Share: sharing is not available on this platform");
        return;
    }
    if (!share->IsInitialized()) {
        Log::Info("FBSdk Share: the share SDK was not initialised; initialising it now");
        share->Initialize();
    }
    const std::string address = ShareAddress();
    Log::Info("FBSdk Share {}", address);
    // The result comes in a later frame (the sheet has to go first), so "Enter" is always first.
    share->ShareLink({.contentUrl = address, .title = "", .description = "", .imageUrl = ""},
                     [address](const ShareSdk::Result& result) {
                         FBSdk* sdk = FBSdk::Instance();
                         if (!sdk)
                             return;
                         if (!result.error.empty()) {
                             Log::Info("FBSdk Share error: {}", Log::Quote(result.error));
                             sdk->ShareOnError("ShareLink error!");
                         } else if (!result.cancelled) {
                             Log::Info("FBSdk Share success: {}", address);
                             sdk->ShareOnSuccess(address);
                         } else {
                             Log::Info("FBSdk Share cancelled: {}", address);
                             sdk->ShareOnCancel(address);
                         }
                     });
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->UmengOnEvent("FaceBookShare", "Enter");
}

void FBSdk::ShareOnSuccess(const std::string& msg)
{
    Log::Info("FBSdk ShareOnSuccess msg = {}", msg);
    // The gift and whatever marks the share as rewarded are stored as one save.
    const GameSaveData::Transaction paid;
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
