/*
 * Tests the screen controller on a small canvas of its own: start-up of the services, pop-ups, ad
 * rewards, pause, music and hit effects. SetUp moves the shared state to scratch folders, copies
 * in a few real resources and writes simple pop-up templates. Boot instantiates the canvas, which
 * starts the services, and the first engine frame then brings in the home screen that pop-ups take
 * as their parent. From there the tests call the controller's methods or broadcast ad messages,
 * and read the result from its references, the coin balance and the log.
 */
#include "screens/UIControl.h"

#include "gameplay/AudioSourcePool.h"
#include "gameplay/GameComponents.h"
#include "gameplay/Speaker.h"
#include "gameplay/WidgetPool.h"
#include "monetisation/AdSdk.h"

#include "common/MessageBus.h"
#include "common/SingletonRegistry.h"
#include "data/DataSetting.h"
#include "data/DataUser.h"
#include "device/AnalyticsAgent.h"
#include "device/DeviceBridge.h"
#include "device/DesktopActivity.h"
#include "engine/TestScratchDir.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreTestUtil.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/TweenAnimation.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bb::test {
namespace {

struct Event {
    std::string key, value;
};

class RecordingAnalytics : public AnalyticsAgent {
public:
    explicit RecordingAnalytics(std::vector<Event>* out) : mOut(out) {}
    void OnEvent(const std::string& key, const std::string& value) override { mOut->push_back({key, value}); }

private:
    // Not owned: the vector must live for as long as the bridge holds this agent.
    std::vector<Event>* mOut;
};

// A pop-up template with one 0.3 s entry animation, standing in for the game's own pop-up
// layouts; its component is the pop-up's own class (named like the template).
std::string PopupTemplate(const std::string& name)
{
    // In a fmt string doubled braces print as single ones, so only {0} is filled in. For
    // "UIOption" it gives both the object's name and its component type. The entry in "anims"
    // names the child that carries the animation.
    return fmt::format(R"({{"name": "{0}", "rect": {{"anchorMin": [0, 0], "anchorMax": [1, 1]}},
        "components": [{{"type": "{0}", "anims": ["Window"]}}],
        "children": [{{"name": "Window", "rect": {{"sizeDelta": [400, 300]}},
          "components": [{{"type": "TweenAnimation", "property": "scale", "from": [0, 0, 1], "to": [1, 1, 1],
                           "duration": 0.3}}]}}]}})",
                       name);
}

// The main canvas of a test scene: the controller, a home screen with an entry animation and a
// game screen that the layout left visible.
constexpr const char* kMainTemplate = R"({"name": "Canvas",
    "components": [{"type": "Canvas"}, {"type": "UIControl", "uiHome": "Home", "uiGame": "Game"}],
    "children": [
      {"name": "Home", "active": false, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
       "components": [{"type": "UIDialog", "anims": ["Title"]}],
       "children": [{"name": "Title", "components": [{"type": "TweenAnimation", "duration": 0.3}]}]},
      {"name": "Game", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]}, "components": [{"type": "UIDialog"}]}]})";

class UIControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old folder is remembered first, for TearDown. Singletons and the shared store are
        // dropped before the folder changes, so that no record loaded from the old one lives on in
        // the test.
        mOldDataDir = Files::DataDir();
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mData.Path());
        MessageBus::Clear();
        RegisterEngineComponents();
        RegisterGameComponents();
        namespace fs = std::filesystem;
        const fs::path real(mRealRoot), mine(resources.Root());
        fs::copy(real / "Sound", mine / "Sound", fs::copy_options::recursive);
        for (const char* file : {"Prefabs/ef_hit_HitJump.json", "Prefabs/Speaker.json", "Textures/ParticleSpark.png",
                                 "Textures/HitRing.png"}) {
            fs::create_directories((mine / file).parent_path());
            fs::copy_file(real / file, mine / file);
        }
        // UIPause is not in this list, and the test of a pop-up without a template depends on
        // that.
        for (const char* name : {"UIOption", "UITipGetGift", "UITipVideoOpen", "UITipVideoUnavailable"})
            resources.Write(std::string("Prefabs/") + name + ".json", PopupTemplate(name));
        resources.Write("Prefabs/TestMain.json", kMainTemplate);
        GameObject::Create("Camera")->AddComponent<Camera>();
    }
    void TearDown() override
    {
        DeviceBridge::Uninstall();
        MessageBus::Clear();
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mOldDataDir);
        // The fixed time is shared by the whole process and would otherwise carry over into the
        // next test.
        Clock::SetFixedNow(std::nullopt);
    }

    // Returns null if the template cannot be instantiated. It uses EXPECT because gtest's fatal
    // ASSERT macros only work in functions returning void, so callers assert on the result
    // instead.
    UIControl* Boot()
    {
        GameObject* main = Templates::Instantiate("Prefabs/TestMain");
        EXPECT_NE(main, nullptr);
        control = main ? main->GetComponent<UIControl>() : nullptr;
        return control;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.Frame();
    }
    int Coins() const { return DataUser::Instance()->GetDataUser().coins; }
    int CanvasChildren(const std::string& name) const
    {
        int n = 0;
        // Needs a successful Boot, as `control` is used unchecked. A child that is already
        // destroyed but still listed is not counted.
        for (const GameObject* child : control->GetCanvasObject()->GetChildren())
            n += child->GetName() == name && child->IsAlive() ? 1 : 0;
        return n;
    }

    Engine engine;
    // Members are initialised in the order they are declared. This must stay above `resources`, so
    // that the real root is read before the temporary one is made; SetUp copies from the one to
    // the other.
    std::string mRealRoot = Resources::Root();
    TempResources resources;
    ScratchDir mData;
    std::string mOldDataDir;
    UIControl* control = nullptr;
};

TEST_F(UIControlTest, StartsTheServicesAndShowsTheHomeScreenBeforeTheFirstFrame)
{
    // Set to something other than 60 first, so that the 60 below can only come from the start-up.
    Time::SetTargetFrameRate(30);
    LogCapture log;
    ASSERT_NE(Boot(), nullptr);
    EXPECT_EQ(Time::TargetFrameRate(), 60);
    EXPECT_EQ(UIControl::gUIControl.Get(), control);
    ASSERT_NE(AdSdk::Existing(), nullptr);
    EXPECT_TRUE(AdSdk::Existing()->IsInited());
    EXPECT_EQ(AdSdk::Existing()->GetCanvasGo(), control->GetGameObject());
    ASSERT_NE(WidgetPool::Existing(), nullptr);
    EXPECT_EQ(WidgetPool::Existing()->hitEffects.size(), 10u);
    for (const Ref<GameObject>& effect : WidgetPool::Existing()->hitEffects)
        EXPECT_FALSE(effect->ActiveSelf());
    EXPECT_EQ(AudioSourcePool::Instance()->defaultPath, "Sound/");
    // Exactly one listener for each message; a second one would handle the same reward twice.
    EXPECT_EQ(MessageBus::ListenerCount(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE), 1u);
    EXPECT_EQ(MessageBus::ListenerCount(AdSdk::MESSAGE_REWARDED_DOWNLOAD_COMPLETE), 1u);
    // Boot alone leaves the game screen showing, as the layout has it. The first frame hides it
    // and brings in the home screen.
    EXPECT_TRUE(control->uiGame->IsShow());

    engine.Frame();
    EXPECT_FALSE(control->uiGame->IsShow());
    EXPECT_TRUE(control->uiHome->IsShow());
    EXPECT_EQ(control->mCurrentTopDialog.Get(), control->uiHome.Get());
    EXPECT_TRUE(control->uiHome->anims[0]->IsPlaying());
    // The template names only uiHome and uiGame; a screen that is not there is logged and start-up
    // goes on.
    EXPECT_TRUE(log.Contains("UIControl: no uiChallenge screen in this scene"));
}

