#pragma once

#include "promotion/SelfAdUnit.h"
#include "promotion/SelfAdUnitAsset.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bb {

// One promoted app of the catalogue: its store link, weight, package name, the title and
// description shown in the more-games list, the reward value carried to the reward board, and
// its portrait pictures (the landscape list stays empty: the catalogue's is not read).
//
// An app is loaded, and so can be promoted, when it is not installed on this phone and at least
// one of its pictures has loaded. `packageInstalled` is taken from the install check when the
// app is read and whenever the reward board re-checks the installed packages: an app the player
// already has is never promoted to them.
class SelfAdUnitData {
public:
    std::vector<std::shared_ptr<SelfAdUnitAsset>> assetsPortrait;
    std::vector<std::shared_ptr<SelfAdUnitAsset>> assetsLandscape;
    std::string url;
    int priority = 0;
    std::string id;
    std::string title;
    std::string desc;
    int reward = 0;
    bool packageInstalled = false;

    bool IsLoaded() const;

    // A promotion of this app: a weighted choice among its loaded pictures, and the store link
    // with the referrer that names this game, the picture and `fromAd` (the slot, or the icon
    // that led here). None when no picture has loaded.
    std::optional<SelfAdUnit> GetAdAsset(const std::string& fromAd) const;

    // "utm_source=" + package + "&utm_campaign=" + picture + "," + fromAd.
    static std::string ReferrerText(const std::string& packageName, const std::string& assetName,
                                    const std::string& fromAd);
    // Every byte of the UTF-8 text as "%XX" (upper-case hex) except ASCII letters, digits and
    // - _ . ~ ! * ' ( ), which stay as they are.
    static std::string EncodeReferrer(std::string_view text);
    // The running game's own package name (the phone's), "" without a phone.
    static std::string OwnPackageName();
};

} // namespace bb
