/*
 * Turns play requests into SDL_mixer calls and keeps a table, indexed by mixer channel, of who
 * started what there. Open sets up the device and hooks the limiter onto its output; LoadClip
 * decodes files into chunks that Play puts on a channel, while a streamed main voice goes to the
 * single music stream. The mixer never reports back when a sound ends, so table entries go stale
 * and the methods that act on a source ask ChannelBusy first. The limiter runs on the audio
 * thread, using fields that are set before it is hooked in and an envelope that nothing else
 * touches.
 */
#include "engine/audio/AudioMixerBackend.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace bb {

namespace {
constexpr int kChannels = 32;
// The voices are summed at this share of their level (12 dB of headroom inside the mixer).
constexpr float kHeadroom = 0.25f;
// How fast the limiter lets the level come back after a peak.
constexpr float kReleaseSeconds = 0.15f;
// Clamps before scaling, so a volume above 1 cannot eat into the headroom. MIX_MAX_VOLUME is 128,
// so volume 1 gives 32 and 0.5 gives 16; anything below about 0.016 rounds to silence.
int ToMixVolume(float v)
{
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * kHeadroom * MIX_MAX_VOLUME));
}
} // namespace

// Each failure undoes what was already started and returns null, which lets the caller choose
// another output.
std::unique_ptr<AudioMixerBackend> AudioMixerBackend::Open()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warn("AudioSystem: no audio driver ({}); sound is off", SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warn("AudioSystem: no sound device ({}); sound is off", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    std::unique_ptr<AudioMixerBackend> backend(new AudioMixerBackend());
    Uint16 format = 0;
    // The device may not grant the format asked for, so the real rate, sample format and channel
    // count are read back; clip lengths and the limiter depend on them.
    Mix_QuerySpec(&backend->mFrequency, &format, &backend->mChannelsOut);
    backend->mBytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    // Sized by what the mixer really allocated, so that a channel number is always a valid index
    // into the table.
    backend->mChannels.resize(static_cast<size_t>(Mix_AllocateChannels(kChannels)));
    backend->mLimited = format == AUDIO_S16SYS && backend->mChannelsOut > 0;
    // The factor that shrinks the envelope to 1/e (about 37%) over kReleaseSeconds. At 44100 Hz
    // that is exp(-1/6615), roughly 0.99985 per sample frame.
    backend->mRelease = std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(std::max(backend->mFrequency, 1))));
    // Hooked in last, because the audio thread may call LimitOutput at once and reads mChannelsOut
    // and mRelease.
    if (backend->mLimited)
        Mix_SetPostMix(&AudioMixerBackend::LimitOutput, backend.get());
    else
        Log::Warn("AudioSystem: the sound device took format {:#x}; no limiter on its output, which stays at a "
                  "quarter of its level",
                  format);
    Log::Info("AudioSystem: sound on {} at {} Hz", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?",
              backend->mFrequency);
    return backend;
}

