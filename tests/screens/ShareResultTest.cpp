#include "screens/AdsOverScreensFixture.h"

#include "monetisation/FBSdk.h"
#include "screens/UITipShareResult.h"

#include "device/DesktopShareSdk.h"
#include "engine/platform/Clock.h"
#include "engine/render/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bb::test {
namespace {

// The options dialog's share button on the emulated phone, with its share sheet, and what the
// player is told afterwards.
class ShareResult : public AdsOverScreens {
protected:
    void TearDown() override
    {
        Clock::SetFixedNow(std::nullopt);
        AdsOverScreens::TearDown();
    }
    void Start()
    {
        StartWithAds({{"ad_provider", "admob=1"}, {"app_opts", "switch_menu=0;ad_reward=10"}});
        control->ShowOption();
        Frames(kSettle);
    }
    // Share from the options dialog and send it from the sheet.
    void ShareOnce()
    {
        ClickAction("UIOption.FbShare", 30);
        ClickAction(DesktopShareSdk::kShareAction, 30);
        Frames(kSettle);
    }
    // The result tip's message, or none when no tip is up; the tip is closed.
    std::optional<std::string> TakeResult()
    {
        UITipShareResult* tip = control->uiShareResult.Get();
        if (tip == nullptr || !tip->IsShow())
            return std::nullopt;
        const std::string text = tip->mMessage->GetText();
        ClickAction(UITipShareResult::kCloseAction);
        return text;
    }
    bool TakeGift()
    {
        if (control->uiGetGiftAds.IsEmpty())
            return false;
        ClickAction("UITipGetGift.OKBtn");
        return true;
    }
};

// At most one share gift a calendar day: the first share of a day pays the video gift, later ones
// that day share but pay nothing and say so; the next day pays again.
TEST_F(ShareResult, OneShareGiftPerCalendarDay)
{
    constexpr int64_t kMorning = 1'803'888'000; // 2027-03-01 08:00 UTC
    Clock::SetFixedNow(kMorning);
    Start();
    const int coins = Coins();
    ShareOnce();
    EXPECT_TRUE(TakeGift()) << "the day's first share pays";
    EXPECT_EQ(TakeResult(), std::nullopt);
    EXPECT_EQ(Coins(), coins + 10);
    for (int again = 0; again < 3; ++again) {
        Clock::SetFixedNow(kMorning + 3600 * (again + 1));
        ShareOnce();
        EXPECT_FALSE(TakeGift()) << "share " << again + 2 << " of the day paid";
        const std::optional<std::string> said = TakeResult();
        ASSERT_TRUE(said.has_value()) << "a share that pays nothing says nothing";
        EXPECT_NE(said->find("already yours"), std::string::npos) << *said;
    }
    EXPECT_EQ(Coins(), coins + 10);
    EXPECT_EQ(Events("FaceBookShare"),
              (std::vector<std::string>{"Enter", "Success", "Enter", "Success", "Enter", "Success", "Enter", "Success"}));

    Clock::SetFixedNow(kMorning + 24 * 3600);
    ShareOnce();
    EXPECT_TRUE(TakeGift()) << "the next day's first share pays";
    EXPECT_EQ(Coins(), coins + 20);
}

// A share the phone could not send tells the player why and pays nothing.
TEST_F(ShareResult, AFailedShareShowsItsError)
{
    shareError = "No network connection";
    Start();
    const int coins = Coins();
    ShareOnce();
    EXPECT_FALSE(TakeGift());
    Keep("share-failed");
    const std::optional<std::string> said = TakeResult();
    ASSERT_TRUE(said.has_value()) << "a failed share says nothing";
    EXPECT_NE(said->find("No network connection"), std::string::npos) << *said;
    EXPECT_EQ(Coins(), coins);
}

} // namespace
} // namespace bb::test
