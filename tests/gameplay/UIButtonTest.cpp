/*
 * Tests the game's button with simulated clicks and drags, using a scratch data folder. A click
 * must run the onClick listeners and, a few frames later, leave a one-shot play of the button's
 * clip in AudioSystem's record. A drag that the surrounding list takes over must do neither.
 */
#include "gameplay/UIButton.h"

#include "common/SingletonRegistry.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Templates.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Image.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "gameplay/AudioSourcePool.h"

#include "engine/TestScratchDir.h"
#include "engine/ui/UiTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bb::test {
namespace {

// The game's real sound folder; a fresh data folder (sound on).
class UIButtonTest : public UiFixture {
protected:
    UIButtonTest()
    {
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        mOldDataDir = Files::DataDir();
        Files::SetDataDir(mData.Path());
        ComponentRegistry::Get().Register<UIButton>();
        // Set after the singleton reset, so it applies to the pool that the test uses. The path is
        // put in front of the button's name: "btn_click.mp3" plays as "Sound/btn_click.mp3".
        AudioSourcePool::Instance()->defaultPath = "Sound/";
    }
    ~UIButtonTest() override
    {
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mOldDataDir);
    }
    ScratchDir mData;
    std::string mOldDataDir;
};

TEST_F(UIButtonTest, AClickPlaysTheClickSoundAndRunsTheButtonsActions)
{
    GameObject* node = Panel("Play", nullptr, {0, -200}, {200, 80});
    auto* button = node->AddComponent<UIButton>();
    EXPECT_EQ(button->mAudioName, "btn_click.mp3");
    std::vector<std::string> order;
    button->onClick.AddListener([&] {
        // The sound was asked for first: its load is already under way.
        order.push_back(AudioSourcePool::Instance()->IsAlive() ? "click" : "?");
    });
    Click({0, -200});
    // The listener runs within the click, so this holds at once, while the play is looked for only
    // after two more frames.
    EXPECT_EQ(order, std::vector<std::string>{"click"});
    engine.RunFrames(2);
    const auto& plays = AudioSystem::Ensure().GetPlays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "Sound/btn_click.mp3");
    EXPECT_TRUE(plays[0].oneShot);
}

TEST_F(UIButtonTest, AButtonWithItsOwnSoundPlaysItAndADragPlaysNothing)
{
    GameObject* list = Panel("List", nullptr, {0, 0}, {400, 400});
    list->AddComponent<ScrollRect>()->content = list; // drags go to the list
    auto* button = Panel("Shoot", list, {0, 0}, {200, 80})->AddComponent<UIButton>();
    // Replaces the default name that the button has after AddComponent.
    button->mAudioName = "shoot.wav";
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    Drag({0, 0}, {0, 60}, 3);
    engine.RunFrames(2);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(AudioSystem::Ensure().GetPlays().empty());

    // The button is 80 high, so after moving up by 60 it spans y 20 to 100 and this point is its
    // centre.
    Click({0, 60}); // the list moved with the drag; the button with it
    engine.RunFrames(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/shoot.wav"), 1);
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/btn_click.mp3"), 0);
}

} // namespace
} // namespace bb::test
