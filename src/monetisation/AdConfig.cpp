/*
 * Turns the ad manager's online parameters into ad settings. Text is fetched by name through Read
 * and split into key/value pairs by ParserParams. ParseProvider and ParseAdOpts store their
 * results in fields, while the getters hand the parsed list straight back. A successful
 * ParseProvider sets isInit, and until then ParseAdOpts applies its switches without logging them.
 */
#include "monetisation/AdConfig.h"

#include "monetisation/AdSdk.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

namespace bb {

namespace {
constexpr size_t kLoggedChars = 300;
} // namespace

std::string AdConfig::LogPreview(std::string_view value)
{
    return Log::Quote(value, kLoggedChars);
}

std::string AdConfig::Read(const std::string& name)
{
    // With no AdSdk instance the result is an empty string, which ParseProvider takes as "not
    // arrived yet".
    const AdSdk* sdk = AdSdk::Instance();
    return sdk ? sdk->GetOnlineParam(name) : std::string();
}

Utils::ParamList AdConfig::ParserParams(std::string_view paramStr) { return Utils::ParseUmengParam(paramStr); }

void AdConfig::LogOnce(std::string& last, bool& logged, const char* what, const std::string& value)
{
    // The whole value is compared, not its preview, so a change past the first 300 characters is
    // logged again. The separate flag gets the first value logged even if it equals what `last`
    // starts with.
    if (logged && last == value)
        return;
    logged = true;
    last = value;
    Log::Info("{} = {}", what, LogPreview(value));
}

void AdConfig::ParseProvider()
{
    ++parseCount;
    const std::string providerStr = Read("ad_provider");
    // Leaving before isInit is set keeps the configuration uninitialised, so a later call can try
    // again; mWaitLogged limits the message to the first miss.
    if (providerStr.empty()) {
        if (!mWaitLogged)
            Log::Info("ParseProvider: the online parameter \"ad_provider\" has not arrived; asking again once a "
                      "second, no ads until it comes");
        mWaitLogged = true;
        return;
    }
    Log::Info("ParseProvider providerStr = {}", LogPreview(providerStr));
    // Only a value of exactly "1" enables a provider, and the parsed order is kept. isInit becomes
    // true even if none is enabled.
    for (const auto& [key, value] : ParserParams(providerStr))
        if (value == "1")
            providers.push_back(key);
    isInit = true;
}

void AdConfig::ParseAdOpts()
{
    const std::string adOptStr = Read("ad_opts");
    if (isInit)
        LogOnce(mLoggedAdOpts, mAdOptsLogged, "ParseAdOpts adOptStr", adOptStr);
    // A key that is absent leaves its field as it was; a key that is present with anything but "1"
    // switches its format off.
    for (const auto& [key, value] : ParserParams(adOptStr)) {
        if (key == "banner_on")
            showBanner = value == "1";
        else if (key == "full_on")
            showInterstitial = value == "1";
        else if (key == "rewardedvideo_on")
            showRewardedVideo = value == "1";
    }
    const std::string adOptExtraStr = Read("full_opts_extra");
    if (isInit)
        LogOnce(mLoggedAdOptsExtra, mAdOptsExtraLogged, "ParseAdOpts adOptExtraStr", adOptExtraStr);
    for (const auto& [key, value] : ParserParams(adOptExtraStr)) {
        if (key == "times")
            showInterval = Utils::ParserInt(value, 3);
        else if (key == "video_cap")
            showVideoTimes = Utils::ParserInt(value, 100);
        else if (key == "video_menu")
            menuVideoInterval = Utils::ParserInt(value, 10);
        else if (key == "delay")
            delay = Utils::ParserInt(value, 0);
    }
}

// These getters keep no copy: each call reads and parses again, so a changed parameter shows up at
// the next call.
Utils::ParamList AdConfig::GetBannerOpts() const { return ParserParams(Read("banner_opts")); }
Utils::ParamList AdConfig::GetInterstitialOpts() const { return ParserParams(Read("full_opts")); }
Utils::ParamList AdConfig::GetVideoOpts() const { return ParserParams(Read("video_opts")); }
Utils::ParamList AdConfig::GetOwnOpts() const { return ParserParams(Read("own_opts")); }
Utils::ParamList AdConfig::GetFBShareOpts() const { return ParserParams(Read("fb_share")); }
Utils::ParamList AdConfig::GetNotification() const { return ParserParams(Read("notification")); }
Utils::ParamList AdConfig::GetAppOpts() const { return ParserParams(Read("app_opts")); }

Utils::ParamList AdConfig::GetIpFilterOpts() const
{
    const std::string adConfStr = Read("ip_filter");
    // Read three times in a row by the server gate: the value is logged when it is new.
    if (!mIpFilterLogged || mLoggedIpFilter != adConfStr) {
        // These members only remember what was logged; the returned list is parsed from the fresh
        // value either way.
        mIpFilterLogged = true;
        mLoggedIpFilter = adConfStr;
        Log::Info("GetIpFilterOpts adConfStr: {}", LogPreview(adConfStr));
    }
    return ParserParams(adConfStr);
}

Utils::ParamList AdConfig::GetAdConfiguration(const std::string& provider) const
{
    // The provider string is itself the parameter name, with no suffix added.
    return ParserParams(Read(provider));
}

} // namespace bb
