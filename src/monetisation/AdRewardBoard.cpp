/*
 * Restores the saved reward entries when the component wakes, merges the promotion catalogue into
 * them once per run and stores the list again after changes. Awake loads what was saved, InitAds
 * starts a coroutine that adds or refreshes one entry at a time, and GetAdRewardList hands out
 * entries only after that coroutine has ended. hasList tells "no board yet" from "an empty board"
 * and gates saving, while mFilling and mInited keep the fill from starting twice. Finished icon
 * downloads arrive over the message bus and may land in the middle of the fill.
 */
#include "monetisation/AdRewardBoard.h"

#include "promotion/CatalogueText.h"
#include "promotion/SelfAd.h"
#include "promotion/SelfAdIconData.h"
#include "promotion/SelfAdUnitData.h"

#include "common/MessageBus.h"
#include "common/Utils.h"
#include "data/GameSaveData.h"
#include "device/Activity.h"
#include "device/DeviceBridge.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace bb {

void AdRewardBoard::Awake()
{
    if (GameSaveData* storage = GameSaveData::Instance()) {
        SaveLoad<std::vector<AdRewardSave>> loaded = AdRewardSave::ListFromJson(storage->GetData(kSaveKey));
        // A failed load leaves hasList false, so Save does nothing and the stored text stays as it
        // is until a catalogue fill builds a new list.
        if (loaded.Failed())
            Log::Warn("AdRewardBoard load data exp: {}", loaded.error);
        if (loaded.value) {
            hasList = true;
            for (AdRewardSave& entry : *loaded.value)
                adRewardSave.push_back(std::make_shared<AdRewardSave>(std::move(entry)));
            // Catches apps installed while the game was not running. The save that follows also
            // writes back whatever ListFromJson repaired or dropped.
            UpdateInstalledStates();
            Save();
        }
    }
    MessageBus::AddListener<SelfAdIconData*>(SelfAdIconData::AD_ICON_DOWNLOAD_COMPLETED, this,
                                             &AdRewardBoard::OnIconDownloaded);
    mListening = true;
}

void AdRewardBoard::OnDestroy()
{
    // The flag pairs the removal with the registration in Awake, so a component that never woke
    // removes nothing.
    if (mListening)
        MessageBus::RemoveListener(SelfAdIconData::AD_ICON_DOWNLOAD_COMPLETED, this, &AdRewardBoard::OnIconDownloaded);
    mListening = false;
}

std::string AdRewardBoard::RewardUrlOf(const std::string& storeUrl)
{
    return storeUrl + "&utm_source=" + SelfAdUnitData::OwnPackageName() + "&utm_campaign=more";
}

void AdRewardBoard::Save()
{
    if (!hasList)
        return;
    // The board holds shared pointers but the JSON writer takes plain records, so the entries are
    // copied into a temporary list first.
    std::vector<AdRewardSave> list;
    list.reserve(adRewardSave.size());
    for (const Entry& entry : adRewardSave)
        list.push_back(*entry);
    if (GameSaveData* storage = GameSaveData::Instance())
        storage->SaveText(kSaveKey, AdRewardSave::ListToJson(list));
}

void AdRewardBoard::UpdateInstalledStates()
{
    // Only state 1 can change here. An app that is removed again keeps state 2, and a collected
    // reward in state 3 is not reopened.
    for (const Entry& entry : adRewardSave)
        if (entry->state == AdRewardSave::APP_STATE_NOT_INTALL && Utils::IsPackageInstalled(entry->appId))
            entry->state = AdRewardSave::APP_STATE_INSTALLED;
}

void AdRewardBoard::InitAds()
{
    const SelfAd* catalogue = SelfAd::Instance();
    if (catalogue == nullptr || !catalogue->inited() || mFilling || mInited)
        return;
    // Set before the coroutine starts, so a second InitAds call during its waits is turned away.
    mFilling = true;
    StartRoutine(AsyncInitAds());
}

