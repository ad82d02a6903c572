/*
 * Checks how the sound pool hands out audio sources, obeys the sound setting and finds or creates
 * its single instance. Each test starts with a cleared singleton registry, a scratch data folder
 * and a generated sound file. A request made through PlaySound shows up in the audio system's list
 * of plays only after frames have run, so the tests step the engine before they look. Which source
 * played is told by comparing source ids with the pool's own list.
 */
#include "gameplay/AudioSourcePool.h"

#include "common/SingletonRegistry.h"
#include "data/DataSetting.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"

#include "engine/TestScratchDir.h"
#include "engine/core/CoreTestUtil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bb::test {
namespace {

// A fresh run: empty data folder (sound on by default), no single instances yet, and a sound
// folder with a 0.2 s click.
class AudioSourcePoolTest : public ::testing::Test {
protected:
    AudioSourcePoolTest()
    {
        SingletonRegistry::ResetForTests();
        // The shared store is closed on both sides of the folder change, so that settings opened
        // from one folder are not carried into the other.
        PreferenceStore::CloseShared();
        mOldDataDir = Files::DataDir();
        Files::SetDataDir(mData.Path());
        res.Write("Sound/pop.wav", Wav(0.2f));
    }
    ~AudioSourcePoolTest() override
    {
        // The engine is a member and still exists while this body runs, so the registry lets go of
        // its instances before their objects are destroyed.
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mOldDataDir);
    }

    // Builds a silent mono 16-bit PCM file at 8000 samples a second. For 0.2 s that is 1600
    // samples or 3200 data bytes, and the RIFF size field holds 36 + 3200 = 3236.
    static std::string Wav(float seconds)
    {
        const uint32_t rate = 8000, data = static_cast<uint32_t>(seconds * 8000) * 2;
        std::string out = "RIFF";
        // Both helpers write the lowest byte first, as the format demands, whatever the byte order
        // of the machine.
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
        auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
        u32(36 + data);
        out += "WAVEfmt ";
        u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
        out += "data";
        u32(data);
        out.append(data, '\0');
        return out;
    }

    // Sets the folder put before each sound name, so "pop.wav" is played as "Sound/pop.wav". The
    // result can be null if there is no instance.
    AudioSourcePool* Pool()
    {
        AudioSourcePool* pool = AudioSourcePool::Instance();
        if (pool)
            pool->defaultPath = "Sound/";
        return pool;
    }

    ScratchDir mData;
    std::string mOldDataDir;
    TempResources res;
    Engine engine;
};

TEST_F(AudioSourcePoolTest, OverlappingSoundsGetTheirOwnSourcesAndIdleOnesAreReused)
{
    AudioSourcePool* pool = Pool();
    ASSERT_NE(pool, nullptr);
    pool->PlaySound("pop.wav");
    pool->PlaySound("pop.wav"); // a quick double click
    EXPECT_TRUE(AudioSystem::Ensure().GetPlays().empty()); // loading first
    engine.RunFrames(2);
    // This is a reference to the growing list, so the later size checks see new plays without
    // fetching it again.
    const auto& plays = AudioSystem::Ensure().GetPlays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].clip, "Sound/pop.wav");
    EXPECT_FLOAT_EQ(plays[0].volume, 1.0f);
    EXPECT_NE(plays[0].source, plays[1].source);
    ASSERT_EQ(pool->GetSources().size(), 2u);

    // Fifteen frames are 0.25 s at 60 frames a second, longer than the 0.2 s sound.
    engine.RunFrames(15); // both clicks are over
    pool->PlaySound("pop.wav");
    engine.RunFrames(2);
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(pool->GetSources().size(), 2u);
    // With both sources idle, the earliest in the pool's list is taken.
    EXPECT_EQ(plays[2].source, pool->GetSources()[0]->SourceId());

    pool->PlaySound("pop.wav"); // the first source is busy now: the second one takes it
    engine.RunFrames(2);
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_EQ(plays[3].source, pool->GetSources()[1]->SourceId());
    EXPECT_EQ(pool->GetSources().size(), 2u);
}

TEST_F(AudioSourcePoolTest, NothingPlaysWithTheSoundSettingOffOrForAMissingFile)
{
    AudioSourcePool* pool = Pool();
    DataSetting::Instance()->SetGameSound(false);
    pool->PlaySound("pop.wav");
    engine.RunFrames(3);
    EXPECT_TRUE(AudioSystem::Ensure().GetPlays().empty());
    // A refused request does not even create a source.
    EXPECT_TRUE(pool->GetSources().empty());

    DataSetting::Instance()->SetGameSound(true);
    pool->PlaySound("none.wav");
    engine.RunFrames(3);
    EXPECT_TRUE(AudioSystem::Ensure().GetPlays().empty());
    pool->PlaySound("pop.wav");
    engine.RunFrames(2);
    // Exactly one play shows two things: the request made while the sound was off was dropped, not
    // saved for later, and the missing file did not block the pool.
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/pop.wav"), 1);
}

TEST_F(AudioSourcePoolTest, TheSingleInstanceIsTakenFromTheSceneOrMadeOnce)
{
    GameObject* placed = GameObject::Create("Sounds");
    auto* inScene = placed->AddComponent<AudioSourcePool>();
    EXPECT_EQ(AudioSourcePool::Instance(), inScene);
    EXPECT_EQ(AudioSourcePool::Instance(), inScene);

    // The remembered instance and the placed object both have to go, or Instance could return the
    // old pool where a new one is wanted.
    SingletonRegistry::ResetForTests();
    GameObject::Destroy(placed);
    engine.Frame();
    AudioSourcePool* made = AudioSourcePool::Instance();
    ASSERT_NE(made, nullptr);
    // The name tells a pool made on demand from the one placed as "Sounds".
    EXPECT_EQ(made->GetGameObject()->GetName(), "(singleton) AudioSourcePool");
    EXPECT_EQ(AudioSourcePool::Instance(), made);
}

} // namespace
} // namespace bb::test
