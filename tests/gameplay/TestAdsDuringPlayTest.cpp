#include "gameplay/GameFixture.h"

#include "device/AdmobSdk.h"
#include "device/DesktopAdNetworks.h"
#include "device/TestAdRunner.h"

namespace bb::test {
namespace {

// A full-screen test ad of the emulated phone in the middle of a game: the game is paused the
// way the phone pauses it (application pause), so no ball moves and no input reaches the game;
// the back key closes the ad and nothing else.
class TestAdsDuringPlay : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        InstallPhone();
        auto made = std::make_unique<DesktopAdNetworks>(TestAdSettings::Parse(R"({"load_latency": 0})", "test"), 3);
        networks = made.get();
        DeviceBridge::SetAdNetworks(std::move(made));
    }
    std::vector<Vector3> FlyingPositions() const
    {
        std::vector<Vector3> at;
        for (const Ref<Ball>& b : game->mFlyBalls)
            if (b)
                at.push_back(b->GetGameObject()->GetWorldPosition());
        return at;
    }

    DesktopAdNetworks* networks = nullptr;
};

TEST_F(TestAdsDuringPlay, NoBallMovesAndNoInputReachesTheGameWhileAnInterstitialIsUp)
{
    Online(kShortPause, kTripleUp);
    ASSERT_NE(Boot(), nullptr);
    auto interstitial = networks->Admob().CreateInterstitial("unit-1");
    interstitial->LoadAd();
    WaitFullLane();
    TapGuide();
    ASSERT_LT(FramesUntil([&] { return game->mFlyBalls.size() >= 2; }, 600), 600);
    ASSERT_TRUE(interstitial->IsLoaded());

    interstitial->Show();
    Frames(1);
    ASSERT_NE(networks->Runner().Screen(), nullptr);
    const std::vector<Vector3> before = FlyingPositions();
    const int shots = game->mShootTimes;
    ASSERT_FALSE(before.empty());
    Frames(120);
    EXPECT_EQ(FlyingPositions(), before) << "the balls hang where they were";
    EXPECT_EQ(game->mShootTimes, shots) << "nothing is shot";

    // The game's pause button lies under the ad: a press there is the ad's.
    GameObject* pauseButton = EventSystem::FindControlByAction("UIGame.GamePause");
    ASSERT_NE(pauseButton, nullptr);
    ASSERT_TRUE(EventSystem::QueueClick(engine.GetInput(), pauseButton));
    Frames(30);
    EXPECT_EQ(Open("UIPause"), 0);
    EXPECT_FALSE(game->gamePause);
    EXPECT_EQ(FlyingPositions(), before);

    // The back key closes the ad and does not open the pause pop-up as well.
    PressBack();
    EXPECT_EQ(networks->Runner().Screen(), nullptr);
    Frames(40);
    EXPECT_EQ(Open("UIPause"), 0);
    EXPECT_FALSE(game->gamePause);
    EXPECT_NE(FlyingPositions(), before) << "the game goes on";

    // And with no ad up the same key pauses the game, as before.
    PressBack();
    Frames(30);
    EXPECT_EQ(Open("UIPause"), 1);
}

} // namespace
} // namespace bb::test