AudioMixerBackend::~AudioMixerBackend()
{
    // The order matters: the audio thread must let go of this object first, then playback halts,
    // and music and chunks are freed while the mixer is still open. Closing the mixer before that
    // would leave their deleters working on a closed library.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    mStreams.clear();
    mChannels.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<AudioClip> AudioMixerBackend::LoadClip(const std::string& name, const std::string& file)
{
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) {
        Log::Warn("AudioSystem: cannot read '{}': {}", file, Mix_GetError());
        return nullptr;
    }
    // Bytes per second, since Mix_LoadWAV converts the samples to the output format. At 44100 Hz,
    // stereo, 16 bits it is 176400, so a chunk of 88200 bytes lasts 0.5 seconds.
    const double frame = static_cast<double>(mFrequency) * mChannelsOut * mBytesPerSample;
    const float length = frame > 0 ? static_cast<float>(chunk->alen / frame) : 0.0f;
    std::shared_ptr<void> samples(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
    return std::make_shared<AudioClip>(name, file, length, std::move(samples));
}

// On the audio thread, after the mixer has summed every voice (at kHeadroom of their level):
// brings the sum up to kOutputGain and limits its peaks. The follower jumps to a louder peak at
// once and falls back over kReleaseSeconds; the gain keeps the loudest channel of each sample
// frame at or below kCeiling, so the output never reaches full scale.
void AudioMixerBackend::LimitOutput(void* self, uint8_t* stream, int length)
{
    auto* backend = static_cast<AudioMixerBackend*>(self);
    const int channels = backend->mChannelsOut;
    const size_t frames = static_cast<size_t>(std::max(length, 0)) / (sizeof(int16_t) * static_cast<size_t>(channels));
    auto* samples = reinterpret_cast<int16_t*>(stream);
    // Undoes the headroom, applies the output gain and scales to -1..1 in one factor. A full-scale
    // voice at volume 1 arrives as about 8192, and 8192 * 2.8 / 32768 gives 0.7.
    constexpr float kMakeup = AudioMixerBackend::kOutputGain / kHeadroom / 32768.0f;
    float envelope = backend->mEnvelope;
    for (size_t f = 0; f < frames; ++f) {
        int16_t* frame = samples + f * static_cast<size_t>(channels);
        float peak = 0;
        for (int c = 0; c < channels; ++c)
            peak = std::max(peak, std::abs(static_cast<float>(frame[c]) * kMakeup));
        // A peak of 1.78 sets the envelope to 1.78 and the gain to 0.5, landing exactly on the
        // ceiling. One gain serves all channels of the frame, which keeps the stereo balance.
        envelope = std::max(peak, envelope * backend->mRelease);
        const float gain = envelope > kCeiling ? kCeiling / envelope : 1.0f;
        for (int c = 0; c < channels; ++c)
            frame[c] = static_cast<int16_t>(std::lround(std::clamp(static_cast<float>(frame[c]) * kMakeup * gain,
                                                                   -kCeiling, kCeiling) *
                                                        32767.0f));
    }
    // Carried into the next buffer, so the release goes on smoothly across the boundary.
    backend->mEnvelope = envelope;
}

// True only while the channel still sounds the clip in its table entry. Comparing the chunk guards
// against an entry that no longer matches what the mixer plays. A paused channel still counts as
// playing.
bool AudioMixerBackend::ChannelBusy(int channel) const
{
    const Channel& c = mChannels[static_cast<size_t>(channel)];
    return c.clip && Mix_Playing(channel) && Mix_GetChunk(channel) == c.clip->Samples();
}

void AudioMixerBackend::ApplyVolume(int channel)
{
    Mix_Volume(channel, ToMixVolume(mChannels[static_cast<size_t>(channel)].volume * mGlobalVolume));
}

void AudioMixerBackend::ApplyMusicVolume() { Mix_VolumeMusic(ToMixVolume(mMusicVolume * mGlobalVolume)); }

void AudioMixerBackend::Play(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume, Voice voice,
                             bool loop, bool stream)
{
    if (!clip)
        return;
    if (stream && voice == Voice::Main) {
        // The indexing creates an empty entry for a new file, which is why a failed load erases it
        // again. Loaded music stays here for reuse until the backend closes.
        auto& music = mStreams[clip->GetFile()];
        if (!music) {
            Mix_Music* m = Mix_LoadMUS(clip->GetFile().c_str());
            if (!m) {
                Log::Warn("AudioSystem: cannot stream '{}': {}", clip->GetFile(), Mix_GetError());
                mStreams.erase(clip->GetFile());
                return;
            }
            music = std::shared_ptr<void>(m, [](void* p) { Mix_FreeMusic(static_cast<Mix_Music*>(p)); });
        }
        // Starting music replaces whatever streamed before, so ownership and volume pass to this
        // source, even if another one had the stream.
        mMusicSource = source;
        mMusicVolume = volume;
        ApplyMusicVolume();
        Mix_PlayMusic(static_cast<Mix_Music*>(music.get()), loop ? -1 : 0);
        // Starting playback clears the mixer's pause state, so a sound begun while paused has to
        // be held again afterwards.
        if (mPaused)
            Mix_PauseMusic();
        return;
    }
    auto* chunk = static_cast<Mix_Chunk*>(clip->Samples());
    if (!chunk)
        return;
    // Only the main voice gives way; the source's one-shots ring on.
    if (voice == Voice::Main)
        for (int ch = 0; ch < static_cast<int>(mChannels.size()); ++ch)
            if (mChannels[static_cast<size_t>(ch)].source == source &&
                mChannels[static_cast<size_t>(ch)].voice == Voice::Main && ChannelBusy(ch))
                Mix_HaltChannel(ch);
    // Channel -1 means the first free one, and a loop count of -1 repeats forever while 0 plays
    // once. With all channels busy the new sound is dropped and no running one is cut off.
    const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= static_cast<int>(mChannels.size())) {
        Log::Warn("AudioSystem: no free channel for '{}'", clip->GetName());
        return;
    }
    // Replacing the entry releases the clip that last used this channel. The volume must be set
    // anew, because a channel keeps the level of its previous sound.
    mChannels[static_cast<size_t>(ch)] = {source, voice, volume, clip};
    ApplyVolume(ch);
    if (mPaused)
        Mix_Pause(ch);
}

void AudioMixerBackend::Stop(uint64_t source)
{
    for (int ch = 0; ch < static_cast<int>(mChannels.size()); ++ch)
        if (mChannels[static_cast<size_t>(ch)].source == source && ChannelBusy(ch))
            Mix_HaltChannel(ch);
    // Source ids start at 1, so 0 marks the music stream as owned by nobody.
    if (mMusicSource == source) {
        Mix_HaltMusic();
        mMusicSource = 0;
    }
}

bool AudioMixerBackend::IsPlaying(uint64_t source) const
{
    if (mMusicSource == source && Mix_PlayingMusic())
        return true;
    for (int ch = 0; ch < static_cast<int>(mChannels.size()); ++ch)
        if (mChannels[static_cast<size_t>(ch)].source == source && ChannelBusy(ch))
            return true;
    return false;
}

// Reaches the main voice and the music only. One-shots keep the volume they started with, which
// already includes their own scale.
void AudioMixerBackend::SetSourceVolume(uint64_t source, float volume)
{
    for (int ch = 0; ch < static_cast<int>(mChannels.size()); ++ch) {
        Channel& c = mChannels[static_cast<size_t>(ch)];
        if (c.source == source && c.voice == Voice::Main && ChannelBusy(ch)) {
            c.volume = volume;
            ApplyVolume(ch);
        }
    }
    if (mMusicSource == source) {
        mMusicVolume = volume;
        ApplyMusicVolume();
    }
}

void AudioMixerBackend::SetGlobalVolume(float volume)
{
    mGlobalVolume = volume;
    // Idle channels are skipped, since Play applies the global volume when it next uses them.
    for (int ch = 0; ch < static_cast<int>(mChannels.size()); ++ch)
        if (ChannelBusy(ch))
            ApplyVolume(ch);
    ApplyMusicVolume();
}

void AudioMixerBackend::SetPaused(bool paused)
{
    // A repeated call changes nothing; Play reads the stored flag for sounds that start during the
    // pause.
    if (paused == mPaused)
        return;
    mPaused = paused;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

} // namespace bb
