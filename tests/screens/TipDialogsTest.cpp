/*
 * Opens the gift, power-up guide and rating pop-ups through `control`, as well as the dialogs of
 * the continue flow, and checks what they show and what they change. The usual path is Boot, a
 * Show call, then enough frames for the pop-up to be up before its widgets are read. A click that
 * closes a pop-up needs frames again before its handle in `control` reads empty. Coins, the rated
 * state and the log are checked beside the widgets, so a pop-up that looks right but pays wrongly
 * still fails.
 */
#include "screens/PopupFixture.h"

#include "monetisation/RateController.h"
#include "screens/UITipGetGift.h"
#include "screens/UITipPropsGuide.h"
#include "screens/UITipRate.h"

#include "engine/core/Log.h"
#include "engine/render/Text.h"
#include "engine/ui/Toggle.h"

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace bb::test {
namespace {

class TipDialogsTest : public PopupFixture {};

TEST_F(TipDialogsTest, AGiftOfCoinsShowsItsAmountAndAnEmptyGiftSaysComeBackTomorrow)
{
    Boot();
    control->ShowAdsGetGift();
    Frames(kShown);
    UITipGetGift* gift = control->uiGetGiftAds.Get();
    ASSERT_NE(gift, nullptr);
    EXPECT_TRUE(gift->mGiftBulb->ActiveInHierarchy());
    EXPECT_TRUE(gift->mTipsNum->GetGameObject()->ActiveInHierarchy());
    EXPECT_EQ(gift->mTipsNum->GetText(), "+10");
    EXPECT_EQ(gift->tipsNum, 10);
    EXPECT_EQ(gift->mTipsDesc->GetText(), "Congratulations!\nGet Gift!");
    // The coins are already paid while the pop-up is open, before OK is clicked.
    EXPECT_EQ(Coins(), 10);

    // Called directly on the open pop-up, to switch its state without a second gift.
    gift->SetGiftText(0);
    EXPECT_FALSE(gift->mGiftBulb->ActiveSelf());
    EXPECT_FALSE(gift->mTipsNum->GetGameObject()->ActiveInHierarchy());
    EXPECT_EQ(gift->mTipsDesc->GetText(), "You have already solved it.\nCome back tomorrow!");
    EXPECT_EQ(gift->tipsNum, 10); // nothing new to show

    // The empty state can be undone, and the number is replaced, not added up: 25, not 35.
    gift->SetGiftText(25);
    EXPECT_TRUE(gift->mGiftBulb->ActiveSelf());
    EXPECT_EQ(gift->mTipsNum->GetText(), "+25");
    EXPECT_EQ(gift->tipsNum, 25);
    EXPECT_EQ(gift->mTipsDesc->GetText(), "Congratulations!\nGet Gift!");

    // OK closes it; the coins stay given.
    Click(gift, "Window/OKButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiGetGiftAds.IsEmpty());
    // Still 10 after the 25 above, because SetGiftText changes what is shown and pays nothing.
    EXPECT_EQ(Coins(), 10);
}

// A type passed to ShowPropsGuide and which of the three panels must then be active.
struct GuideCase {
    const char* type;
    bool addBall, doubleLife, faker;
};

// The fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class PropsGuideTest : public TipDialogsTest, public ::testing::WithParamInterface<GuideCase> {};

TEST_P(PropsGuideTest, InitShowsTheChosenPowerUpOnly)
{
    const GuideCase c = GetParam();
    Boot();
    control->ShowPropsGuide(c.type);
    Frames(kShown);
    UITipPropsGuide* guide = control->uiPropsGuide.Get();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->mAddBall->ActiveSelf(), c.addBall);
    EXPECT_EQ(guide->mDoubleLife->ActiveSelf(), c.doubleLife);
    EXPECT_EQ(guide->mFaker->ActiveSelf(), c.faker);
    // The visible panels are laid out in the middle of their column.
    if (c.faker && !c.addBall) {
        // Only the "Faker" row gets here. Where all three panels show, they share the column and
        // this one need not be at its centre.
        EXPECT_NEAR(guide->mFaker->GetAnchoredPosition().y, 0.0f, 1.0f);
    }
    Click(guide, "Window/OKButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiPropsGuide.IsEmpty());
}

// A type that matches no panel shows all three. The lower-case "faker" row pins that the match is
// case-sensitive.
INSTANTIATE_TEST_SUITE_P(Types, PropsGuideTest,
                         ::testing::Values(GuideCase{"AddBall", true, false, false},
                                           GuideCase{"DoubleLife", false, true, false},
                                           GuideCase{"Faker", false, false, true}, GuideCase{"", true, true, true},
                                           GuideCase{"faker", true, true, true}),
                         [](const ::testing::TestParamInfo<GuideCase>& param) {
                             const std::string type = param.param.type;
                             // gtest refuses empty or repeated names, so the empty type gets a
                             // word and the others carry their index, as in "Faker_2" and
                             // "faker_4".
                             return type.empty() ? std::string("Empty") : type + "_" + std::to_string(param.index);
                         });

struct StarCase {
    int star;
    // Whether picking this star must also open the store page.
    bool store;
};

class RatePromptTest : public TipDialogsTest, public ::testing::WithParamInterface<StarCase> {
protected:
    // Stars count from 1 and the array from 0, so `star` must be 1 to 5; 0 would wrap to a huge
    // index.
    static Toggle* Star(UITipRate* rate, int star) { return rate->mStars[static_cast<size_t>(star - 1)].Get(); }
};

TEST_P(RatePromptTest, APickedStarRatesGivesFiveCoinsAndCloses)
{
    const StarCase c = GetParam();
    InstallPhone();
    Boot();
    UIGame* game = Play();
    // A balance other than zero shows that the reward is added: 8 + 5 = 13.
    SetCoins(8);
    int coinRefreshes = 0;
    // Added after SetCoins, so only refreshes from here on are counted.
    MessageBus::AddListener("UPDATE_COINS", [&] { ++coinRefreshes; });
    control->ShowRate();
    Frames(kShown);
    UITipRate* rate = control->uiRate.Get();
    ASSERT_NE(rate, nullptr);
    ASSERT_TRUE(rate->init);
    EXPECT_TRUE(game->gamePause);
    for (int s = 1; s <= 5; ++s)
        EXPECT_FALSE(Star(rate, s)->IsOn());
    EXPECT_FALSE(RateController::Instance()->rated());

    LogCapture log;
    Click(Star(rate, c.star)->GetGameObject());
    EXPECT_TRUE(log.Contains("Starnum: " + std::to_string(c.star)));
    // The stars up to the one picked light up while the prompt closes; another click counts
    // for nothing.
    for (int s = 1; s <= 5; ++s)
        EXPECT_EQ(Star(rate, s)->IsOn(), s <= c.star);
    // The second click always lands on a different star. If it counted after a pick of 3, the
    // coins would reach 18 and the store would open.
    Click(Star(rate, c.star == 5 ? 1 : 5)->GetGameObject());
    Frames(kShown);

    EXPECT_TRUE(control->uiRate.IsEmpty());
    EXPECT_FALSE(game->gamePause);
    EXPECT_TRUE(RateController::Instance()->rated());
    EXPECT_EQ(Coins(), 13);
    EXPECT_EQ(coinRefreshes, 1);
    EXPECT_EQ(game->mCoinsTxt->GetText(), "13");
    // Must stop the test on a mismatch, since the first entry is read next.
    ASSERT_EQ(phone.opened.size(), c.store ? 1u : 0u);
    if (c.store) {
        EXPECT_EQ(phone.opened[0], "market://details?id=com.bounceback.test");
    }

    // Rated survives the run.
    EndRun();
    EXPECT_TRUE(RateController::Instance()->rated());
}

// 3 and 4 sit on either side of the point where the store starts to open.
INSTANTIATE_TEST_SUITE_P(Stars, RatePromptTest,
                         ::testing::Values(StarCase{1, false}, StarCase{3, false}, StarCase{4, true},
                                           StarCase{5, true}),
                         [](const ::testing::TestParamInfo<StarCase>& param) {
                             return "Star" + std::to_string(param.param.star);
                         });

TEST_F(TipDialogsTest, ThePromptStartsWithEveryStarOffAndLaterClosesWithoutRating)
{
    Boot();
    control->ShowRate();
    // Taken with no frame stepped, so the star can be changed before the showing resets it.
    UITipRate* rate = control->uiRate.Get();
    ASSERT_NE(rate, nullptr);
    // Switched on before the first frame: the showing switches it off again, without a rating.
    rate->mStars[2]->SetIsOnWithoutNotify(true);
    Frames(kShown);
    for (const Ref<Toggle>& star : rate->mStars)
        EXPECT_FALSE(star->IsOn());
    rate->Star(); // wiring again replaces the earlier wiring: one click, one rating
    Click(rate, "Window/LaterButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiRate.IsEmpty());
    EXPECT_FALSE(RateController::Instance()->rated());
    EXPECT_EQ(Coins(), 0);
}

TEST_F(TipDialogsTest, RewiringTheStarsRatesOncePerClick)
{
    Boot();
    control->ShowRate();
    Frames(kShown);
    UITipRate* rate = control->uiRate.Get();
    ASSERT_NE(rate, nullptr);
    // With the wiring done on opening, this makes three. If they piled up, one click would run the
    // handler three times.
    rate->Star();
    rate->Star();
    LogCapture log;
    Click(rate->mStars[1]->GetGameObject());
    // Read without stepping a frame: the reward is paid within the click itself.
    EXPECT_EQ(Coins(), 5);
    EXPECT_EQ(log.Count("Starnum: 2"), 1);
}

// The game's money is called coins wherever the player reads about it: the continue flow, its
// tips and the help. ("Stars" are the rating prompt's own.)
TEST_F(TipDialogsTest, TheContinueFlowAndTheHelpCallTheMoneyCoins)
{
    Boot();
    // `dialog` is the object name looked up in the scene once `open` has run.
    struct Case {
        const char* dialog;
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"UIContinue", [&] { control->ShowContinue(true); }},
        {"UITipNoStars", [&] { control->ShowNoStars(); }},
        {"UITipVideoContinue", [&] { control->ShowVideoContinueGame(); }},
        {"UITipGuide", [&] { control->ShowGuide(); }},
        {"UITipGetGift", [&] { control->ShowAdsGetGift(); }},
    };
    // Whole words in either case: "Star" and "STARS" match, "Start" does not.
    const std::regex stars("\\bstars?\\b", std::regex::icase);
    const std::regex coins("\\bcoins?\\b", std::regex::icase);
    // Guards against an empty pass: dialogs without any text would also contain no "stars".
    bool coinsNamed = false;
    // Nothing is closed between cases, so each dialog opens over the earlier ones and is found by
    // name.
    for (const Case& c : cases) {
        c.open();
        Frames(kShown);
        const GameObject* root = engine.GetScene().FindByName(c.dialog);
        ASSERT_NE(root, nullptr) << c.dialog;
        // Inactive texts are included, so wording that is hidden in the current state is checked
        // too.
        for (Text* text : root->GetComponentsInChildren<Text>(GameObject::Inactive::Include)) {
            EXPECT_FALSE(std::regex_search(text->GetText(), stars))
                << c.dialog << ": " << text->GetGameObject()->GetPath() << " says " << Log::Quote(text->GetText());
            // One mention in any of the dialogs is enough; not every dialog has to name the coins.
            coinsNamed = coinsNamed || std::regex_search(text->GetText(), coins);
        }
    }
    EXPECT_TRUE(coinsNamed) << "no dialog of the flow names the coins at all";
}

} // namespace
} // namespace bb::test
