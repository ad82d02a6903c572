#include "promotion/PromotionSceneFixture.h"

#include "gameplay/UIGame.h"
#include "monetisation/AdSdk.h"
#include "screens/UITipGetGift.h"

#include "engine/render/RawImage.h"
#include "engine/render/Text.h"

namespace bb::test {
namespace {

class MoreGamesList : public PromotionSceneFixture {
protected:
    void ShowMore()
    {
        control->ShowMore();
        Frames(kSettle);
        ASSERT_TRUE(More()->IsShow());
    }
    // The board holding `count` open entries of invented apps (the catalogue's own stay behind).
    void BoardOf(int count)
    {
        std::vector<AdRewardBoard::Entry> entries;
        for (int i = 0; i < count; ++i) {
            auto entry = std::make_shared<AdRewardSave>();
            entry->appId = "com.example.app" + std::to_string(i);
            entry->title = "App " + std::to_string(i);
            entry->url = "market://details?id=" + entry->appId;
            entries.push_back(entry);
        }
        board->adRewardSave = entries;
    }
};

TEST_F(MoreGamesList, ListsTheOpenEntriesWithIconsAndRewardsOverTheHiddenHomeScreen)
{
    LoadWithCatalogue();
    ASSERT_EQ(board->GetAdRewardList().size(), 8u);
    EXPECT_EQ(Rows().size(), static_cast<size_t>(UIMore::kInitialRows)) << "made with 30 rows";
    ShowMore();
    const std::vector<UIMoreListItem*> rows = Rows();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_FALSE(Home()->GetGameObject()->ActiveSelf()) << "the home screen is hidden under the list";
    const UIMoreListItem* first = rows[0];
    EXPECT_EQ(first->mRewardsave->appId, "com.bounceback.pebblepilot");
    EXPECT_EQ(first->mTitle->GetText(), "Pebble Pilot");
    EXPECT_EQ(first->mDesc->GetText(), "Ride the rapids as a brave little pebble. Skim, dodge, splash!");
    EXPECT_EQ(first->mRewardDownload->GetText(), "+5") << "the download reward without online parameters";
    EXPECT_TRUE(first->mBtnDownload->ActiveSelf());
    EXPECT_FALSE(first->mBtnCollect->ActiveSelf());
    for (const UIMoreListItem* row : rows) {
        ASSERT_NE(row->mImg->GetTexture(), nullptr);
        EXPECT_EQ(row->mImg->GetTexture()->Width(), 192) << row->mRewardsave->appId << ": its icon, not the placeholder";
    }
    Keep("more-games");

    // The back key closes it and brings the home screen back.
    engine.GetInput().QueueKey(KeyCode::Escape, true);
    engine.GetInput().QueueKey(KeyCode::Escape, false);
    Frames(kSettle);
    EXPECT_FALSE(More()->IsShow());
    EXPECT_TRUE(Home()->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(Home()->IsShow());
    EXPECT_NE(engine.GetScene().Find("Canvas/UIMore"), nullptr) << "kept for the next showing";
}

TEST_F(MoreGamesList, RowsFollowTheEntryCountAndRefreshThreeAFrame)
{
    LoadWithCatalogue();
    struct Case {
        int entries;
        int rowsBefore;
        int destroyed;
        int created;
    };
    // 30 rows from the start: 7 entries destroy 23 of them; 35 then need 28 new ones; 35 again none.
    const Case cases[] = {{7, 30, 23, 0}, {35, 7, 0, 28}, {35, 35, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        BoardOf(c.entries);
        std::vector<Ref<UIMoreListItem>> before = More()->moreItemList;
        ASSERT_EQ(static_cast<int>(before.size()), c.rowsBefore);
        control->ShowMore();
        Frames(1); // BeforeShow comes one frame after Show
        std::vector<int> refreshed;
        for (int frame = 0; frame < 20; ++frame) {
            int done = 0;
            for (UIMoreListItem* row : Rows())
                done += row->ShowStateCount() > 0 && row->mRewardsave && row->mRewardsave->appId.starts_with("com.example");
            refreshed.push_back(done);
            Frames(1);
        }
        ASSERT_EQ(static_cast<int>(Rows().size()), c.entries);
        int gone = 0;
        for (const Ref<UIMoreListItem>& row : before)
            gone += row.IsEmpty();
        EXPECT_EQ(gone, c.destroyed);
        if (c.entries == 7 && c.rowsBefore == 30) {
            // Indexes 0-2 in the frame it starts, 3-5 in the next, 6 in the third.
            EXPECT_EQ(refreshed[0], 3);
            EXPECT_EQ(refreshed[1], 6);
            EXPECT_EQ(refreshed[2], 7);
        }
        EXPECT_EQ(refreshed.back(), c.entries);
        More()->CloseWindow();
        Frames(kSettle);
    }
    // Each row shows its own entry, in board order.
    const std::vector<UIMoreListItem*> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->mTitle->GetText(), "App " + std::to_string(i));
}

// The whole round on the emulated phone: download opens the store sheet, installing comes back
// to the game with a pause and a resume, the row switches to collect, collecting pays the download
// reward once through the gift pop-up and takes the row away; the board keeps it collected.
TEST_F(MoreGamesList, DownloadInstallAndCollectPayTheDownloadRewardOnce)
{
    StoreCoins(100);
    LoadWithCatalogue();
    ShowMore();
    const std::string app = "com.bounceback.lanterndrift";
    ASSERT_NE(RowOf(app), nullptr);
    // Showing the list twice does not stack the row's click action.
    More()->CloseWindow();
    Frames(kSettle);
    ShowMore();

    ClickAction(UIMoreListItem::DownloadAction(app), 3);
    DesktopStoreSheet& store = Phone()->GetStore();
    ASSERT_TRUE(store.IsOpen()) << "one click, one store page";
    EXPECT_EQ(store.GetPackageId(), app);
    EXPECT_EQ(EventCount("UmengMorePlayNowEvent", app), 1);
    Keep("store-sheet");
    ClickAction(DesktopStoreSheet::kInstallAction, 3);
    Frames(2);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_TRUE(Utils::IsPackageInstalled(app)) << "the installed packages were read again on the way back";
    UIMoreListItem* row = RowOf(app);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mRewardsave->state, AdRewardSave::APP_STATE_INSTALLED);
    EXPECT_TRUE(row->mBtnCollect->ActiveSelf()) << "the row shows collect";
    EXPECT_FALSE(row->mBtnDownload->ActiveSelf());
    EXPECT_EQ(Coins(), 100);

    const Ref<UIMoreListItem> collected(row);
    ClickAction(UIMoreListItem::CollectAction(app), 3);
    EXPECT_EQ(Coins(), 105) << "the download reward, once";
    EXPECT_TRUE(collected.IsEmpty()) << "the row is gone at once";
    EXPECT_EQ(RowOf(app), nullptr);
    EXPECT_TRUE(control->uiGetGiftDownloads) << "through the gift pop-up";
    EXPECT_EQ(EventCount("UmengMoreGetGiftEvent", app), 1);
    // A second reward message while the gift pop-up is open adds nothing.
    MessageBus::Broadcast(AdSdk::MESSAGE_REWARDED_DOWNLOAD_COMPLETE);
    EXPECT_EQ(Coins(), 105);
    const auto saved = AdRewardSave::ListFromJson(OnDisk(AdRewardBoard::kSaveKey));
    ASSERT_TRUE(saved.value.has_value()) << saved.error;
    bool found = false;
    for (const AdRewardSave& entry : *saved.value)
        if (entry.appId == app) {
            found = true;
            EXPECT_EQ(entry.state, AdRewardSave::APP_STATE_REWARED);
        }
    EXPECT_TRUE(found);
    Frames(kSettle);
    ClickAction("UITipGetGift.OKBtn");
    More()->CloseWindow();
    Frames(kSettle);
    ShowMore();
    EXPECT_EQ(RowOf(app), nullptr) << "a collected app is not listed again";
    EXPECT_EQ(Rows().size(), 7u);
}

// The list hides every other open dialog but the game screen, and brings them back on close.
TEST_F(MoreGamesList, HidesTheOtherDialogsButTheGameAndBringsThemBack)
{
    LoadWithCatalogue();
    control->ShowOption();
    Frames(kSettle);
    ASSERT_TRUE(control->uiOption);
    UIDialog* game = control->uiGame.Get();
    ASSERT_NE(game, nullptr);
    game->GetGameObject()->SetActive(true); // as during a game
    ShowMore();
    EXPECT_FALSE(control->uiOption->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(Home()->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(game->GetGameObject()->ActiveSelf()) << "the game screen stays under the list";
    ClickAction("UIMore.CloseWindow");
    EXPECT_TRUE(control->uiOption->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(Home()->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(game->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(More()->GetGameObject()->ActiveSelf());
}

} // namespace
} // namespace bb::test
