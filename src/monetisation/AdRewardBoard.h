#pragma once

#include "monetisation/AdRewardSave.h"

#include "common/Singleton.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <memory>
#include <string>
#include <vector>

namespace bb {

class SelfAdIconData;

// The reward board: coins for installing the studio's other apps. The single instance, made on
// first use; it keeps one saved entry per app of the promotion catalogue (AdRewardSave, stored
// at once on every change under "AdRewardSave"), follows whether the app is installed (state 1
// -> 2, found at start, when an entry is made and on every RefreshAllState) and records when the
// player has collected the reward (state 3, final). The more-games list shows the entries in
// state 1 and 2.
//
// Entries are shared records: a list row holds the same entry as the board, so a state the
// board changes is what the row shows when it refreshes. A board filled from one catalogue puts
// apps that a later catalogue adds in front of the stored ones and keeps entries of apps that
// the catalogue no longer lists. The stored record is our own, but it passed through a file the
// player can reach: its store links are only opened if they are market, http or https links.
//
// Main thread only. Log lines start with "AdRewardBoard ".
class AdRewardBoard : public Component, public Singleton<AdRewardBoard> {
    BB_COMPONENT(AdRewardBoard)
public:
    static constexpr const char* kSaveKey = "AdRewardSave";
    using Entry = std::shared_ptr<AdRewardSave>;

    // The board; `hasList` is false when nothing was stored (or it could not be read) and the
    // catalogue has not filled it yet.
    std::vector<Entry> adRewardSave;
    bool hasList = false;

    // Filled from the catalogue in this run.
    bool inited() const { return mInited; }

    // The catalogue has been read: fills the board if the catalogue switched promotion on.
    void InitAds();
    // The entries in state 1 or 2, in board order; empty unless both the board and the catalogue
    // are ready in this run.
    std::vector<Entry> GetAdRewardList() const;
    // Re-reads the installed packages; entries in state 1 whose app is now installed go to 2.
    void RefreshAllState();
    // Opens the app's store page (a market, http or https link only).
    void OpenMarket(const std::string& appId, const std::string& url);
    // The first entry of `appId` goes to state 3; saved.
    void SetRewardGot(const std::string& appId);
    // The stored link of a catalogue store link.
    static std::string RewardUrlOf(const std::string& storeUrl);

    void Awake() override;
    void OnDestroy() override;

private:
    Routine AsyncInitAds();
    void OnIconDownloaded(SelfAdIconData* const& icon);
    void Save();
    void UpdateInstalledStates();

    bool mInited = false;
    bool mFilling = false;
    bool mListening = false;
};

} // namespace bb
