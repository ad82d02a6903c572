/*
 * Checks the game's sound player through the plays that AudioSystem records. Each effect case
 * clears that record, calls one Speaker method, compares the clip, volume and source, then calls
 * it again with game sound off. Two further tests cover the music switch and a Speaker placed in
 * the scene. Settings and singletons are global, so the fixture gives each test a scratch data
 * folder and puts the old one back afterwards.
 */
#include "gameplay/Speaker.h"

#include "gameplay/GameComponents.h"

#include "common/SingletonRegistry.h"
#include "data/DataSetting.h"
#include "engine/TestCaseName.h"
#include "engine/TestScratchDir.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>

#include <string>

namespace bb::test {
namespace {

class SpeakerTest : public ::testing::Test {
protected:
    SpeakerTest()
    {
        // Read before SetDataDir overwrites it, because the destructor needs it to put the folder
        // back.
        mOldDataDir = Files::DataDir();
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mData.Path());
        RegisterEngineComponents();
        RegisterGameComponents();
    }
    ~SpeakerTest() override
    {
        // A destructor body runs before the members are destroyed, so the old folder is set again
        // before mData goes.
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mOldDataDir);
    }

    Engine engine;
    ScratchDir mData;
    std::string mOldDataDir;
};

// onMusic picks the source that must play the clip: mMusic when true, mSound when false.
struct EffectCase {
    void (Speaker::*play)();
    const char* clip;
    bool onMusic;
};

class SpeakerEffectTest : public SpeakerTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(SpeakerEffectTest, PlaysItsClipOnceOnItsSourceWhileTheSoundIsOn)
{
    const EffectCase c = GetParam();
    Speaker* speaker = Speaker::Get();
    ASSERT_NE(speaker, nullptr);
    ASSERT_FALSE(speaker->mMusic.IsEmpty());
    ASSERT_FALSE(speaker->mSound.IsEmpty());
    AudioSystem& audio = AudioSystem::Ensure();
    audio.ClearPlays();

    (speaker->*c.play)();
    ASSERT_EQ(audio.GetPlays().size(), 1u);
    const AudioPlayRecord& play = audio.GetPlays()[0];
    EXPECT_EQ(play.clip, c.clip);
    EXPECT_TRUE(play.oneShot);
    EXPECT_FLOAT_EQ(play.volume, (c.onMusic ? speaker->mMusic : speaker->mSound)->GetVolume());
    EXPECT_EQ(play.source, (c.onMusic ? speaker->mMusic : speaker->mSound)->SourceId());

    // The switch goes off only after the first play, so a count still at 1 shows that the second
    // call added nothing.
    DataSetting::Instance()->SetGameSound(false);
    (speaker->*c.play)();
    EXPECT_EQ(audio.GetPlays().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, SpeakerEffectTest,
    ::testing::Values(EffectCase{&Speaker::PlayShoot, "Sound/shoot.wav", true},
                      EffectCase{&Speaker::PlayJump, "Sound/jump.wav", false},
                      EffectCase{&Speaker::PlayCollect, "Sound/collect.wav", true},
                      EffectCase{&Speaker::PlayDead, "Sound/dead.wav", false},
                      EffectCase{&Speaker::PlayGameOver, "Sound/gameover.ogg", false},
                      EffectCase{&Speaker::PlayHitDoubleSize, "Sound/hit_double_size.wav", false},
                      EffectCase{&Speaker::PlayHitDoubleBall, "Sound/hit_double_ball.wav", false},
                      EffectCase{&Speaker::PlayHitRankUp, "Sound/hit_rank_up.wav", false},
                      EffectCase{&Speaker::PlayHitCoin, "Sound/hit_coin.wav", false},
                      EffectCase{&Speaker::PlayShowGift, "Sound/show_gift.ogg", true}),
                         [](const ::testing::TestParamInfo<EffectCase>& i) {
                             return bb::test::CaseName(i.index, i.param.clip);
                         });

TEST_F(SpeakerTest, TheMusicIsGovernedByTheMusicSwitchAlone)
{
    Speaker* speaker = Speaker::Get();
    ASSERT_NE(speaker, nullptr);
    // Sound effects stay off for the whole test, so the music that starts below can't depend on
    // that switch.
    DataSetting::Instance()->SetGameSound(false);
    speaker->SetGameMusic(true);
    engine.Frame();
    EXPECT_TRUE(speaker->mMusic->IsPlaying());
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/music.ogg"), 1);
    speaker->SetGameMusic(false);
    EXPECT_FALSE(speaker->mMusic->IsPlaying());
}

TEST_F(SpeakerTest, TheScenesOwnSpeakerIsTheOneUsed)
{
    // The node is made before this test's first Get, which must then return it rather than another
    // Speaker.
    GameObject* node = GameObject::Create("Speaker");
    Speaker* placed = node->AddComponent<Speaker>();
    EXPECT_EQ(Speaker::Get(), placed);
    // Without sources it stays silent instead of failing.
    placed->PlayShowGift();
    EXPECT_EQ(AudioSystem::Ensure().GetPlays().size(), 0u);
}

} // namespace
} // namespace bb::test
