#include "screens/ScreenTestFixture.h"

#include "device/AdmobSdk.h"
#include "device/DesktopAdNetworks.h"
#include "device/TestAdScreen.h"
#include "device/U3dAdsSdk.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/host/WindowHost.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Selectable.h"

#include "ui/UIDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bb::test {
namespace {

constexpr uint32_t kBannerBlue = 0x1D3557;
constexpr uint32_t kStillNavy = 0x16213E;
constexpr uint32_t kVideoBlack = 0x0B0B0F;

// The test ads of the emulated phone over the game's own home screen, drawn by the off-screen
// renderer as a player would see them. With BB_KEEP_SHOTS=DIR the pictures are also kept there.
class TestAdsOverScreens : public MainSceneFixture {
protected:
    void SetUp() override
    {
        MainSceneFixture::SetUp();
        host = WindowHost::Open(engine, {.mode = WindowHost::Mode::Headless});
        ASSERT_NE(host, nullptr);
        InstallPhone();
        // At 1/60 s a frame, the load latency of 0.2 s is 12 frames, so the 15-frame waits in the
        // tests cover it. Raising the latency means raising those waits too.
        auto made = std::make_unique<DesktopAdNetworks>(
            TestAdSettings::Parse(R"({"load_latency": 0.2, "init_latency": 0, "video_length": 6, "banner_refresh": 0})",
                                  "test"),
            7);
        // The raw pointer has to be read before the move empties `made`; from then on the bridge
        // owns the networks.
        networks = made.get();
        DeviceBridge::SetAdNetworks(std::move(made));
    }
    void TearDown() override
    {
        DeviceBridge::Uninstall();
        host.reset();
        MainSceneFixture::TearDown();
    }
    uint32_t PixelAt(int x, int y)
    {
        EXPECT_TRUE(host->GetRenderer().CaptureGameView(pixels));
        // The buffer is row by row, so (8, 1270) is index 1270 * width + 8, close to the bottom
        // left corner. The mask drops the top byte, which the colour constants leave at zero.
        return pixels[static_cast<size_t>(y) * Screen::kWidth + static_cast<size_t>(x)] & 0xFFFFFFu;
    }
    // The share of the view's pixels with this colour.
    double Share(uint32_t rgb)
    {
        EXPECT_TRUE(host->GetRenderer().CaptureGameView(pixels));
        size_t n = 0;
        for (uint32_t p : pixels)
            n += (p & 0xFFFFFFu) == rgb;
        return static_cast<double>(n) / static_cast<double>(pixels.size());
    }
    void Keep(const std::string& name)
    {
        if (const char* dir = std::getenv("BB_KEEP_SHOTS")) {
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(host->GetRenderer().SaveGameView(std::string(dir) + "/" + name + ".png"));
        }
    }
    // Pressed in the next frame, clicked in the one after, gone in the third.
    void Press(const std::string& action) { ClickAction(action, 3); }

    std::unique_ptr<WindowHost> host;
    DesktopAdNetworks* networks = nullptr;
    std::vector<uint32_t> pixels;
};

TEST_F(TestAdsOverScreens, TheBannerInterstitialAndVideoDrawAboveTheHomeScreen)
{
    LoadMain();
    // Taken before any ad is up, so that blue already on the home screen is not counted as banner.
    const double homeBlue = Share(kBannerBlue);

    auto banner =
        networks->Admob().CreateBannerView("ca-test-banner", AdmobSdk::AdSize::Banner, AdmobSdk::AdPosition::Bottom);
    banner->LoadAd();
    banner->Show();
    Frames(15);
    EXPECT_EQ(PixelAt(8, 1270), kBannerBlue);
    // 112 of 1280 rows are 0.0875 of the view; the accepted range of 0.03 to 0.09 leaves room for
    // a strip that is not blue throughout.
    EXPECT_NEAR(Share(kBannerBlue) - homeBlue, 0.06, 0.03) << "a strip of about 112 of 1280 rows";
    Keep("banner-home");

    auto interstitial = networks->Admob().CreateInterstitial("ca-test-interstitial");
    interstitial->LoadAd();
    Frames(15);
    interstitial->Show();
    Frames(2);
    EXPECT_GT(Share(kStillNavy), 0.4) << "the interstitial covers the home screen";
    EXPECT_EQ(PixelAt(8, 1270), kStillNavy) << "and the banner";
    Keep("interstitial");
    Press("TestAd.Close");
    EXPECT_EQ(PixelAt(8, 1270), kBannerBlue) << "the banner is back under it";
    EXPECT_TRUE(Home()->IsShow());

    U3dAdsSdk& u3d = networks->U3dAds();
    u3d.Initialize("u3d-test", false);
    u3d.IsReady("rewardedVideo");
    Frames(15);
    // Starts as Failed so that a Finished seen at the end can only have come from the callback.
    U3dAdsSdk::ShowResult result = U3dAdsSdk::ShowResult::Failed;
    bool ended = false;
    u3d.Show("rewardedVideo", [&](U3dAdsSdk::ShowResult r) {
        result = r;
        ended = true;
    });
    Frames(90);
    EXPECT_GT(Share(kVideoBlack), 0.3);
    Keep("video-playing");
    // With the 90 frames before, 390 frames or 6.5 s have passed, which is longer than the 6 s
    // video.
    Frames(300);
    Keep("video-ended");
    Press("TestAd.Close");
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, U3dAdsSdk::ShowResult::Finished);
    EXPECT_EQ(PixelAt(8, 1270), kBannerBlue);
}

