/*
 * Checks audio playback without a sound device, using the null output and the audio system's
 * record of plays. The fixture writes small WAV files into a temporary resource folder. The tests
 * load them as clips, play them through AudioSource components, and advance game time by running
 * engine frames at 60 per second. Results are then read from the source, from the play record or
 * from captured log lines. No test waits in real time, so lengths are counted in frames.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"

#include "engine/core/CoreTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace bb::test {
namespace {

// A mono 16-bit PCM WAV file of `seconds` of silence at 8 kHz.
std::string Wav(float seconds)
{
    const uint32_t rate = 8000;
    const uint32_t samples = static_cast<uint32_t>(seconds * static_cast<float>(rate));
    // Two bytes for each sample: half a second gives 4000 samples and 8000 data bytes.
    const uint32_t data = samples * 2;
    std::string out;
    // WAV numbers are little-endian, so the lowest byte goes out first whatever the byte order of
    // the machine.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    out += "RIFF";
    // The RIFF size leaves out its own 8-byte chunk header: 36 remaining header bytes plus the
    // data, 8036 for half a second, in a file of 8044 bytes.
    u32(36 + data);
    out += "WAVEfmt ";
    // The format chunk holds 16 bytes: PCM, one channel, the sample rate, bytes per second, bytes
    // per sample frame and bits per sample. These must agree with the data written below.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    out.append(data, '\0');
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    AudioTest()
    {
        res.Write("Sound/half.wav", Wav(0.5f));
        res.Write("Sound/tick.wav", Wav(0.1f));
        res.Write("Sound/broken.wav", "not a sound at all");
    }
    AudioSource* Source(const char* name = "Speaker")
    {
        return GameObject::Create(name)->AddComponent<AudioSource>();
    }
    // Declared ahead of the engine, so the folder is set up first and outlives the engine when the
    // members are destroyed in reverse order.
    TempResources res;
    Engine engine;
};

TEST_F(AudioTest, HeadlessRunsUseTheNullOutputAndRecordEveryPlay)
{
    AudioSystem& audio = AudioSystem::Ensure();
    EXPECT_TRUE(audio.IsNullOutput());
    EXPECT_STREQ(audio.OutputName(), "null");

    AudioSource* source = Source();
    source->SetClip(AudioClip::Load("Sound/half.wav"));
    ASSERT_NE(source->GetClip(), nullptr);
    EXPECT_NEAR(source->GetClip()->GetLength(), 0.5f, 1e-3);
    source->SetVolume(0.8f);
    source->Play();
    source->PlayOneShot(AudioClip::Load("Sound/tick.wav"), 0.5f);

    ASSERT_EQ(audio.GetPlays().size(), 2u);
    const AudioPlayRecord& main = audio.GetPlays()[0];
    EXPECT_EQ(main.clip, "Sound/half.wav");
    EXPECT_EQ(main.source, source->SourceId());
    EXPECT_FLOAT_EQ(main.volume, 0.8f);
    EXPECT_FALSE(main.oneShot);
    const AudioPlayRecord& shot = audio.GetPlays()[1];
    EXPECT_EQ(shot.clip, "Sound/tick.wav");
    // A one-shot's own scale is multiplied by the source's volume: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(shot.volume, 0.4f);
    EXPECT_TRUE(shot.oneShot);
    EXPECT_EQ(audio.CountPlays("Sound/half.wav"), 1);
}

TEST_F(AudioTest, ASourcePlaysForItsClipsLengthInGameTime)
{
    AudioSource* source = Source();
    source->SetClip(AudioClip::Load("Sound/half.wav"));
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    // One frame short of the clip's end: 29 / 60 is about 0.483 s.
    engine.RunFrames(29);
    EXPECT_TRUE(source->IsPlaying());
    engine.Frame(); // 30 frames = 0.5 s
    EXPECT_FALSE(source->IsPlaying());

    // A one-shot keeps the source busy too; Stop silences every voice.
    source->PlayOneShot(AudioClip::Load("Sound/tick.wav"));
    EXPECT_TRUE(source->IsPlaying());
    source->Play();
    // Ten frames are about 0.167 s, so the 0.1 s one-shot has run out and the half-second clip
    // alone keeps the source busy.
    engine.RunFrames(10);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, LoopingSourcePlaysUntilStoppedOrDisabled)
{
    AudioSource* music = Source("Music");
    music->SetClip(AudioClip::Load("Sound/tick.wav"));
    music->loop = true;
    music->stream = true;
    music->Play();
    // Two seconds are twenty lengths of the 0.1 s clip, so only looping can keep it playing.
    engine.RunFrames(120);
    EXPECT_TRUE(music->IsPlaying());
    music->SetEnabled(false);
    EXPECT_FALSE(music->IsPlaying());
    LogCapture log;
    music->Play(); // a disabled source does not play
    EXPECT_TRUE(log.Contains("AudioSource: 'Music' cannot play while it is disabled"));
    // Neither the repeats of the loop nor the refused second call add to the count.
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/tick.wav"), 1);
}

TEST_F(AudioTest, GlobalVolumeIsClampedAndRecordedWithEachPlay)
{
    AudioSource* source = Source();
    AudioListener::SetVolume(0.25f);
    source->PlayOneShot(AudioClip::Load("Sound/tick.wav"));
    AudioListener::SetVolume(3);
    EXPECT_FLOAT_EQ(AudioListener::GetVolume(), 1);
    // NaN fails every comparison, so a plain range check could let it through. The volume must
    // still read 1 afterwards.
    AudioListener::SetVolume(NAN);
    EXPECT_FLOAT_EQ(AudioListener::GetVolume(), 1);
    // The record holds the global volume at the moment of the play, so the later changes leave its
    // 0.25 alone.
    EXPECT_FLOAT_EQ(AudioSystem::Ensure().GetPlays().at(0).globalVolume, 0.25f);
}

TEST_F(AudioTest, MissingOrBrokenFilesGiveNoClipAndOneLogLine)
{
    LogCapture log;
    EXPECT_EQ(AudioClip::Load("Sound/none.wav"), nullptr);
    EXPECT_EQ(AudioClip::Load("Sound/none.wav"), nullptr);
    // Two failed loads of the same name share one log line, so a sound requested over and over
    // does not flood the log.
    EXPECT_EQ(log.Count("AudioSystem: no sound 'Sound/none.wav'"), 1);
    EXPECT_EQ(AudioClip::Load("Sound/broken.wav"), nullptr);
    EXPECT_EQ(AudioClip::Load("../outside.wav"), nullptr);
    AudioSource* source = Source();
    source->PlayOneShot(nullptr);
    EXPECT_TRUE(AudioSystem::Ensure().GetPlays().empty());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, FileAddressesLoadNextFrameOnlyInsideTheResourceFolder)
{
    AudioSystem& audio = AudioSystem::Ensure();
    auto good = audio.LoadClipAsync("file://" + res.Root() + "/Sound/half.wav");
    // This address begins with the resource folder and then climbs out of it, so comparing the
    // start of the text is not enough to refuse it.
    auto climbing = audio.LoadClipAsync("file://" + res.Root() + "/../../etc/passwd");
    auto elsewhere = audio.LoadClipAsync("http://example.invalid/Sound/half.wav");
    auto missing = audio.LoadClipAsync("file://" + res.Root() + "/Sound/none.wav");
    EXPECT_FALSE(good->IsDone());
    LogCapture log;
    engine.Frame(); // made in frame 0, before the first frame: done at its end
    for (const auto& r : {good, climbing, elsewhere, missing})
        EXPECT_TRUE(r->IsDone()) << r->GetUrl();
    ASSERT_NE(good->GetClip(), nullptr);
    EXPECT_EQ(good->GetClip()->GetName(), "Sound/half.wav");
    EXPECT_EQ(climbing->GetClip(), nullptr);
    EXPECT_EQ(climbing->GetError(), "outside the resource folder");
    EXPECT_EQ(elsewhere->GetError(), "not a file address");
    EXPECT_EQ(missing->GetClip(), nullptr);
    // The three failed requests log one line each and the good one none. The capture starts after
    // the requests were made, so these lines come from the frame that completes them.
    EXPECT_EQ(log.Count("AudioSystem: loading"), 3);

}

TEST_F(AudioTest, TemplateSourceWithPlayOnAwake)
{
    res.Write("Prefabs/Speaker.json", R"({"name": "Speaker", "components": [
        {"type": "AudioSource", "clip": "Sound/half.wav", "volume": 0.5, "loop": true, "playOnAwake": true}]})");
    GameObject* speaker = Templates::Instantiate("Prefabs/Speaker");
    ASSERT_NE(speaker, nullptr);
    engine.Frame();
    auto* source = speaker->GetComponent<AudioSource>();
    // The id is taken while the source exists, because the pointer must not be used once the
    // object is destroyed. The clip loops, so the silence checked below cannot come from it
    // running out.
    const uint64_t id = source->SourceId();
    EXPECT_TRUE(source->IsPlaying());
    ASSERT_EQ(AudioSystem::Ensure().GetPlays().size(), 1u);
    EXPECT_FLOAT_EQ(AudioSystem::Ensure().GetPlays()[0].volume, 0.5f);
    EXPECT_TRUE(AudioSystem::Ensure().GetPlays()[0].loop);
    GameObject::Destroy(speaker);
    engine.Frame();
    EXPECT_FALSE(AudioSystem::Ensure().IsPlaying(id)); // a destroyed source falls silent
}

// The record of plays used to keep every play of the run, a few megabytes over hours of play
// that only tests read. It now keeps the latest plays and a count per clip.
TEST_F(AudioTest, ThePlayRecordStaysBoundedOverALongRunAndItsCountsStayExact)
{
    AudioSystem& audio = AudioSystem::Ensure();
    AudioSource* source = Source();
    const auto half = AudioClip::Load("Sound/half.wav");
    const auto tick = AudioClip::Load("Sound/tick.wav");
    for (int i = 0; i < 20000; ++i) {
        // Every fourth play is the long clip, which makes 5000 against 15000. The last index,
        // 19999, leaves a remainder of 3, so the newest record is the short clip.
        source->PlayOneShot(i % 4 == 0 ? half : tick);
        if (i % 100 == 0)
            engine.Frame();
    }
    EXPECT_EQ(audio.CountPlays("Sound/half.wav"), 5000);
    EXPECT_EQ(audio.CountPlays("Sound/tick.wav"), 15000);
    EXPECT_EQ(audio.CountPlays("Sound/none.wav"), 0);
    ASSERT_FALSE(audio.GetPlays().empty());
    // Far fewer records than the 20000 plays may remain, so the exact counts above cannot come
    // from counting the records.
    EXPECT_LE(audio.GetPlays().size(), 1024u);
    EXPECT_EQ(audio.GetPlays().back().clip, "Sound/tick.wav");
    EXPECT_EQ(audio.GetPlays().back().frame, Time::FrameCount());
    audio.ClearPlays();
    EXPECT_TRUE(audio.GetPlays().empty());
    EXPECT_EQ(audio.CountPlays("Sound/tick.wav"), 0);
}

} // namespace
} // namespace bb::test
