#pragma once

#include "engine/audio/AudioBackend.h"

#include <vector>

namespace bb {

// The output of headless runs and of machines without a sound device: nothing is heard, but a
// voice counts as playing for its clip's length in game time, so game code that asks whether a
// source is busy behaves as with sound. Clip lengths come from the files themselves, read
// through the mixer's decoders on SDL's dummy audio driver (no device is opened).
class AudioNullBackend final : public AudioBackend {
public:
    AudioNullBackend();
    ~AudioNullBackend() override;
    AudioNullBackend(const AudioNullBackend&) = delete;
    AudioNullBackend& operator=(const AudioNullBackend&) = delete;

    const char* Name() const override { return "null"; }
    std::shared_ptr<AudioClip> LoadClip(const std::string& name, const std::string& file) override;
    void Play(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume, Voice voice, bool loop,
              bool stream) override;
    void Stop(uint64_t source) override;
    bool IsPlaying(uint64_t source) const override;
    void SetSourceVolume(uint64_t, float) override {}
    void SetGlobalVolume(float) override {}
    void Update() override;

private:
    struct VoiceState {
        uint64_t source;
        Voice voice;
        double end; // game time at which it falls silent (infinite when looping)
    };
    std::vector<VoiceState> mVoices;
    bool mDecoderOpen = false;
};

} // namespace bb
