#pragma once

#include "promotion/SelfAdIconData.h"
#include "promotion/SelfAdJson.h"
#include "promotion/SelfAdUnit.h"
#include "promotion/SelfAdUnitData.h"

#include "common/Singleton.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bb {

// The promotion catalogue: the single instance, made on first use and kept for the run.
//
// Init downloads the catalogue (the promotion server's "normal.conf") once, then FetchConfig
// turns it into the icon list and the app list, one entry per physics step, starting the
// download of every icon and picture as it goes (through AssetDownloader: one at a time, in
// catalogue order, each file kept in the cache for later runs). When every entry has been read
// the catalogue switches promotion on if its "show" is "true", and tells the reward board to
// fill itself. Icons and pictures become loaded one by one as they arrive; every choice looks
// at loaded items only, so the offer grows while the game runs.
//
// The catalogue is outside input. Its size, nesting and list lengths are capped (SelfAdJson,
// kMaxPictures); an entry whose weight is no number stops the reading at that entry (promotion
// stays off); an entry with a file name that is not one plain name, an app whose package name
// is no package name or whose store link is not a market, http or https address, and a second
// app with the same package name are left out with a log line; titles and descriptions become
// plain text of bounded length. A downloaded file only counts once it has decoded as a PNG or
// JPEG of sane size (CheckPicture); one that does not is removed from the cache. All files
// live in the data directory under the MD5 of their address, whatever the catalogue says.
//
// Main thread only. Log lines start with "SelfAd ".
class SelfAd : public Component, public Singleton<SelfAd> {
    BB_COMPONENT(SelfAd)
public:
    static constexpr const char* kConfPath = "/remote_config/conf/normal.conf";
    static constexpr const char* kIconPath = "/remote_config/icon/";
    static constexpr const char* kPicPath = "/remote_config/pic/";
    static constexpr float kCatalogueDelay = 0;
    static constexpr int kCatalogueRetry = 3;
    // Caps on what a catalogue may make the game show or download.
    static constexpr size_t kMaxTitleChars = 40;
    static constexpr size_t kMaxDescChars = 140;
    static constexpr size_t kMaxPictures = 128;
    static constexpr int kMaxWeight = 1000000;

    // The promotion server's base address ("http://host:port"), a setting of the launcher
    // (--promo-base); the catalogue and file addresses below it are used when the online
    // configuration names none.
    static void SetServerBase(std::string base);
    static const std::string& GetServerBase();
    static std::string conf_url();
    static std::string icon_url();
    static std::string pic_url();

    std::vector<std::shared_ptr<SelfAdIconData>> selfAdIconList;
    std::vector<std::shared_ptr<SelfAdUnitData>> selfAdUnitList;

    // Promotion is on: a catalogue whose "show" is "true" has been read completely.
    bool inited() const { return mInited; }
    const std::string& mConfUrl() const { return mConf; }
    const std::string& mIconUrl() const { return mIcon; }
    const std::string& mPicUrl() const { return mPic; }

    // Starts loading the catalogue; empty addresses take the server's defaults. Only the first
    // call does anything. An address that is not http or https is refused (logged).
    void Init(const std::string& confUrl, const std::string& iconUrl, const std::string& picUrl);
    bool IsInitStarted() const { return mInitStarted; }
    // The whole catalogue has been read (whatever its "show" said); false while it loads, after a
    // failed download and when the reading stopped at a bad entry.
    bool IsFetchDone() const { return mFetchDone; }

    bool IsShowAd() const;
    std::shared_ptr<SelfAdIconData> GetRandomIcon(const std::string& appId, bool needAdUnit) const;
    static std::shared_ptr<SelfAdUnitData> GetAdUnitByBundleId(const std::string& bundleId,
                                                               const std::vector<std::shared_ptr<SelfAdUnitData>>& list);
    static std::shared_ptr<SelfAdUnitData> GetRandomAdUnit(const std::vector<std::shared_ptr<SelfAdUnitData>>& list);
    // A promotion of a random loaded app, tagged with the slot ("interstitial", "quit").
    std::optional<SelfAdUnit> GetAvaiableAd(const std::string& adType, bool portrait) const;
    // A promotion of the app behind an icon (a random app for an icon of no app), tagged with
    // the icon's file name.
    std::optional<SelfAdUnit> GetAvaiableAd(const SelfAdIconData& iconData, bool portrait) const;
    // The catalogue's title of the app with this package id; empty when the catalogue (of the
    // running game) has none. The emulated phone's store names apps by it.
    static std::string TitleOfApp(const std::string& packageId);
    // Every app of the catalogue, loaded or not, in catalogue order (a new list).
    std::vector<std::shared_ptr<SelfAdUnitData>> GetAvailableInstallAds() const;
    // Takes the apps' installed flags from the install check again (after the phone's installed
    // packages were re-read).
    void RefreshInstalled();

    // Reads a catalogue text: the routine Init starts when the text has arrived.
    Routine FetchConfig(std::string content);

    // Decodes the picture file at `path` (a file of the data directory) in a later frame, one
    // file at a time, and calls `done` with whether it is a picture the game can show. A file
    // that is not is removed first.
    void CheckPicture(const std::string& path, std::function<void(bool)> done);
    size_t PendingPictureChecks() const { return mChecks.size() + (mChecking ? 1 : 0); }

    // One icon or picture entry: "name,weight,package" (weight and package optional).
    struct Entry {
        std::string name;
        int weight = 1;
        std::string id;
    };
    enum class EntryRead { Ok, Skip, Stop };
    // Ok, or Skip (a bad name or package name: the entry is left out) or Stop (a weight that is
    // not a decimal integer), with the reason in `why`. A negative weight counts as 0 and one
    // above kMaxWeight as kMaxWeight (Ok, with the reason). `withPackage`: icon entries have
    // the third part.
    static EntryRead ParseEntry(std::string_view text, bool withPackage, Entry& out, std::string& why);

private:
    Routine DoCheckPictures();
    // FetchConfig's reading of one app; false when the catalogue stops at it.
    bool AddApp(const JsonSelfAdJsonApp& app, size_t index, size_t& pictures);

    std::string mConf;
    std::string mIcon;
    std::string mPic;
    bool mInited = false;
    bool mInitStarted = false;
    bool mFetchStarted = false;
    bool mFetchDone = false;

    struct Check {
        std::string path;
        std::function<void(bool)> done;
    };
    std::deque<Check> mChecks;
    bool mChecking = false;
};

} // namespace bb
