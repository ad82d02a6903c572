/*
 * Shares a web link through the device's share service and turns the result into a message, an
 * analytics event and possibly a gift. Share picks a valid address, initialises the service if
 * needed and hands over a lambda that routes the result to the error, success or cancel handler.
 * The success handler compares the day stored in the save data with today's local date, so a
 * further share on a recorded day pays nothing.
 */
#include "monetisation/FBSdk.h"

#include "monetisation/AdSdk.h"

#include "screens/UIControl.h"

#include "common/MessageBus.h"
#include "data/GameSaveData.h"
#include "device/DeviceBridge.h"
#include "device/ShareSdk.h"
#include "engine/core/Log.h"
#include "engine/platform/Clock.h"
#include "engine/platform/WebAddress.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace bb {

namespace {

constexpr size_t kMaxAddress = 2048;

// The phone's error text as the player is shown it: printable, and short enough for the tip.
std::string ShareErrorText(const std::string& error)
{
    // Control bytes, line breaks included, are dropped, while bytes from 0x80 up stay, so UTF-8
    // text survives. The cast matters where char is signed: those bytes would otherwise be
    // negative and fail the comparison.
    std::string text;
    for (const char c : error)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            text.push_back(c);
    // A text of 130 bytes becomes 117 plus three dots, 120 in all; one of exactly 120 is left
    // whole.
    if (text.size() > 120) {
        text.resize(117);
        text.append("...");
    }
    return text.empty() ? std::string("unknown error") : text;
}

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
    // A leading colon would mean a port without a host.
    return !authority.empty() && authority[0] != ':' && authority.find('@') == std::string::npos;
}

std::string FBSdk::ShareAddress()
{
    // Without an ad manager the built-in link is used, so sharing does not depend on the online
    // configuration.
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
    // Repeated calls are harmless: a service that is already initialised is left alone.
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
    // Covers a share requested before Init has run or taken effect; the link is handed over right
    // after the call, without waiting for a result.
    if (!share->IsInitialized()) {
        Log::Info("FBSdk Share: the share SDK was not initialised; initialising it now");
        share->Initialize();
    }
    const std::string address = ShareAddress();
    Log::Info("FBSdk Share {}", address);
    // The result comes in a later frame (the sheet has to go first), so "Enter" is always first.
    share->ShareLink({.contentUrl = address, .title = "", .description = "", .imageUrl = ""},
                     [address](const ShareSdk::Result& result) {
                         // The instance is looked up again when the result arrives, since it may
                         // be gone by then; the address is captured by value for the same reason.
                         FBSdk* sdk = FBSdk::Instance();
                         if (!sdk)
                             return;
                         // The error is tested first, so a result that carries both an error and
                         // the cancelled flag counts as an error.
                         if (!result.error.empty()) {
                             Log::Info("FBSdk Share error: {}", Log::Quote(result.error));
                             sdk->ShareOnError("ShareLink error!");
                             if (UIControl* control = UIControl::gUIControl.Get())
                                 control->ShowShareResult("Not shared", "The link could not be shared:\n" +
                                                                            ShareErrorText(result.error));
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

namespace {

// The first ten characters of the ISO 8601 text are the date, as in "2027-03-01", so the day
// changes at local midnight.
std::string Today() { return Clock::FromUnixLocal(Clock::UnixSeconds()).ToIso8601().substr(0, 10); }

} // namespace

bool FBSdk::IsTodaysShareGiftPaid()
{
    // With no save data or no stored day the gift counts as unpaid, and so does a stored entry
    // that loads without a value.
    GameSaveData* store = GameSaveData::Instance();
    if (store == nullptr || !store->Exist(kShareGiftDayKey))
        return false;
    const SaveLoad<std::string> day = store->Load<std::string>(kShareGiftDayKey);
    return day.value && *day.value == Today();
}

void FBSdk::ShareOnSuccess(const std::string& msg)
{
    Log::Info("FBSdk ShareOnSuccess msg = {}", msg);
    // The gift and whatever marks the share as rewarded are stored as one save.
    const GameSaveData::Transaction paid;
    // Set for every successful share, including one that pays no gift.
    shareSuccess = true;
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->UmengOnEvent("FaceBookShare", "Success");
    if (IsTodaysShareGiftPaid()) {
        Log::Info("FBSdk ShareOnSuccess: today's share gift was paid already; this share pays nothing");
        if (UIControl* control = UIControl::gUIControl.Get())
            control->ShowShareResult("Shared", "Thanks for sharing!\nToday's share gift is already yours:\n"
                                               "share again tomorrow for more coins.");
        return;
    }
    // The day is recorded before the broadcast, so a listener that asks during it already finds
    // today's gift paid.
    if (GameSaveData* store = GameSaveData::Instance())
        store->Save(kShareGiftDayKey, Today());
    // The gift travels as the rewarded video message, so whatever listens for a watched video also
    // handles the share.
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
