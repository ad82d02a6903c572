/*
 * Decides whether a promoted app can be shown and builds the promotion for it. IsLoaded is the
 * gate, and GetAdAsset then picks a picture and joins the store link with an encoded referrer.
 * GetAdAsset does not look at packageInstalled, so a caller must ask IsLoaded first to leave out
 * installed apps.
 */
#include "promotion/SelfAdUnitData.h"

#include "promotion/WeightedChoice.h"

#include "device/Activity.h"
#include "device/DeviceBridge.h"

#include <algorithm>

namespace bb {

bool SelfAdUnitData::IsLoaded() const
{
    return !packageInstalled &&
           std::any_of(assetsPortrait.begin(), assetsPortrait.end(), [](const auto& a) { return a && a->isLoaded(); });
}

std::optional<SelfAdUnit> SelfAdUnitData::GetAdAsset(const std::string& fromAd) const
{
    WeightedChoice<const SelfAdUnitAsset*> choice;
    for (const auto& asset : assetsPortrait)
        if (asset && asset->isLoaded())
            choice.Add(asset->priority, asset.get());
    const std::optional<const SelfAdUnitAsset*> picked = choice.PickRandom();
    if (!picked)
        return std::nullopt;
    const SelfAdUnitAsset& asset = **picked;
    SelfAdUnit unit;
    unit.assetName = asset.assetName;
    // The leading "&" means that url must already carry a query. Encoding turns the referrer's own
    // "&", "=" and "," into %26, %3D and %2C, so the store link sees one parameter.
    unit.url = url + "&referrer=" + EncodeReferrer(ReferrerText(OwnPackageName(), asset.assetName, fromAd));
    unit.texutre = asset.assetUrl;
    return unit;
}

std::string SelfAdUnitData::ReferrerText(const std::string& packageName, const std::string& assetName,
                                         const std::string& fromAd)
{
    return "utm_source=" + packageName + "&utm_campaign=" + assetName + "," + fromAd;
}

std::string SelfAdUnitData::EncodeReferrer(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and would
        // index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           std::string_view("-_.~!*'()").find(c) != std::string_view::npos;
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // High half first: a comma is 0x2C, so 2 and 12 give "%2C".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

std::string SelfAdUnitData::OwnPackageName()
{
    const Activity* activity = DeviceBridge::GetActivity();
    return activity ? activity->PackageId() : std::string();
}

} // namespace bb
