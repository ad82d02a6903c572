#pragma once

#include "engine/audio/AudioBackend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bb {

// Sound through SDL_mixer: clips are decoded into chunks and played on mixer channels (32, so
// overlapping effects rarely steal from each other); a source that streams plays on the one
// music stream. Volumes are applied per channel as source volume times the global volume.
//
// The mix has headroom: the mixer sums the voices at a quarter of their level, so that the sum
// of the music and a burst of effects does not clip inside the mixer, and a peak limiter on the
// mixed output brings it to the output level (kOutputGain) while keeping every sample below
// kCeiling of full scale. Normal play never reaches full scale.
class AudioMixerBackend final : public AudioBackend {
public:
    // Opens the default sound device; false (logged) when there is none.
    static std::unique_ptr<AudioMixerBackend> Open();
    ~AudioMixerBackend() override;
    AudioMixerBackend(const AudioMixerBackend&) = delete;
    AudioMixerBackend& operator=(const AudioMixerBackend&) = delete;

    const char* Name() const override { return "mixer"; }
    std::shared_ptr<AudioClip> LoadClip(const std::string& name, const std::string& file) override;
    void Play(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume, Voice voice, bool loop,
              bool stream) override;
    void Stop(uint64_t source) override;
    bool IsPlaying(uint64_t source) const override;
    void SetSourceVolume(uint64_t source, float volume) override;
    void SetGlobalVolume(float volume) override;
    void SetPaused(bool paused) override;

    // The level of one voice at volume 1 in the output, and the limiter's ceiling (-1 dBFS).
    static constexpr float kOutputGain = 0.7f;
    static constexpr float kCeiling = 0.89f;

private:
    AudioMixerBackend() = default;
    struct Channel {
        uint64_t source = 0;
        Voice voice = Voice::OneShot;
        float volume = 1;
        std::shared_ptr<AudioClip> clip; // keeps the chunk alive while it may sound
    };
    static void LimitOutput(void* self, uint8_t* stream, int length);
    bool ChannelBusy(int channel) const;
    void ApplyVolume(int channel);
    void ApplyMusicVolume();

    std::vector<Channel> mChannels;
    std::map<std::string, std::shared_ptr<void>> mStreams; // file -> Mix_Music
    uint64_t mMusicSource = 0;
    float mMusicVolume = 1;
    float mGlobalVolume = 1;
    int mFrequency = 44100;
    int mChannelsOut = 2;
    int mBytesPerSample = 2;
    bool mLimited = false; // the limiter is on the output (16-bit samples)
    bool mPaused = false;
    float mEnvelope = 0;   // the limiter's peak follower (audio thread only)
    float mRelease = 1;    // its decay per sample frame
};

} // namespace bb