Routine AdRewardBoard::AsyncInitAds()
{
    // Must be read before hasList is set. It decides for the whole fill whether entries are
    // appended in catalogue order or new ones go to the front.
    const bool startedEmpty = !hasList;
    // Set before the first wait, so that icons and collected rewards arriving during the fill are
    // applied to the entries made so far.
    hasList = true;
    SelfAd* catalogue = SelfAd::Instance();
    const std::vector<std::shared_ptr<SelfAdUnitData>> units =
        catalogue ? catalogue->GetAvailableInstallAds() : std::vector<std::shared_ptr<SelfAdUnitData>>{};
    Log::Info("InitAds allAds: {}", units.size());
    // Apps a later catalogue adds go in front of the stored ones: C, A, B after a catalogue that
    // adds C to A and B.
    for (const std::shared_ptr<SelfAdUnitData>& unit : units) {
        // Together with the wait at the end of the loop, each unit takes two fixed steps; ten
        // units are spread over twenty.
        co_await WaitFixedStep{};
        // The icon is looked up after the wait: one that finished loading during it has already
        // been announced, before this app had an entry to take its path.
        SelfAd* now = SelfAd::Instance();
        const std::shared_ptr<SelfAdIconData> icon = now ? now->GetRandomIcon(unit->id, false) : nullptr;
        const std::string iconPath = icon ? icon->iconUrl : std::string();
        // For an app already on the board only the icon path is replaced; its state, texts, reward
        // and link stay as stored.
        auto existing = std::find_if(adRewardSave.begin(), adRewardSave.end(),
                                     [&](const Entry& e) { return e->appId == unit->id; });
        if (startedEmpty || existing == adRewardSave.end()) {
            auto entry = std::make_shared<AdRewardSave>();
            entry->appId = unit->id;
            entry->reward = unit->reward;
            entry->title = unit->title;
            entry->desc = unit->desc;
            entry->state = Utils::IsPackageInstalled(unit->id) ? AdRewardSave::APP_STATE_INSTALLED
                                                                 : AdRewardSave::APP_STATE_NOT_INTALL;
            entry->url = RewardUrlOf(unit->url);
            entry->icon = iconPath;
            if (startedEmpty)
                adRewardSave.push_back(std::move(entry));
            else
                adRewardSave.insert(adRewardSave.begin(), std::move(entry));
        } else {
            (*existing)->icon = iconPath;
        }
        co_await WaitFixedStep{};
    }
    // One save covers the whole fill. mInited follows it, so GetAdRewardList stays empty until the
    // list is complete.
    Save();
    mInited = true;
    mFilling = false;
}

std::vector<AdRewardBoard::Entry> AdRewardBoard::GetAdRewardList() const
{
    std::vector<Entry> list;
    const SelfAd* catalogue = SelfAd::Instance();
    if (!mInited || catalogue == nullptr || !catalogue->inited())
        return list;
    for (const Entry& entry : adRewardSave)
        if (entry->state == AdRewardSave::APP_STATE_NOT_INTALL || entry->state == AdRewardSave::APP_STATE_INSTALLED)
            list.push_back(entry);
    return list;
}

void AdRewardBoard::RefreshAllState()
{
    // Comes before both refreshes, because the catalogue and the board entries are to be checked
    // against the newly read packages.
    Utils::GetAllPackages();
    if (SelfAd* catalogue = SelfAd::Instance())
        catalogue->RefreshInstalled();
    if (!hasList)
        return;
    UpdateInstalledStates();
    Save();
}

void AdRewardBoard::OpenMarket(const std::string& appId, const std::string& url)
{
    if (!CatalogueText::IsStoreLink(url)) {
        Log::Warn("AdRewardBoard OpenMarket {}: '{}' is not a market, http or https address; not opened",
                  CatalogueText::Preview(appId, 60), CatalogueText::Preview(url, 120));
        return;
    }
    Activity* activity = DeviceBridge::GetActivity();
    if (activity == nullptr) {
        Log::Info("AdRewardBoard OpenMarket {}: no phone to open {} on", appId, CatalogueText::Preview(url, 120));
        return;
    }
    activity->OpenUrl(url);
}

void AdRewardBoard::SetRewardGot(const std::string& appId)
{
    if (!hasList)
        return;
    const auto it =
        std::find_if(adRewardSave.begin(), adRewardSave.end(), [&](const Entry& e) { return e->appId == appId; });
    // The state is set whatever it was before. An unknown appId changes no entry, though the list
    // is still written.
    if (it != adRewardSave.end())
        (*it)->state = AdRewardSave::APP_STATE_REWARED;
    Save();
}

void AdRewardBoard::OnIconDownloaded(SelfAdIconData* const& icon)
{
    if (icon == nullptr || !hasList)
        return;
    const auto it =
        std::find_if(adRewardSave.begin(), adRewardSave.end(), [&](const Entry& e) { return e->appId == icon->id; });
    // An icon without an entry is dropped here; if its app is added later in the fill,
    // AsyncInitAds looks the icon up itself.
    if (it == adRewardSave.end())
        return;
    (*it)->icon = icon->iconUrl;
    Save();
}

} // namespace bb