TEST_F(UIControlTest, APopupRequestedTwiceOpensOnceAndAFreshOneAfterTheFirstIsGone)
{
    ASSERT_NE(Boot(), nullptr);
    engine.Frame();
    control->ShowOption();
    control->ShowOption();
    EXPECT_EQ(CanvasChildren("UIOption"), 1);
    // A copy of the reference, because the controller's own field is emptied when the pop-up goes.
    const Ref<UIFloatDialog> first = control->uiOption;
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(first->floatParentDialog.Get(), control->uiHome.Get());
    EXPECT_EQ(control->mCurrentTopDialog.Get(), first.Get());

    // 30 frames are 0.5 s, enough for the 0.3 s entry animation to end before the close.
    Frames(30);
    first->Close(true);
    // The parent is on top again as soon as Close is called, with no frame in between.
    EXPECT_EQ(control->mCurrentTopDialog.Get(), control->uiHome.Get());
    Frames(30);
    EXPECT_TRUE(control->uiOption.IsEmpty());
    control->ShowOption();
    ASSERT_FALSE(control->uiOption.IsEmpty());
    // The old reference keeps its id after its pop-up has gone, so the two pop-ups can still be
    // told apart.
    EXPECT_NE(control->uiOption.Id(), first.Id());
}

TEST_F(UIControlTest, APopupWithoutTemplateIsALoggedErrorAndLeavesItsFieldEmpty)
{
    ASSERT_NE(Boot(), nullptr);
    engine.Frame();
    LogCapture log;
    control->ShowPause();
    engine.Frame();
    EXPECT_TRUE(control->uiPause.IsEmpty());
    // Two messages are expected: one with the template path that failed, and one from the
    // controller with the pop-up's name.
    EXPECT_TRUE(log.Contains("UIDialog: no dialog template 'Prefabs/UIPause'"));
    EXPECT_TRUE(log.Contains("UIControl: pop-up 'UIPause' is not available"));
}

TEST_F(UIControlTest, ARewardWhileItsGiftPopupIsOpenAddsNothing)
{
    ASSERT_NE(Boot(), nullptr);
    engine.Frame();
    int refreshes = 0;
    MessageBus::AddListener("UPDATE_COINS", [&] { ++refreshes; });
    const int before = Coins();

    MessageBus::Broadcast(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE);
    EXPECT_EQ(Coins(), before + 10);
    EXPECT_EQ(refreshes, 1);
    ASSERT_FALSE(control->uiGetGiftAds.IsEmpty());
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/show_gift.ogg"), 1);

    // The gift pop-up from the first message is still open, so this one pays nothing, refreshes
    // nothing and opens nothing.
    MessageBus::Broadcast(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE);
    EXPECT_EQ(Coins(), before + 10);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(CanvasChildren("UITipGetGift"), 1);

    // The download gift has its own pop-up and amount.
    MessageBus::Broadcast(AdSdk::MESSAGE_REWARDED_DOWNLOAD_COMPLETE);
    // 10 for the video plus 5 for the download. The open video gift does not block the download
    // gift, as each has its own reference.
    EXPECT_EQ(Coins(), before + 15);
    EXPECT_EQ(refreshes, 2);

    // Once the video gift has closed, the next video pays again.
    Frames(30);
    // With false, the field is already empty on the next line, without waiting for any frames.
    control->uiGetGiftAds->Close(false);
    EXPECT_TRUE(control->uiGetGiftAds.IsEmpty());
    MessageBus::Broadcast(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE);
    // 10 + 5 + 10: the video pays again although the download gift has not been closed.
    EXPECT_EQ(Coins(), before + 25);
    EXPECT_EQ(DataUser::Instance()->GetDataUser().coins, Coins());
}

TEST_F(UIControlTest, AVideoRewardClosesTheVideoOpeningPopupAtOnce)
{
    ASSERT_NE(Boot(), nullptr);
    engine.Frame();
    int rewarded = 0;
    control->ShowVideoOpen([&] { ++rewarded; });
    control->ShowVideoOpen([&] { rewarded += 100; }); // already open: ignored, callback too
    // The callback runs inside the first call, before any frame. Had the second one run too, this
    // would be 101.
    EXPECT_EQ(rewarded, 1);
    ASSERT_FALSE(control->uiVideoOpen.IsEmpty());

    MessageBus::Broadcast(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE);
    EXPECT_TRUE(control->uiVideoOpen.IsEmpty());
    ASSERT_FALSE(control->uiGetGiftAds.IsEmpty());
    // The gift hangs on the home screen and not on the video pop-up, which has just been closed.
    EXPECT_EQ(control->uiGetGiftAds->floatParentDialog.Get(), control->uiHome.Get());
}

