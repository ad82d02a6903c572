/*
 * Tests how the reward board merges a catalogue with the entries saved by earlier runs, which of
 * them it lists, and how it treats install states, unreadable saves and links. Run plays one
 * launch of the game: it removes the previous managers, feeds a catalogue text to SelfAd and steps
 * frames until the board is filled or promotion turns out to be off. What outlives a launch is the
 * saved text, so calling Run twice in one test shows what carries over. Tests that depend on a
 * stored board or an installed package set it up before the Run or refresh that reads it.
 */
#include "promotion/PromotionFixture.h"

#include "monetisation/AdRewardBoard.h"
#include "promotion/AssetDownloader.h"

#include "data/GameSaveData.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

#include <nlohmann/json.hpp>

namespace bb::test {
namespace {

// The reward board filled from catalogues read straight from text (their files are never
// fetched: the board lists every app, loaded or not).
class RewardBoard : public PromotionFixture {
protected:
    // A derived destructor runs before that of its base, so the shared store is closed before the
    // base fixture cleans up.
    ~RewardBoard() override { PreferenceStore::CloseShared(); }

    // "show" is passed as text, "true" or "false", not as a JSON boolean. The picture lists are
    // left empty, so the catalogue names no files to download.
    static std::string Catalogue(const std::vector<std::string>& ids, const std::string& show = "true")
    {
        nlohmann::json apps = nlohmann::json::array();
        for (const std::string& id : ids)
            apps.push_back({{"id", id},
                            {"url", "market://details?id=" + id},
                            {"title", "Title of " + id},
                            {"desc", "About " + id},
                            {"priority", 1},
                            {"reward", 100},
                            {"portrait_pic", nlohmann::json::array()}});
        return nlohmann::json{{"show", show}, {"icon", nlohmann::json::array()}, {"app", apps}}.dump();
    }
    // One run of the game: the catalogue is read and the board fills.
    AdRewardBoard* Run(const std::string& catalogueText)
    {
        // Managers of an earlier run go first; on the first call there may be none, hence the null
        // check.
        for (Component* manager : std::initializer_list<Component*>{SelfAd::Existing(), AdRewardBoard::Existing(),
                                                                   AssetDownloader::Existing()})
            if (manager != nullptr)
                GameObject::Destroy(manager->GetGameObject());
        // The frame lets the destroyed objects go before the registry is reset and new managers
        // are made.
        engine.Frame();
        SingletonRegistry::ResetForTests();
        Utils::GetAllPackages();
        SelfAd* catalogue = SelfAd::Instance();
        catalogue->StartRoutine(catalogue->FetchConfig(catalogueText));
        AdRewardBoard* board = AdRewardBoard::Instance();
        // There are two ways to settle: the board has filled, or the fetch ended with the
        // catalogue not initialised. Without the second, a run with "show" set to "false" would
        // wait until the time limit.
        EXPECT_TRUE(FramesUntil([&] { return board->inited() || (catalogue->IsFetchDone() && !catalogue->inited()); }));
        Frames(5);
        return board;
    }
    static std::vector<std::string> Ids(const std::vector<AdRewardBoard::Entry>& entries)
    {
        std::vector<std::string> ids;
        for (const auto& e : entries)
            ids.push_back(e->appId);
        return ids;
    }
    std::string Stored() const
    {
        // Flushed first, so that pending changes are written out before the text is read.
        EXPECT_TRUE(PreferenceStore::Shared().Flush());
        return GameSaveData::Instance()->GetData(AdRewardBoard::kSaveKey);
    }
};

TEST_F(RewardBoard, ALaterCatalogueAddsItsNewAppInFrontAndKeepsTheOthers)
{
    InstallPhone({"com.x.b"});
    AdRewardBoard* board = Run(Catalogue({"com.x.a", "com.x.b"}));
    // On a first run the entries stand in catalogue order.
    EXPECT_EQ(Ids(board->adRewardSave), (std::vector<std::string>{"com.x.a", "com.x.b"}));
    EXPECT_EQ(board->adRewardSave[0]->state, AdRewardSave::APP_STATE_NOT_INTALL);
    EXPECT_EQ(board->adRewardSave[1]->state, AdRewardSave::APP_STATE_INSTALLED) << "installed already";
    // The catalogue's address is kept and the campaign parameters are appended with "&", as it
    // already has a query.
    EXPECT_EQ(board->adRewardSave[0]->url,
              "market://details?id=com.x.a&utm_source=com.bounceback.game&utm_campaign=more");
    EXPECT_EQ(board->adRewardSave[0]->title, "Title of com.x.a");
    EXPECT_EQ(board->adRewardSave[0]->reward, 100);
    EXPECT_EQ(board->adRewardSave[0]->version, "1.0");
    board->SetRewardGot("com.x.b");
    EXPECT_EQ(Ids(board->GetAdRewardList()), std::vector<std::string>{"com.x.a"}) << "a collected entry is not listed";

    // The next run's catalogue adds C and drops B.
    board = Run(Catalogue({"com.x.a", "com.x.c"}));
    // C is new and goes to the front. B has left the catalogue but stays in the save, so its
    // collected state is not lost and the reward cannot be offered afresh.
    EXPECT_EQ(Ids(board->adRewardSave), (std::vector<std::string>{"com.x.c", "com.x.a", "com.x.b"}));
    EXPECT_EQ(board->adRewardSave[2]->state, AdRewardSave::APP_STATE_REWARED) << "state 3 stays";
    EXPECT_EQ(Ids(board->GetAdRewardList()), (std::vector<std::string>{"com.x.c", "com.x.a"}));
    const auto stored = AdRewardSave::ListFromJson(Stored());
    ASSERT_TRUE(stored.value.has_value());
    EXPECT_EQ(stored.value->size(), 3u) << "every change is saved";
}

TEST_F(RewardBoard, NothingIsListedBeforeTheBoardIsFilledInThisRunOrWhenPromotionIsOff)
{
    InstallPhone();
    AdRewardBoard* board = Run(Catalogue({"com.x.a"}));
    ASSERT_EQ(board->GetAdRewardList().size(), 1u);
    // A run whose catalogue says "show": "false": the stored entries are there but none is listed.
    LogCapture log;
    board = Run(Catalogue({"com.x.a"}, "false"));
    // The list comes from the first run's save, while inited() is about this run. GetAdRewardList
    // needs the latter, so one stored entry still gives an empty list.
    EXPECT_TRUE(board->hasList);
    EXPECT_EQ(board->adRewardSave.size(), 1u);
    EXPECT_FALSE(board->inited());
    EXPECT_TRUE(board->GetAdRewardList().empty());
    EXPECT_TRUE(log.Contains("promotion stays off"));
}

TEST_F(RewardBoard, AnAppInstalledMeanwhileIsFoundOnTheNextRefreshAndState2NeverGoesBack)
{
    DesktopActivity* phone = InstallPhone();
    AdRewardBoard* board = Run(Catalogue({"com.x.a", "com.x.b"}));
    ASSERT_EQ(board->adRewardSave[0]->state, AdRewardSave::APP_STATE_NOT_INTALL);
    phone->AddInstalledPackage("com.x.a");
    EXPECT_EQ(board->adRewardSave[0]->state, AdRewardSave::APP_STATE_NOT_INTALL) << "not before a refresh";
    // The state is stored in the entry and looked up on the phone only when asked, so the package
    // added above shows from here on.
    board->RefreshAllState();
    EXPECT_EQ(board->adRewardSave[0]->state, AdRewardSave::APP_STATE_INSTALLED);
    EXPECT_EQ(board->adRewardSave[1]->state, AdRewardSave::APP_STATE_NOT_INTALL);
    // Uninstalling does not matter; the saved entry says installed.
    DeviceBridge::Uninstall();
    // The new phone has no packages, so a refresh that simply copied the phone's answer would put
    // the entry back to not installed.
    InstallPhone();
    board->RefreshAllState();
    EXPECT_EQ(board->adRewardSave[0]->state, AdRewardSave::APP_STATE_INSTALLED);
    // The match relies on "state" directly following "appId" in the saved text, with no spaces.
    EXPECT_NE(Stored().find("\"appId\":\"com.x.a\",\"state\":2"), std::string::npos) << Stored();
}

TEST_F(RewardBoard, AStoredBoardThatCannotBeReadIsLoggedAndReplaced)
{
    InstallPhone();
    struct Case {
        const char* stored;
        const char* line;
        size_t entries; // after the run
    };
    // In the last row the 7 is dropped and com.x.z is kept, which with the catalogue's com.x.a
    // makes 2 entries. The first two rows keep nothing, leaving only com.x.a.
    const Case cases[] = {
        {"not json", "AdRewardBoard load data exp: ", 1},
        {"{\"appId\":\"x\"}", "AdRewardBoard load data exp: AdRewardSave is not a list", 1},
        // An entry that is no object is dropped; an impossible state starts over as not installed.
        {R"([7, {"appId":"com.x.z","state":9}])", "has the state 9", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Saved before Run, because the board loads its stored text during the run. It also
        // replaces the board left by the previous row.
        GameSaveData::Instance()->SaveText(AdRewardBoard::kSaveKey, c.stored);
        LogCapture log;
        // Quiet mode does not keep lines from LogCapture, so the expected complaint can still be
        // checked.
        Log::SetQuiet(true);
        AdRewardBoard* board = Run(Catalogue({"com.x.a"}));
        Log::SetQuiet(false);
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(board->adRewardSave.size(), c.entries);
        for (const auto& entry : board->adRewardSave)
            EXPECT_EQ(entry->state, AdRewardSave::APP_STATE_NOT_INTALL);
        EXPECT_TRUE(AdRewardSave::ListFromJson(Stored()).value.has_value()) << "a readable board is stored again";
    }
}

TEST_F(RewardBoard, OnlyStoreAndWebLinksAreOpened)
{
    DesktopActivity* phone = InstallPhone();
    (void)phone;
    AdRewardBoard* board = Run(Catalogue({"com.x.a"}));
    LogCapture log;
    Log::SetQuiet(true);
    // The app is on the board, so a refusal can only be due to the address.
    board->OpenMarket("com.x.a", "file:///etc/passwd");
    board->OpenMarket("com.x.a", "javascript:alert(1)");
    Log::SetQuiet(false);
    EXPECT_EQ(log.Count("is not a market, http or https address; not opened"), 2);
    EXPECT_FALSE(log.Contains("DesktopActivity OpenUrl")) << "never handed to the phone";
}

} // namespace
} // namespace bb::test
