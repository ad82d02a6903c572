/*
 * Drives the audio system through sources, clips and the listener volume, and checks what was
 * played, for how long and how loud. The fixture writes small generated WAV files into a temporary
 * resource folder, and sources in a live engine play them. Most cases use the null output, where
 * sound lasts for a number of engine frames and the evidence is the system's list of play records.
 * The device cases select the real mixer, run frames in wall time and measure the samples it wrote
 * to a file. The choice of output is static, so those cases put it back for the tests that follow.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixerBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"

#include "engine/core/CoreTestUtil.h"
#include "engine/TestScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace bb::test {
namespace {

// A mono 16-bit PCM WAV file of `seconds` of silence at 8 kHz.
std::string Wav(float seconds)
{
    const uint32_t rate = 8000;
    const uint32_t samples = static_cast<uint32_t>(seconds * static_cast<float>(rate));
    // Each sample takes two bytes: 0.5 s gives 4000 samples and 8000 bytes of data.
    const uint32_t data = samples * 2;
    std::string out;
    // WAV numbers are stored lowest byte first whatever the host's order: 8000 (0x1F40) is written
    // as 40 1F 00 00.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    out += "RIFF";
    // The RIFF size counts everything after this field: the 44-byte header less its first 8 bytes,
    // plus the data.
    u32(36 + data);
    out += "WAVEfmt ";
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

// A 16-bit PCM WAV file (44.1 kHz, mono) of a 440 Hz tone whose peak is `level` of full scale:
// as loud as a mastered effect.
std::string ToneWav(float seconds, float level)
{
    // With no samples, Wav gives just the 44 header bytes. The format, channel, block and
    // bit-depth fields already fit this tone, so only the rate and size fields need patching.
    std::string out = Wav(0); // the header, patched below
    const uint32_t rate = 44100;
    const uint32_t samples = static_cast<uint32_t>(seconds * static_cast<float>(rate));
    std::string data;
    for (uint32_t i = 0; i < samples; ++i) {
        // The level must stay within 1 for the result to fit 16 bits. At level 0.9 the peak is
        // 29490, first reached near i = 25, a quarter of the roughly 100-sample period.
        const auto v = static_cast<int16_t>(std::lround(level * 32767.0 * std::sin(2 * 3.14159265358979 * 440.0 * i / rate)));
        data.push_back(static_cast<char>(v & 0xff));
        data.push_back(static_cast<char>((v >> 8) & 0xff));
    }
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    // Byte offsets in the header: 4 is the RIFF size, 24 the sample rate, 28 the bytes per second
    // and 40 the data size. They hold only while Wav writes its fields in the present order.
    put32(4, 36 + static_cast<uint32_t>(data.size()));
    put32(24, rate);
    put32(28, rate * 2);
    put32(40, static_cast<uint32_t>(data.size()));
    return out + data;
}

class AudioTest : public ::testing::Test {
protected:
    // The members already exist when this body runs, so the files are written after the engine is
    // built but before a test loads them.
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
    // Declared before the engine so that it is destroyed after it: the resource files outlive
    // everything the engine holds.
    TempResources res;
    Engine engine;
};

// Both ways of playing must leave a record, in call order, with the volume that applied at the
// time.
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
    // The one-shot's own scale multiplies the source's volume: 0.8 * 0.5 = 0.4.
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
    // At 60 frames to the second, 29 frames are about 0.483 s, just short of the clip's 0.5 s. The
    // next frame reaches the end exactly, so the pair of checks pins the length to one frame.
    engine.RunFrames(29);
    EXPECT_TRUE(source->IsPlaying());
    engine.Frame(); // 30 frames = 0.5 s
    EXPECT_FALSE(source->IsPlaying());

    // A one-shot keeps the source busy too; Stop silences every voice.
    source->PlayOneShot(AudioClip::Load("Sound/tick.wav"));
    EXPECT_TRUE(source->IsPlaying());
    source->Play();
    // Ten frames are about 0.17 s: the 0.1 s one-shot has run out, and the source is busy only
    // because its main clip is still going.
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
    // Two seconds, twenty times the length of the clip, so only looping can keep the source
    // playing.
    engine.RunFrames(120);
    EXPECT_TRUE(music->IsPlaying());
    music->SetEnabled(false);
    EXPECT_FALSE(music->IsPlaying());
    LogCapture log;
    music->Play(); // a disabled source does not play
    EXPECT_TRUE(log.Contains("AudioSource: 'Music' cannot play while it is disabled"));
    // Neither the repeats of the loop nor the refused call counts as a play; only the first Play
    // does.
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/tick.wav"), 1);
}

TEST_F(AudioTest, GlobalVolumeIsClampedAndRecordedWithEachPlay)
{
    AudioSource* source = Source();
    AudioListener::SetVolume(0.25f);
    source->PlayOneShot(AudioClip::Load("Sound/tick.wav"));
    // 3 is above the range and becomes 1. The NaN that follows must not get through either, since
    // it would spread into every volume multiplied by it.
    AudioListener::SetVolume(3);
    EXPECT_FLOAT_EQ(AudioListener::GetVolume(), 1);
    AudioListener::SetVolume(NAN);
    EXPECT_FLOAT_EQ(AudioListener::GetVolume(), 1);
    // The record keeps the global volume from the moment of the play, so the later changes to 1 do
    // not alter it.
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
    // Playing a null clip is harmless: it leaves no record and does not make the source busy.
    source->PlayOneShot(nullptr);
    EXPECT_TRUE(AudioSystem::Ensure().GetPlays().empty());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, FileAddressesLoadNextFrameOnlyInsideTheResourceFolder)
{
    AudioSystem& audio = AudioSystem::Ensure();
    auto good = audio.LoadClipAsync("file://" + res.Root() + "/Sound/half.wav");
    auto climbing = audio.LoadClipAsync("file://" + res.Root() + "/../../etc/passwd");
    auto elsewhere = audio.LoadClipAsync("http://example.invalid/Sound/half.wav");
    auto missing = audio.LoadClipAsync("file://" + res.Root() + "/Sound/none.wav");
    EXPECT_FALSE(good->IsDone());
    // The capture starts after the four requests, yet the three that fail are counted below: their
    // log lines come while the frame completes them, not from the calls themselves.
    LogCapture log;
    engine.Frame(); // made in frame 0, before the first frame: done at its end
    for (const auto& r : {good, climbing, elsewhere, missing})
        EXPECT_TRUE(r->IsDone()) << r->GetUrl();
    // The finished clip is named by its path relative to the resource folder, the same form
    // LoadClip takes, not by the address it was requested with.
    ASSERT_NE(good->GetClip(), nullptr);
    EXPECT_EQ(good->GetClip()->GetName(), "Sound/half.wav");
    EXPECT_EQ(climbing->GetClip(), nullptr);
    EXPECT_EQ(climbing->GetError(), "outside the resource folder");
    EXPECT_EQ(elsewhere->GetError(), "not a file address");
    EXPECT_EQ(missing->GetClip(), nullptr);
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
    // object is destroyed. The clip loops, so the silence checked at the end can come only from
    // the destruction.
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
        // Every fourth play is the half-second clip, which gives 5000 and 15000 of the 20000. The
        // last index, 19999, leaves remainder 3, so the newest record must be the tick.
        source->PlayOneShot(i % 4 == 0 ? half : tick);
        if (i % 100 == 0)
            engine.Frame();
    }
    EXPECT_EQ(audio.CountPlays("Sound/half.wav"), 5000);
    EXPECT_EQ(audio.CountPlays("Sound/tick.wav"), 15000);
    EXPECT_EQ(audio.CountPlays("Sound/none.wav"), 0);
    ASSERT_FALSE(audio.GetPlays().empty());
    EXPECT_LE(audio.GetPlays().size(), 1024u);
    EXPECT_EQ(audio.GetPlays().back().clip, "Sound/tick.wav");
    // The last Frame call came at i = 19900, so the final play carries the current frame number.
    EXPECT_EQ(audio.GetPlays().back().frame, Time::FrameCount());
    // Clearing drops the counts per clip as well as the list of records.
    audio.ClearPlays();
    EXPECT_TRUE(audio.GetPlays().empty());
    EXPECT_EQ(audio.CountPlays("Sound/tick.wav"), 0);
}

// The sound device as a window has it, on SDL's disk driver: the mixed output goes to a file of
// 16-bit samples, written as the device plays it (in real time).
class DeviceAudioTest : public AudioTest {
protected:
    void SetUp() override
    {
        mFile = (std::filesystem::path(mDir.Path()) / "out.raw").string();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", mFile.c_str(), 1);
        // The driver variables and the preferred output must be set before Ensure opens the
        // device, which is why the check of the output's name comes last.
        AudioSystem::SetPreferredOutput(AudioSystem::Output::Device);
        if (std::string(AudioSystem::Ensure().OutputName()) != "mixer")
            GTEST_SKIP() << "no disk audio driver";
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a skip in SetUp too, so the null output and the
        // environment are restored on machines without the disk driver.
        AudioSystem::SetPreferredOutput(AudioSystem::Output::Null);
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    // Frames for `seconds` of wall time, as a window paces them.
    void Play(double seconds)
    {
        // The device consumes sound in real time, so running frames as fast as possible would
        // leave almost nothing in the file.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            engine.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    size_t Written() const
    {
        // With the error code, a file that does not exist yet counts as 0 bytes instead of
        // throwing.
        std::error_code ec;
        const auto size = std::filesystem::file_size(mFile, ec);
        return ec ? 0 : static_cast<size_t>(size);
    }
    // The recording's samples from byte `from` to byte `to` (all of them by default).
    std::vector<int16_t> Recorded(size_t from = 0, size_t to = SIZE_MAX) const
    {
        std::ifstream in(mFile, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Both ends are rounded down to whole two-byte samples and kept within the file, with
        // `from` never past `to`, so the subtraction cannot wrap. In a 10-byte file, from = 13
        // becomes 12 and then 10, giving an empty result.
        to = std::min(to, bytes.size()) & ~size_t{1};
        from = std::min(from & ~size_t{1}, to);
        std::vector<int16_t> samples((to - from) / 2);
        std::memcpy(samples.data(), bytes.data() + from, samples.size() * 2);
        return samples;
    }
    static int Peak(const std::vector<int16_t>& samples)
    {
        // An empty range gives 0, the same as silence, so a test for silence must first make sure
        // that it has samples. Widening to int lets -32768 count as 32768.
        int peak = 0;
        for (int16_t v : samples)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        return peak;
    }
    ScratchDir mDir;
    std::string mFile;
};

// Music and a burst of loud effects together: the mixer has headroom and a limiter, so the
// output never reaches full scale, and one voice alone plays at the output level, unlimited.
TEST_F(DeviceAudioTest, TheMixNeverReachesFullScaleWhateverPlaysTogether)
{
    res.Write("Sound/loud.wav", ToneWav(0.6f, 0.9f));
    auto loud = AudioSystem::Ensure().LoadClip("Sound/loud.wav");
    ASSERT_NE(loud, nullptr);
    AudioSource* alone = Source("Alone");
    alone->PlayOneShot(loud);
    // Longer than the 0.6 s effect, so the single voice has finished before the file position that
    // starts the burst is taken.
    Play(0.8);
    const size_t burstFrom = Written();
    std::vector<AudioSource*> many;
    for (int i = 0; i < 8; ++i)
        many.push_back(Source("Burst"));
    // The sources are all made first and then started with no frame between them, so the eight
    // tones overlap. Unlimited, they could add up to 8 * 0.9 = 7.2 times full scale before the
    // output gain.
    for (AudioSource* s : many)
        s->PlayOneShot(loud);
    Play(0.8);
    const size_t burstTo = Written();
    const std::vector<int16_t> single = Recorded(0, burstFrom), burst = Recorded(burstFrom, burstTo);
    const std::vector<int16_t> all = Recorded();
    ASSERT_GT(all.size(), 44100u) << "the device took less than half a second of sound";
    const int full = 32767;
    EXPECT_NEAR(Peak(single), 0.9 * AudioMixerBackend::kOutputGain * full, 0.03 * full) << "one voice at the output level";
    EXPECT_LT(Peak(all), full) << "the mix reached full scale";
    // One sample step is allowed above the ceiling for rounding.
    EXPECT_LE(Peak(all), std::lround(AudioMixerBackend::kCeiling * full) + 1);
    // A lower bound as well, so that a limiter which simply turned the burst down too far would
    // fail.
    EXPECT_GT(Peak(burst), 0.8 * AudioMixerBackend::kCeiling * full) << "the burst is loud, held at the ceiling";
}

// The application paused (a full-screen ad in front, or the app in the background): the music
// and every effect hold and are not heard, and go on when it resumes.
TEST_F(DeviceAudioTest, APausedApplicationIsNotHeardAndItsSoundGoesOnAfter)
{
    res.Write("Sound/tone.wav", ToneWav(0.5f, 0.5f));
    AudioSource* music = Source("Music");
    // The run lasts about 2.3 s and the tone 0.5 s, so the music must loop to be there to hold and
    // to come back.
    music->loop = true;
    music->SetClip(AudioSystem::Ensure().LoadClip("Sound/tone.wav"));
    music->Play();
    Play(0.5);
    const size_t before = Written();
    engine.PushForegroundScreen();
    Play(1.2);
    EXPECT_TRUE(AudioSystem::Ensure().IsPaused());
    EXPECT_TRUE(music->IsPlaying()) << "held, not stopped";
    const size_t during = Written();
    engine.PopForegroundScreen();
    Play(0.6);
    EXPECT_FALSE(AudioSystem::Ensure().IsPaused());
    const size_t after = Written();
    // The device and the file keep a few buffers in hand: leave 32 KiB (about 0.2 s) at each edge.
    constexpr size_t kMargin = 32768;
    // Cutting a margin from both ends of the pause must leave at least one margin's worth of
    // samples. Otherwise the range could be empty, and its peak of 0 would pass as silence.
    ASSERT_GT(during, before + 3 * kMargin) << "too little was recorded while paused";
    // The tone peaks at about 16383 before the output gain, so 8000 tells music from silence
    // without depending on the exact gain.
    EXPECT_GT(Peak(Recorded(0, before)), 8000) << "the music was not heard before the pause";
    EXPECT_EQ(Peak(Recorded(before + kMargin, during - kMargin)), 0) << "the music was heard while paused";
    EXPECT_GT(Peak(Recorded(during + kMargin, after)), 8000) << "the music did not come back";
}

} // namespace
} // namespace bb::test