TEST_F(UIControlTest, TheVideoUnavailableTipReportsTheRefusedVideoOnThePhoneOnly)
{
    std::vector<Event> events;
    DeviceBridge::Install(std::make_unique<DesktopActivity>("com.bounceback.test", "Test", std::vector<std::string>{}),
                          std::make_unique<RecordingAnalytics>(&events));
    ASSERT_NE(Boot(), nullptr);
    engine.Frame();
    control->ShowVideoUnavailable();
    // The tip is already open, so the second request reports nothing and the count stays at one.
    control->ShowVideoUnavailable();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, "UmengClickToWatchVideo");
    EXPECT_EQ(events[0].value, "False");

    DeviceBridge::Uninstall();
    // Closed first, as a request made while the tip is open would be ignored and show nothing
    // about the missing bridge.
    control->uiVideoUnavailable->Close(false);
    control->ShowVideoUnavailable();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(control->uiVideoUnavailable.IsEmpty());
}

TEST_F(UIControlTest, PauseAndResumeReachTheAdManager)
{
    ASSERT_NE(Boot(), nullptr);
    engine.Frame();
    Clock::SetFixedNow(1'800'000'000);
    engine.SetApplicationPaused(true);
    // Read while the clock stands still, so it is the very time the pause was stamped with.
    const std::string pausedAt = Clock::LocalNow().ToString();
    EXPECT_EQ(AdSdk::Existing()->GetPauseDT().ToString(), pausedAt);
    // Back ten minutes later: the resume reaches the ad manager as a resume, not as another
    // pause, so the pause time it measures the time away from stays where the pause put it.
    Clock::SetFixedNow(1'800'000'600);
    engine.SetApplicationPaused(false);
    EXPECT_FALSE(engine.IsApplicationPaused());
    EXPECT_EQ(AdSdk::Existing()->GetPauseDT().ToString(), pausedAt);
    // Shows that the clock did move; otherwise the unchanged pause time above would prove nothing.
    EXPECT_NE(Clock::LocalNow().ToString(), pausedAt);
}

TEST_F(UIControlTest, TheMusicFollowsTheStoredSetting)
{
    // Stored before Boot, so that the start-up already finds the music switched off.
    DataSetting::Instance()->SetGameMusic(false);
    ASSERT_NE(Boot(), nullptr);
    Speaker* speaker = Speaker::Get();
    ASSERT_NE(speaker, nullptr);
    ASSERT_FALSE(speaker->mMusic.IsEmpty());
    engine.Frame();
    EXPECT_FALSE(speaker->mMusic->IsPlaying());
    DataSetting::Instance()->SetGameMusic(true);
    // The test applies each changed setting through this call. The start of the music is checked
    // after a frame, its stop right away.
    control->ControlGameMusic();
    engine.Frame();
    EXPECT_TRUE(speaker->mMusic->IsPlaying());
    DataSetting::Instance()->SetGameMusic(false);
    control->ControlGameMusic();
    EXPECT_FALSE(speaker->mMusic->IsPlaying());
}

TEST_F(UIControlTest, AHitEffectBurstsWhiteWhereTheBallTouched)
{
    ASSERT_NE(Boot(), nullptr);
    engine.Frame();
    // Red goes in, yet the particles must come out white: the green part checked below is 1, where
    // red would have left 0.
    control->ShowHitEffect({1.5f, -3.0f, 0}, Color{1, 0, 0, 1});
    // One of the ten pooled effects has been taken out for this hit.
    ASSERT_EQ(WidgetPool::Existing()->hitEffects.size(), 9u);
    GameObject* effect = nullptr;
    // The effect in use is still a child of the pool's object. The waiting ones are inactive, so
    // the active child is the one just shown.
    for (GameObject* child : WidgetPool::Existing()->GetGameObject()->GetChildren())
        if (child->ActiveSelf())
            effect = child;
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->GetWorldPosition().x, 1.5f);
    EXPECT_FLOAT_EQ(effect->GetWorldPosition().y, -3.0f);
    const auto systems = effect->GetComponentsInChildren<ParticleSystem>();
    ASSERT_EQ(systems.size(), 2u);
    for (const ParticleSystem* particles : systems) {
        EXPECT_EQ(particles->startColor.g, 1.0f);
        EXPECT_GT(particles->ParticleCount(), 0);
    }
}

} // namespace
} // namespace bb::test
