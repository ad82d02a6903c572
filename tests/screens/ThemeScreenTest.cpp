#include "screens/UITheme.h"
#include "screens/UIThemeItem.h"

#include "gameplay/Ball.h"
#include "gameplay/BallsPool.h"
#include "gameplay/UIGame.h"

#include "data/DataTheme.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Text.h"
#include "screens/ScreenTestFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace bb::test {
namespace {

class ThemeScreenTest : public MainSceneFixture {
protected:
    // From the home screen into the theme shop, with its slots up to date.
    void OpenShop()
    {
        LoadMain();
        ClickAction("UIHome.ShowTheme");
        ASSERT_TRUE(Theme()->IsShow());
        ASSERT_EQ(Theme()->mThemeItemList.size(), 9u);
    }
    UIThemeItem* Slot(int id) const { return Theme()->mThemeItemList[static_cast<size_t>(id)].Get(); }
    // The buy button a locked slot shows: the plain one, or the greyed one with too few coins.
    GameObject* BuyButton(int id) const
    {
        GameObject* plain = Slot(id)->GetGameObject()->Find("Lock/Buy");
        return plain && plain->ActiveSelf() ? plain : Slot(id)->GetGameObject()->Find("Lock/BuyShort");
    }
    // The look every slot shows: 0 locked, 1 owned, 2 selected, -1 coming soon.
    std::vector<int> Looks() const
    {
        std::vector<int> looks;
        for (const Ref<UIThemeItem>& slot : Theme()->mThemeItemList) {
            const int visible = (slot->mLock->ActiveSelf() ? 1 : 0) + (slot->mNormal->ActiveSelf() ? 1 : 0) +
                                (slot->mSelected->ActiveSelf() ? 1 : 0) + (slot->mCommingSoon->ActiveSelf() ? 1 : 0);
            EXPECT_EQ(visible, 1) << slot->GetGameObject()->GetPath() << " shows " << visible << " looks";
            looks.push_back(slot->mLock->ActiveSelf()       ? 0
                            : slot->mNormal->ActiveSelf()   ? 1
                            : slot->mSelected->ActiveSelf() ? 2
                                                            : -1);
        }
        return looks;
    }
    std::string CoinLabel() const { return Theme()->mCoinsTxt->GetText(); }
    std::vector<int32_t> Themes() const { return DataTheme::Instance()->GetDataThemes(); }
};

TEST_F(ThemeScreenTest, AFreshInstallOwnsTheFirstThemeAndShowsSixComingSoonSlots)
{
    OpenShop();
    EXPECT_EQ(Themes(), (std::vector<int32_t>{2, 0, 0}));
    EXPECT_EQ(Looks(), (std::vector<int>{2, 0, 0, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(CoinLabel(), "0");
    // The previews: slot 0's pictures at 45 x 45, the others at the picture's own size.
    for (int id : {0, 1, 2, 5}) {
        UIThemeItem* slot = Slot(id);
        ASSERT_FALSE(slot->mBallImgs.empty());
        for (const Ref<Image>& picture : slot->mBallImgs) {
            const Vector2 size = picture->GetGameObject()->GetRectSize();
            const Vector2 own = picture->GetSprite()->Size();
            const Vector2 expected = id == 0 ? Vector2{45, 45} : own;
            EXPECT_FLOAT_EQ(size.x, expected.x) << "slot " << id;
            EXPECT_FLOAT_EQ(size.y, expected.y) << "slot " << id;
        }
    }
}

struct BuyCase {
    const char* name;
    int coins;
    int bought; // slot whose buy button is pressed
    int coinsAfter;
    std::vector<int32_t> themesAfter;
    std::vector<int> looksAfter;
};

void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.name; }

class ThemeBuyTest : public ThemeScreenTest, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(ThemeBuyTest, BuyingCostsThreeHundredCoinsAndSelectsTheThemeAtOnce)
{
    const BuyCase& c = GetParam();
    StoreCoins(c.coins);
    OpenShop();
    ASSERT_EQ(CoinLabel(), std::to_string(c.coins));

    Click(BuyButton(c.bought));
    EXPECT_EQ(Coins(), c.coinsAfter);
    EXPECT_EQ(CoinLabel(), std::to_string(c.coinsAfter));
    EXPECT_EQ(Themes(), c.themesAfter);
    EXPECT_EQ(Looks(), c.looksAfter);
    // Both records are on disk, as the next run would find them.
    EXPECT_EQ(OnDisk(DataUser::DataUserSaveName), "{\"coins\":" + std::to_string(c.coinsAfter) + ",\"bestScore\":0}");
    if (c.coinsAfter != c.coins) {
        std::string stored = "[";
        for (size_t i = 0; i < c.themesAfter.size(); ++i)
            stored += (i ? "," : "") + std::to_string(c.themesAfter[i]);
        EXPECT_EQ(OnDisk(DataTheme::DataThemeName), stored + "]");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Prices, ThemeBuyTest,
    ::testing::Values(BuyCase{"Has299", 299, 1, 299, {2, 0, 0}, {2, 0, 0, -1, -1, -1, -1, -1, -1}},
                      BuyCase{"Has300", 300, 1, 0, {1, 2, 0}, {1, 2, 0, -1, -1, -1, -1, -1, -1}},
                      BuyCase{"Has1000BuysTheLast", 1000, 2, 700, {1, 0, 2}, {1, 0, 2, -1, -1, -1, -1, -1, -1}}),
    [](const ::testing::TestParamInfo<BuyCase>& p) { return std::string(p.param.name); });

// A price the player cannot pay looks so before BUY is pressed: the price in the short colour
// and the button greyed. The look follows the balance while the shop is up.
TEST_F(ThemeScreenTest, BuyLooksUnaffordableWhileTheCoinsAreShortOfThePrice)
{
    StoreCoins(299);
    OpenShop();
    auto affordable = [&](int id) {
        UIThemeItem* slot = Slot(id);
        const bool plain = slot->mBuy->ActiveSelf();
        EXPECT_NE(plain, slot->mBuyShort->ActiveSelf()) << "one buy button at a time";
        EXPECT_EQ(slot->mPriceTxt->GetColor(), plain ? slot->mPriceColor : slot->mShortPriceColor);
        return plain;
    };
    ASSERT_NE(Slot(1)->mPriceColor, Slot(1)->mShortPriceColor);
    EXPECT_FALSE(affordable(1));
    EXPECT_FALSE(affordable(2));

    // A coin given while the shop is up: both prices can be paid now.
    DataUser::Instance()->AddCoins(1);
    MessageBus::Broadcast("UPDATE_COINS");
    EXPECT_TRUE(affordable(1));
    EXPECT_TRUE(affordable(2));

    // One bought: what is left cannot pay for the other.
    Click(BuyButton(1));
    Frames(4);
    ASSERT_EQ(Coins(), 0);
    EXPECT_FALSE(affordable(2));
    Click(BuyButton(2));
    EXPECT_EQ(Themes(), (std::vector<int32_t>{1, 2, 0})) << "the greyed button still does nothing";
}

TEST_F(ThemeScreenTest, SelectingAnOwnedThemeMovesTheSelectionAndReselectingChangesNothing)
{
    Stored(DataTheme::DataThemeName, "[1,1,2]");
    OpenShop();
    ASSERT_EQ(Looks(), (std::vector<int>{1, 1, 2, -1, -1, -1, -1, -1, -1}));

    Click(Slot(0)->GetGameObject()->Find("Normal/Use"));
    EXPECT_EQ(Themes(), (std::vector<int32_t>{2, 1, 1}));
    EXPECT_EQ(OnDisk(DataTheme::DataThemeName), "[2,1,1]");
    EXPECT_EQ(Looks(), (std::vector<int>{2, 1, 1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Coins(), 0);

    Slot(0)->Select();
    Frames(4);
    EXPECT_EQ(Themes(), (std::vector<int32_t>{2, 1, 1}));
    EXPECT_EQ(Looks(), (std::vector<int>{2, 1, 1, -1, -1, -1, -1, -1, -1}));
}

TEST_F(ThemeScreenTest, TheSlotsFollowANewStateOverFourFramesInGroupsOfThree)
{
    StoreCoins(300);
    OpenShop();
    // Slot 5 is made to show the wrong look, so its refresh can be seen as well.
    Slot(5)->SetState(0);
    ASSERT_EQ(Looks(), (std::vector<int>{2, 0, 0, -1, -1, 0, -1, -1, -1}));

    // Buying theme 1 starts the refresh: slot 0 at once, then 1-3, 4-6 and 7-8 a frame apart.
    Slot(1)->Unlock();
    EXPECT_EQ(Looks(), (std::vector<int>{1, 0, 0, -1, -1, 0, -1, -1, -1}));
    engine.Frame();
    EXPECT_EQ(Looks(), (std::vector<int>{1, 2, 0, -1, -1, 0, -1, -1, -1}));
    engine.Frame();
    EXPECT_EQ(Looks(), (std::vector<int>{1, 2, 0, -1, -1, -1, -1, -1, -1}));
    Slot(8)->SetState(1);
    engine.Frame();
    EXPECT_EQ(Looks(), (std::vector<int>{1, 2, 0, -1, -1, -1, -1, -1, -1}));
}

TEST_F(ThemeScreenTest, AStoredListWithoutASelectionShowsNoSelectedSlot)
{
    Stored(DataTheme::DataThemeName, "[1,0,1]");
    OpenShop();
    EXPECT_EQ(Looks(), (std::vector<int>{1, 0, 1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(DataTheme::Instance()->GetCurrentThemeId(), 0);
}

TEST_F(ThemeScreenTest, CoinsGivenWhileTheShopIsUpShowAtOnce)
{
    OpenShop();
    DataUser::Instance()->AddCoins(25);
    MessageBus::Broadcast("UPDATE_COINS");
    EXPECT_EQ(CoinLabel(), "25");

    // Back home the shop no longer listens; the home screen does.
    ClickAction("UITheme.DoClose");
    ASSERT_TRUE(Home()->IsShow());
    DataUser::Instance()->AddCoins(5);
    MessageBus::Broadcast("UPDATE_COINS");
    EXPECT_EQ(CoinLabel(), "25");
    EXPECT_EQ(Home()->mCoinsTxt->GetText(), "30");
}

// The next game's balls wear the theme just bought.
TEST_F(ThemeScreenTest, TheBoughtThemeDressesEveryBallOfTheNextGame)
{
    StoreCoins(600);
    OpenShop();
    Click(Slot(2)->GetGameObject()->Find("Lock/Buy"));
    ASSERT_EQ(DataTheme::Instance()->GetCurrentThemeId(), 2);
    ClickAction("UITheme.DoClose");
    ClickAction("UIHome.ShowGame");

    UIGame* game = dynamic_cast<UIGame*>(control->uiGame.Get());
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->IsShow());
    ASSERT_EQ(game->mPoolBalls.size(), 50u);
    for (const Ref<Ball>& ball : game->mPoolBalls) {
        ASSERT_TRUE(ball);
        const std::shared_ptr<const Sprite>& face = ball->mFace->GetSprite();
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->name.rfind("Ball_03", 0), 0u) << face->name;
    }
}

} // namespace
} // namespace bb::test
