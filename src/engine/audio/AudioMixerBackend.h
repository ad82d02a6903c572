#pragma once

#include "engine/audio/AudioBackend.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bb {

// Sound through SDL_mixer: clips are decoded into chunks and played on mixer channels (32, so
// overlapping effects rarely steal from each other); a source that streams plays on the one
// music stream. Volumes are applied per channel as source volume times the global volume.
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

private:
    AudioMixerBackend() = default;
    struct Channel {
        uint64_t source = 0;
        Voice voice = Voice::OneShot;
        float volume = 1;
        std::shared_ptr<AudioClip> clip; // keeps the chunk alive while it may sound
    };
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
};

} // namespace bb
