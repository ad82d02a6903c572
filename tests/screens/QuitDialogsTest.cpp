#include "screens/AdsOverScreensFixture.h"

#include "promotion/AssetDownloader.h"
#include "promotion/SelfAdQuitDialog.h"

#include "common/Utils.h"
#include "device/DesktopStoreSheet.h"
#include "engine/TestCaseName.h"
#include "engine/render/RawImage.h"
#include "engine/render/Text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bb::test {
namespace {

// The home screen's back key with the own promotion and a test banner: the promotion's quit
// dialog, drawn by the off-screen renderer.
class QuitDialogs : public AdsOverScreens {
protected:
    void StartWithBannerAndPromotion()
    {
        StartWithAds({{"ad_provider", "admob=1;own=1"},
                      {"ad_opts", "banner_on=1;full_on=1;rewardedvideo_on=1"},
                      {"banner_opts", "admob_b=1"},
                      {"admob_ids", "admob_b=strip"},
                      {"own_opts", kOwnOpts},
                      {"app_opts", "switch_menu=0"}});
        ASSERT_TRUE(FramesUntil([&] { return VisibleBanners() == 1; })) << "no banner came";
        SelfAd* catalogue = SelfAd::Instance();
        AssetDownloader* downloader = AssetDownloader::Instance();
        ASSERT_TRUE(FramesUntil([&] {
            return catalogue->IsShowAd() && catalogue->IsFetchDone() && downloader->QueuedCount() == 0 &&
                   !downloader->IsRunning() && catalogue->PendingPictureChecks() == 0;
        }))
            << "the promotion did not load";
        Frames(10);
    }
    void PressBack()
    {
        engine.GetInput().QueueKey(KeyCode::Escape, true);
        engine.Frame();
        engine.GetInput().QueueKey(KeyCode::Escape, false);
        Frames(kSettle);
    }
    SelfAdQuitDialog* OpenQuit()
    {
        PressBack();
        SelfAdQuitDialog* found = nullptr;
        for (GameObject* child : control->GetCanvasObject()->GetChildren())
            if (auto* dialog = child->IsAlive() ? child->GetComponent<SelfAdQuitDialog>() : nullptr)
                found = dialog->IsShow() ? dialog : found;
        return found;
    }
    // "market://details?id=X&referrer=..." -> "X".
    static std::string AppOf(const std::string& url)
    {
        const size_t at = url.find("id=");
        if (at == std::string::npos)
            return {};
        const size_t end = url.find('&', at);
        return url.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
    }
};

// However the player stays in the game (its "Play on" button, its close button, the back key),
// the banner that the dialog hid comes back as the dialog goes.
enum class Stay { PlayOn, CloseButton, BackKey };

class QuitDialogBannerTest : public QuitDialogs, public ::testing::WithParamInterface<Stay> {};

TEST_P(QuitDialogBannerTest, TheBannerComesBackWhenThePlayerStays)
{
    StartWithBannerAndPromotion();
    const std::string way = GetParam() == Stay::PlayOn        ? "play-on"
                            : GetParam() == Stay::CloseButton ? "close-button"
                                                              : "back-key";
    Keep("quit-" + way + "-0-home-with-banner");
    SelfAdQuitDialog* dialog = OpenQuit();
    ASSERT_NE(dialog, nullptr) << "the back key did not open the promotion's quit dialog";
    EXPECT_EQ(VisibleBanners(), 0) << "the banner stays up under the dialog";
    Keep("quit-" + way + "-1-dialog-open");
    switch (GetParam()) {
    case Stay::PlayOn:
        ClickAction(SelfAdQuitDialog::kMoreAction);
        break;
    case Stay::CloseButton:
        ClickAction(SelfAdQuitDialog::kCancelAction);
        break;
    case Stay::BackKey:
        PressBack();
        break;
    }
    Frames(10);
    EXPECT_TRUE(Home()->IsShow());
    EXPECT_EQ(VisibleBanners(), 1) << "the banner did not come back after the quit dialog";
    Keep("quit-" + way + "-2-closed-banner-back");
    // And it stays: a second round ends the same way.
    ASSERT_NE(OpenQuit(), nullptr);
    ClickAction(SelfAdQuitDialog::kMoreAction);
    Frames(10);
    EXPECT_EQ(VisibleBanners(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitDialogBannerTest, ::testing::Values(Stay::PlayOn, Stay::CloseButton, Stay::BackKey),
                         [](const ::testing::TestParamInfo<Stay>& i) {
                             return std::string(i.param == Stay::PlayOn        ? "PlayOn"
                                                : i.param == Stay::CloseButton ? "CloseButton"
                                                                               : "BackKey");
                         });

// Without the own promotion the back key asks with the plain quit dialog, which leaves the banner
// as it is: up while it asks, and still up when the player stays.
TEST_F(QuitDialogs, ThePlainQuitDialogLeavesTheBannerUp)
{
    StartWithAds({{"ad_provider", "admob=1"},
                  {"ad_opts", "banner_on=1"},
                  {"banner_opts", "admob_b=1"},
                  {"admob_ids", "admob_b=strip"},
                  {"app_opts", "switch_menu=0"}});
    ASSERT_TRUE(FramesUntil([&] { return VisibleBanners() == 1; })) << "no banner came";
    PressBack();
    ASSERT_NE(EventSystem::FindControlByAction("UIQuitWindow.Close"), nullptr) << "no plain quit dialog";
    EXPECT_EQ(VisibleBanners(), 1);
    Keep("quit-plain-1-dialog-open");
    ClickAction("UIQuitWindow.Close");
    EXPECT_TRUE(Home()->IsShow());
    EXPECT_EQ(VisibleBanners(), 1);
    Keep("quit-plain-2-closed");
}

// Its Exit on a phone that cannot send the game behind other apps (this headless one has no
// window) ends the game instead of doing nothing visible.
TEST_F(QuitDialogs, ExitEndsTheGameWhereItCannotGoToTheBackground)
{
    StartWithBannerAndPromotion();
    ASSERT_NE(OpenQuit(), nullptr);
    ASSERT_FALSE(engine.QuitRequested());
    ClickAction(SelfAdQuitDialog::kExitAction);
    EXPECT_TRUE(engine.QuitRequested()) << "Exit left the game running";
}

// An app installed from the quit dialog's store page is not promoted again: coming back from the
// store re-reads the installed apps, so no later quit dialog (nor own interstitial) picks it.
TEST_F(QuitDialogs, AnAppInstalledFromTheQuitDialogIsNotPromotedAgain)
{
    StartWithBannerAndPromotion();
    SelfAdQuitDialog* dialog = OpenQuit();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->adUnit.has_value());
    const std::string app = AppOf(dialog->adUnit->url);
    ASSERT_FALSE(app.empty()) << dialog->adUnit->url;
    auto* phone = dynamic_cast<DesktopActivity*>(DeviceBridge::GetActivity());
    phone->SetAppTitleLookup(&SelfAd::TitleOfApp); // as the launcher sets it
    Click(dialog->uiAdImage->GetGameObject(), 3);
    DesktopStoreSheet& store = phone->GetStore();
    ASSERT_TRUE(store.IsOpen());
    ASSERT_EQ(store.GetPackageId(), app);
    // The store page names the app as the catalogue does ("Pebble Pilot"), not from its id.
    const Text* name = store.GetRoot()->Find("Sheet/Name")->GetComponent<Text>();
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(SelfAd::TitleOfApp(app).empty());
    EXPECT_EQ(name->GetText(), SelfAd::TitleOfApp(app));
    EXPECT_NE(name->GetText(), DesktopStoreSheet::DisplayNameOf(app));
    Keep("store-sheet-catalogue-title");
    ClickAction(DesktopStoreSheet::kInstallAction, 3);
    Frames(5);
    ASSERT_FALSE(store.IsOpen());
    ClickAction(SelfAdQuitDialog::kMoreAction);

    std::set<std::string> promoted;
    for (int i = 0; i < 300; ++i) {
        if (const auto unit = SelfAd::Instance()->GetAvaiableAd("quit", true))
            promoted.insert(AppOf(unit->url));
        if (const auto unit = SelfAd::Instance()->GetAvaiableAd("interstitial", true))
            promoted.insert(AppOf(unit->url));
    }
    EXPECT_GT(promoted.size(), 2u) << "the other apps are still promoted";
    EXPECT_EQ(promoted.count(app), 0u) << app << " was installed and is still promoted";
    for (int round = 0; round < 5; ++round) {
        SelfAdQuitDialog* again = OpenQuit();
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(again->adUnit.has_value());
        EXPECT_NE(AppOf(again->adUnit->url), app);
        ClickAction(SelfAdQuitDialog::kMoreAction);
    }
}

} // namespace
} // namespace bb::test
