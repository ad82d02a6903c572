/*
 * Reads the promotion catalogue into shared icon and app records and makes weighted random choices
 * among the loaded ones. Init settles the addresses and requests the catalogue; when the text
 * arrives, the FetchConfig routine passes entry strings through ParseEntry and apps through
 * AddApp, and accepted icons and pictures start their own downloads. Because reading can stop
 * early, mFetchDone and mInited are set only after the last entry, and the reward board is told
 * after that. The lists can be seen half filled meanwhile, so the choosing methods test IsLoaded
 * at each call. Picture checks have their own queue, worked off by a single routine.
 */
#include "promotion/SelfAd.h"

#include "monetisation/AdRewardBoard.h"
#include "promotion/AssetDownloader.h"
#include "promotion/CatalogueText.h"
#include "promotion/WeightedChoice.h"

#include "common/Utils.h"
#include "engine/core/Log.h"
#include "engine/platform/WebAddress.h"
#include "engine/render/TextureLoad.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace bb {

namespace {

// A function-local static is built at the first call, so the base can be set or read from start-up
// code whatever the order in which other globals are constructed.
std::string& ServerBase()
{
    static std::string base;
    return base;
}

// Returns a view into the caller's text, which must outlive it. The casts matter: std::isspace is
// undefined for the negative values a plain char can hold for bytes above 127.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// A base address for file names: the names are appended to it, so it ends with "/".
std::string AsFolder(std::string url)
{
    // An empty address stays empty instead of turning into "/".
    if (!url.empty() && url.back() != '/')
        url.push_back('/');
    return url;
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// Warnings about one catalogue, at most this many lines (a hostile catalogue could make many).
constexpr size_t kMaxWarningLines = 20;

} // namespace

void SelfAd::SetServerBase(std::string base)
{
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    ServerBase() = std::move(base);
}

const std::string& SelfAd::GetServerBase() { return ServerBase(); }
std::string SelfAd::conf_url() { return ServerBase() + kConfPath; }
std::string SelfAd::icon_url() { return ServerBase() + kIconPath; }
std::string SelfAd::pic_url() { return ServerBase() + kPicPath; }

void SelfAd::Init(const std::string& confUrl, const std::string& iconUrl, const std::string& picUrl)
{
    // The flag is set before the addresses are checked, so a call that is refused below also uses
    // up the run's one attempt.
    if (mInitStarted) {
        Log::Info("SelfAd Init again: the catalogue is loaded once a run");
        return;
    }
    mInitStarted = true;
    mConf = confUrl.empty() ? conf_url() : confUrl;
    // The icon and picture addresses are folders that file names are appended to; the catalogue
    // address above names a file and must not gain a slash.
    mIcon = AsFolder(iconUrl.empty() ? icon_url() : iconUrl);
    mPic = AsFolder(picUrl.empty() ? pic_url() : picUrl);
    Log::Info("SelfAd Init, this.mConfUrl: {}", CatalogueText::Preview(mConf, 200));
    Log::Info("SelfAd Init, this.mIconUrl: {}", CatalogueText::Preview(mIcon, 200));
    Log::Info("SelfAd Init, this.mPicUrl: {}", CatalogueText::Preview(mPic, 200));
    // All three addresses are checked before anything is requested, so one bad address keeps the
    // whole promotion off.
    for (const std::string* url : {&mConf, &mIcon, &mPic}) {
        if (!HasWebScheme(*url)) {
            Log::Warn("SelfAd Init: '{}' is not an http or https address; no promotion in this run",
                      CatalogueText::Preview(*url, 200));
            return;
        }
    }
    AssetDownloader* downloader = AssetDownloader::Instance();
    if (downloader == nullptr)
        return;
    // The download can finish after this component is gone. The callback therefore holds a Ref and
    // asks it again on arrival instead of capturing a bare `this`.
    const Ref<SelfAd> self(this);
    downloader->DownloadContent(mConf, kCatalogueDelay, kCatalogueRetry, Callback<std::string>([self](const std::string& content) {
                                    SelfAd* catalogue = self.Get();
                                    if (catalogue == nullptr)
                                        return;
                                    Log::Info("AdSdk selfad DownloadContent content: ({} bytes) {}", content.size(),
                                              CatalogueText::Preview(content, 300));
                                    catalogue->StartRoutine(catalogue->FetchConfig(content));
                                }),
                                SelfAdJson::kMaxBytes);
}

// Splits the text at commas, then checks the weight before the name, so a bad weight gives Stop
// even when the name is bad too. "a.png, 5 ,com.x.y" gives name "a.png", weight 5 and id
// "com.x.y"; "a.png" alone keeps weight 1 and an empty id. Parts after the third are ignored.
SelfAd::EntryRead SelfAd::ParseEntry(std::string_view text, bool withPackage, Entry& out, std::string& why)
{
    out = Entry{};
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Empty parts are kept, and even an empty text yields one part, so parts[0] below always
    // exists. The parts are views into `text`.
    while (true) {
        const size_t comma = text.find(',', start);
        parts.push_back(Trimmed(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() >= 2) {
        const std::string_view weight = parts[1];
        long long value = 0;
        const char* first = weight.data();
        const char* last = weight.data() + weight.size();
        // std::from_chars accepts a leading '-' but not a '+', so the plus sign is stepped over by
        // hand.
        if (!weight.empty() && *first == '+')
            ++first;
        const auto [end, error] = std::from_chars(first, last, value);
        // `end != last` refuses trailing characters, as in "5x" or "1.5", and `first == last`
        // refuses a lone "+". A number too large for long long is still a decimal integer, so it
        // passes here and is limited below.
        if (weight.empty() || first == last || end != last || (error != std::errc() && error != std::errc::result_out_of_range)) {
            why = fmt::format("the weight '{}' is not a decimal integer", CatalogueText::Preview(weight, 40));
            return EntryRead::Stop;
        }
        if (error == std::errc::result_out_of_range)
            value = weight.front() == '-' ? -1 : kMaxWeight + 1LL;
        // Limiting a weight fills `why` but does not change the result: the caller gets Ok with a
        // reason and logs it as a warning.
        if (value < 0) {
            why = fmt::format("the weight {} is below 0; taken as 0", CatalogueText::Preview(weight, 40));
            value = 0;
        } else if (value > kMaxWeight) {
            why = fmt::format("the weight {} is above {}; taken as {}", CatalogueText::Preview(weight, 40), kMaxWeight,
                              kMaxWeight);
            value = kMaxWeight;
        }
        out.weight = static_cast<int>(value);
    }
    if (!CatalogueText::IsFileName(parts[0])) {
        why = fmt::format("'{}' is not a plain file name (letters, digits, '.', '_', '-', at most {})",
                          CatalogueText::Preview(parts[0], 60), CatalogueText::kMaxFileName);
        return EntryRead::Skip;
    }
    out.name = std::string(parts[0]);
    // An empty third part is accepted and leaves the id empty, which marks an icon that stands for
    // no particular app.
    if (withPackage && parts.size() >= 3 && !parts[2].empty()) {
        if (!CatalogueText::IsPackageName(parts[2])) {
            why = fmt::format("'{}' is not a package name", CatalogueText::Preview(parts[2], 60));
            return EntryRead::Skip;
        }
        out.id = std::string(parts[2]);
    }
    return EntryRead::Ok;
}

// The text is taken by value so that the coroutine frame owns it; a reference to the download
// callback's string could dangle once the routine has been suspended.
Routine SelfAd::FetchConfig(std::string content)
{
    if (mFetchStarted) {
        Log::Warn("SelfAd FetchConfig: a catalogue has been read already in this run");
        co_return;
    }
    mFetchStarted = true;
    std::string error;
    std::vector<std::string> warnings;
    const std::optional<JsonSelfAd> read = SelfAdJson::Read(content, error, warnings);
    for (size_t i = 0; i < warnings.size() && i < kMaxWarningLines; ++i)
        Log::Warn("SelfAd catalogue: {}", warnings[i]);
    if (warnings.size() > kMaxWarningLines)
        Log::Warn("SelfAd catalogue: {} more warnings not shown", warnings.size() - kMaxWarningLines);
    if (!read) {
        Log::Warn("SelfAd FetchConfig: {}; promotion stays off", error);
        co_return;
    }

    selfAdIconList.clear();
    for (size_t i = 0; i < read->icon.size(); ++i) {
        Entry entry;
        std::string why;
        const EntryRead result = ParseEntry(read->icon[i], /*withPackage=*/true, entry, why);
        // Icons accepted so far stay in the list with their downloads under way, but mInited and
        // mFetchDone remain false, so IsShowAd keeps answering false and the reward board is not
        // told.
        if (result == EntryRead::Stop) {
            Log::Warn("SelfAd FetchConfig stops at icon {} '{}': {}; promotion stays off", i + 1,
                      CatalogueText::Preview(read->icon[i]), why);
            co_return;
        }
        if (result == EntryRead::Skip) {
            Log::Warn("SelfAd icon {} left out: {}", i + 1, why);
            continue;
        }
        if (!why.empty())
            Log::Warn("SelfAd icon {}: {}", i + 1, why);
        auto icon = std::make_shared<SelfAdIconData>();
        icon->icon = entry.name;
        icon->iconUrl = mIcon + entry.name;
        icon->priority = entry.weight;
        icon->id = entry.id;
        icon->FetchPicture();
        selfAdIconList.push_back(std::move(icon));
        // Spreads the work over physics steps. Entries left out above skip this wait, and other
        // code can see the partly filled list between steps.
        co_await WaitFixedStep{};
    }

    // Counts accepted pictures across all apps, since kMaxPictures limits the catalogue and not
    // the single app.
    size_t pictures = 0;
    for (size_t i = 0; i < read->app.size(); ++i) {
        if (!AddApp(read->app[i], i, pictures))
            co_return;
        co_await WaitFixedStep{};
    }

    // Reading completely and being switched on are separate: a "show" of "True" or "1" leaves
    // mInited false while mFetchDone is true. Both are set before InitAds, so whatever the board
    // asks then sees the final state.
    mFetchDone = true;
    mInited = read->show == "true";
    Log::Info("SelfAd catalogue read: {} icon(s), {} app(s), {} picture(s); show = {}", selfAdIconList.size(),
              selfAdUnitList.size(), pictures, CatalogueText::Preview(read->show, 20));
    if (!mInited)
        Log::Info("SelfAd show is '{}', not \"true\": promotion stays off", CatalogueText::Preview(read->show, 40));
    if (AdRewardBoard* board = AdRewardBoard::Instance())
        board->InitAds();
}

// False means the whole catalogue stops here; an app that is merely left out returns true so that
// reading goes on with the next. `pictures` is the caller's running total and grows only for apps
// that are accepted.
bool SelfAd::AddApp(const JsonSelfAdJsonApp& app, size_t index, size_t& pictures)
{
    const size_t number = index + 1;
    if (app.priorityBad) {
        Log::Warn("SelfAd FetchConfig stops at app {}: its priority is not an integer; promotion stays off", number);
        return false;
    }
    // The pictures first: a bad weight among them stops the catalogue before this app exists.
    std::vector<Entry> entries;
    for (size_t k = 0; k < app.portrait_pic.size(); ++k) {
        Entry entry;
        std::string why;
        const EntryRead result = ParseEntry(app.portrait_pic[k], /*withPackage=*/false, entry, why);
        if (result == EntryRead::Stop) {
            Log::Warn("SelfAd FetchConfig stops at picture {} '{}' of app {}: {}; promotion stays off", k + 1,
                      CatalogueText::Preview(app.portrait_pic[k]), number, why);
            return false;
        }
        if (result == EntryRead::Skip) {
            Log::Warn("SelfAd picture {} of app {} left out: {}", k + 1, number, why);
            continue;
        }
        if (!why.empty())
            Log::Warn("SelfAd picture {} of app {}: {}", k + 1, number, why);
        entries.push_back(std::move(entry));
    }
    if (!CatalogueText::IsPackageName(app.id)) {
        Log::Warn("SelfAd app {} left out: '{}' is not a package name", number, CatalogueText::Preview(app.id, 60));
        return true;
    }
    if (!CatalogueText::IsStoreLink(app.url)) {
        Log::Warn("SelfAd app {} ({}) left out: its store link '{}' is not a market, http or https address and is "
                  "never opened",
                  number, app.id, CatalogueText::Preview(app.url, 120));
        return true;
    }
    // The first accepted app with a package name wins. The list holds accepted apps only, so an
    // earlier one left out for its store link does not block a later one with the same name.
    if (std::any_of(selfAdUnitList.begin(), selfAdUnitList.end(), [&](const auto& u) { return u->id == app.id; })) {
        Log::Warn("SelfAd app {} left out: {} is listed already", number, app.id);
        return true;
    }
    auto unit = std::make_shared<SelfAdUnitData>();
    unit->url = app.url;
    // Limited to the same range as entry weights, but without a log line.
    unit->priority = std::clamp(app.priority, 0, kMaxWeight);
    unit->id = app.id;
    unit->title = CatalogueText::PlainText(app.title, kMaxTitleChars);
    unit->desc = CatalogueText::PlainText(app.desc, kMaxDescChars);
    unit->reward = std::max(app.reward, 0);
    unit->packageInstalled = Utils::IsPackageInstalled(app.id);
    for (const Entry& entry : entries) {
        // Reaching the cap drops pictures, not the app: after 16 apps with 8 pictures each the
        // total is 128, and a seventeenth is still listed, with none.
        if (pictures == kMaxPictures) {
            Log::Warn("SelfAd app {}: the catalogue has more than {} pictures; the rest are left out", number, kMaxPictures);
            break;
        }
        ++pictures;
        auto asset = std::make_shared<SelfAdUnitAsset>();
        asset->assetName = entry.name;
        asset->assetUrl = mPic + entry.name;
        asset->priority = entry.weight;
        asset->FetchPicture();
        unit->assetsPortrait.push_back(std::move(asset));
    }
    selfAdUnitList.push_back(std::move(unit));
    return true;
}

// The loaded icon and the loaded app need not belong together. With an icon for com.a.x and only
// the app com.b.y loaded this is true, yet GetRandomIcon with needAdUnit can still return null.
bool SelfAd::IsShowAd() const
{
    if (!mInited)
        return false;
    const bool icon = std::any_of(selfAdIconList.begin(), selfAdIconList.end(), [](const auto& i) { return i->IsLoaded(); });
    const bool app = std::any_of(selfAdUnitList.begin(), selfAdUnitList.end(), [](const auto& u) { return u->IsLoaded(); });
    return icon && app;
}

// Weighs the loaded icons by priority and returns null when there is no pick. A non-empty appId
// demands an exact match, which also rules out icons that stand for no app.
std::shared_ptr<SelfAdIconData> SelfAd::GetRandomIcon(const std::string& appId, bool needAdUnit) const
{
    WeightedChoice<std::shared_ptr<SelfAdIconData>> choice;
    for (const auto& icon : selfAdIconList) {
        if (!icon->IsLoaded() || (!appId.empty() && icon->id != appId))
            continue;
        // With needAdUnit, an icon that names an app counts only while that app is itself loaded,
        // because GetAdUnitByBundleId passes over unloaded ones; an icon without an app always
        // counts.
        const bool accepted =
            icon->id.empty() || !needAdUnit || GetAdUnitByBundleId(icon->id, selfAdUnitList) != nullptr;
        if (accepted)
            choice.Add(icon->priority, icon);
    }
    return choice.PickRandom().value_or(nullptr);
}

// An app that is listed but not yet loaded gives null, the same as an unknown one.
std::shared_ptr<SelfAdUnitData> SelfAd::GetAdUnitByBundleId(const std::string& bundleId,
                                                            const std::vector<std::shared_ptr<SelfAdUnitData>>& list)
{
    for (const auto& unit : list)
        if (unit && unit->IsLoaded() && unit->id == bundleId)
            return unit;
    return nullptr;
}

std::shared_ptr<SelfAdUnitData> SelfAd::GetRandomAdUnit(const std::vector<std::shared_ptr<SelfAdUnitData>>& list)
{
    WeightedChoice<std::shared_ptr<SelfAdUnitData>> choice;
    for (const auto& unit : list) {
        if (!unit)
            continue;
        const bool loaded = unit->IsLoaded();
        if (loaded)
            choice.Add(unit->priority, unit);
        // Logged after the Add, so the total already includes this app's weight.
        Log::Info("SelfAd GetRandomAdUnit SelfAdUnitData.IsLoaded() = {}, total = {}", TrueFalse(loaded), choice.Total());
    }
    return choice.PickRandom().value_or(nullptr);
}

std::optional<SelfAdUnit> SelfAd::GetAvaiableAd(const std::string& adType, bool /*portrait*/) const
{
    const std::shared_ptr<SelfAdUnitData> unit = GetRandomAdUnit(selfAdUnitList);
    if (!unit)
        return std::nullopt;
    return unit->GetAdAsset(adType);
}

// An icon that names an app never falls back to another: if that app is not loaded there is no
// promotion.
std::optional<SelfAdUnit> SelfAd::GetAvaiableAd(const SelfAdIconData& iconData, bool /*portrait*/) const
{
    const std::shared_ptr<SelfAdUnitData> unit =
        iconData.id.empty() ? GetRandomAdUnit(selfAdUnitList) : GetAdUnitByBundleId(iconData.id, selfAdUnitList);
    if (!unit)
        return std::nullopt;
    return unit->GetAdAsset(iconData.icon);
}

// The list is a copy but the records in it are shared, so later changes to them, such as those of
// RefreshInstalled, show in lists handed out earlier.
std::vector<std::shared_ptr<SelfAdUnitData>> SelfAd::GetAvailableInstallAds() const { return selfAdUnitList; }

// Does not ask for the app to be loaded or for promotion to be on: a title is found as soon as
// AddApp has listed the app.
std::string SelfAd::TitleOfApp(const std::string& packageId)
{
    const SelfAd* catalogue = Existing();
    if (catalogue == nullptr)
        return {};
    for (const auto& unit : catalogue->selfAdUnitList)
        if (unit && unit->id == packageId)
            return unit->title;
    return {};
}

void SelfAd::RefreshInstalled()
{
    for (const auto& unit : selfAdUnitList)
        unit->packageInstalled = Utils::IsPackageInstalled(unit->id);
}

// The request is queued before the routine is started, so a new routine finds it there, while one
// already running reaches it in its own loop.
void SelfAd::CheckPicture(const std::string& path, std::function<void(bool)> done)
{
    mChecks.push_back({path, std::move(done)});
    if (!mChecking && IsActiveAndEnabled())
        StartRoutine(DoCheckPictures());
}

Routine SelfAd::DoCheckPictures()
{
    mChecking = true;
    while (!mChecks.empty()) {
        // The request leaves the queue before the wait, and mChecking stands in for it in
        // PendingPictureChecks. Requests added meanwhile, even from within `done`, go to the back
        // and are handled by this same loop.
        Check check = std::move(mChecks.front());
        mChecks.pop_front();
        std::string error;
        // A path outside the data directory is neither decoded nor deleted, but its caller still
        // gets an answer of false.
        if (!Utils::IsInsideDataDir(check.path)) {
            error = "not inside the data directory";
        } else {
            const std::shared_ptr<TextureLoad> load =
                TextureLoad::Start(Utils::FileUrlOf(check.path), TextureLoad::Origin::Downloaded);
            while (!load->IsDone())
                co_await WaitFrame{};
            error = load->Error();
            // A load that reports no error but yields no texture also counts as a failure.
            if (error.empty() && !load->GetTexture())
                error = "no picture came of it";
        }
        const bool ok = error.empty();
        if (!ok) {
            Log::Warn("SelfAd {} is not a picture the game can show ({}); it stays unloaded", check.path, error);
            // The failure may be the path itself, so the directory is tested again before anything
            // is deleted.
            if (Utils::IsInsideDataDir(check.path))
                (void)Utils::DeleteFile(check.path);
        }
        // Called after the deletion, so a caller told false can treat the cached file as dropped.
        // The test is needed because calling an empty std::function throws.
        if (check.done)
            check.done(ok);
    }
    // Nothing suspends between finding the queue empty and this line, so on the main thread no
    // request can slip in between and be left waiting.
    mChecking = false;
}

} // namespace bb