// The lowest screen row (rows count up from the bottom of the 720 x 1280 view) that the part of
// a node's rectangle inside the game's own view reaches; nothing when none of it lies inside.
std::optional<float> LowestVisibleRow(const GameObject* node)
{
    const Rect r = node->GetLocalRect();
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f; // in canvas units
    for (Vector2 corner : {Vector2{r.x, r.y}, Vector2{r.x + r.width, r.y}, Vector2{r.x, r.y + r.height},
                           Vector2{r.x + r.width, r.y + r.height}}) {
        const Vector2 p = node->TransformPoint(corner) * Canvas::kUnitsPerWorldUnit;
        left = std::min(left, p.x), right = std::max(right, p.x), bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    }
    bottom = std::max(bottom, -Screen::kHeight * 0.5f);
    top = std::min(top, Screen::kHeight * 0.5f);
    if (bottom >= top || std::max(left, -Screen::kWidth * 0.5f) >= std::min(right, Screen::kWidth * 0.5f))
        return std::nullopt;
    return EventSystem::WorldToScreen(Vector2{left, bottom} * (1 / Canvas::kUnitsPerWorldUnit)).y;
}

// While a banner shows, no control of the screen in front and no part of the play field lies
// under it: the banner takes every touch on its strip, and the board, the shooter or a lost ball
// under it cannot be seen. Every control stays where a finger can press it.
TEST_F(TestAdsOverScreens, NoControlAndNoPartOfTheFieldLiesUnderTheBanner)
{
    LoadMain();
    auto banner =
        networks->Admob().CreateBannerView("ca-test-banner", AdmobSdk::AdSize::Banner, AdmobSdk::AdPosition::Bottom);
    banner->LoadAd();
    banner->Show();
    Frames(15);
    const GameObject* strip = engine.GetScene().Find("TestAds/Banners/TestAdBanner");
    ASSERT_NE(strip, nullptr);
    Vector2 stripCentre;
    ASSERT_TRUE(EventSystem::ScreenPointOf(strip, stripCentre));
    const Rect sr = strip->GetLocalRect();
    const float stripTop = EventSystem::WorldToScreen(strip->TransformPoint({sr.x, sr.y + sr.height})).y;
    ASSERT_GT(stripTop, 100.0f) << "the banner strip is about 112 rows high";
    ASSERT_LT(stripCentre.y, stripTop);

    auto expectAbove = [&](const std::string& screen, const GameObject* root, const std::vector<std::string>& field) {
        ASSERT_NE(root, nullptr) << screen;
        int controls = 0;
        for (Selectable* control : root->GetComponentsInChildren<Selectable>()) {
            const GameObject* node = control->GetGameObject();
            if (!node->ActiveInHierarchy() || !control->IsInteractable())
                continue;
            const std::optional<float> lowest = LowestVisibleRow(node);
            if (!lowest)
                continue;
            ++controls;
            EXPECT_GE(*lowest, stripTop - 0.5f) << screen << ": " << node->GetPath() << " reaches row " << *lowest
                                                << ", under the banner (rows below " << stripTop << ")";
        }
        EXPECT_GT(controls, 0) << screen;
        for (const std::string& path : field) {
            const GameObject* node = root->Find(path);
            ASSERT_NE(node, nullptr) << screen << ": " << path;
            const std::optional<float> lowest = LowestVisibleRow(node);
            ASSERT_TRUE(lowest.has_value()) << screen << ": " << path << " is out of view";
            EXPECT_GE(*lowest, stripTop - 0.5f) << screen << ": " << path << " lies under the banner";
        }
        Keep("banner-" + screen);
    };
    expectAbove("home", Home()->GetGameObject(), {});
    ClickAction("UIHome.ShowChallenge");
    ASSERT_TRUE(Challenge()->IsShow());
    expectAbove("challenges", Challenge()->GetGameObject(), {});
    EXPECT_TRUE(EventSystem::CanTouch(EventSystem::FindControlByAction("UITipChallenge.Play")));
    ClickAction("UITipChallenge.DoClose");
    ClickAction("UIHome.ShowTheme");
    ASSERT_TRUE(Theme()->IsShow());
    expectAbove("themes", Theme()->GetGameObject(), {});
    ClickAction("UITheme.DoClose");
    ClickAction("UIHome.ShowGame");
    const UIDialog* game = control->uiGame.Get();
    ASSERT_TRUE(game && game->IsShow());
    expectAbove("game", game->GetGameObject(), {"JumpBoard", "FieldArt/DeadZoneArt", "FieldArt/ShooterArt"});
}

// The back key on the home screen opens the quit flow; while an ad is up it only closes the ad.
TEST_F(TestAdsOverScreens, TheBackKeyThatClosesAnAdDoesNotReachTheHomeScreen)
{
    LoadMain();
    auto interstitial = networks->Admob().CreateInterstitial("ca-test-interstitial");
    interstitial->LoadAd();
    Frames(15);
    interstitial->Show();
    Frames(2);
    ASSERT_NE(networks->Runner().Screen(), nullptr);
    engine.GetInput().QueueKey(KeyCode::Escape, true);
    Frames(1);
    // The key is held for one whole frame before its release is queued.
    engine.GetInput().QueueKey(KeyCode::Escape, false);
    // A full settle time, so that a quit dialog opened by mistake would be there to find.
    Frames(kSettle);
    EXPECT_EQ(networks->Runner().Screen(), nullptr);
    EXPECT_EQ(engine.GetScene().FindByName("UIQuitWindow"), nullptr) << "no quit dialog";

    // Without an ad the same key opens it.
    engine.GetInput().QueueKey(KeyCode::Escape, true);
    Frames(1);
    engine.GetInput().QueueKey(KeyCode::Escape, false);
    Frames(kSettle);
    EXPECT_NE(engine.GetScene().FindByName("UIQuitWindow"), nullptr);
}

} // namespace
} // namespace bb::test
