#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bb {

class AudioClip;

// Plays sounds from its node. Play() starts its clip on its main voice (replacing what that voice
// played); PlayOneShot(clip, scale) adds an independent voice at volume * scale that Stop() also
// silences. IsPlaying() is true while any of its voices sounds (under the null output: for the
// clip's length in game time). A source that streams (`stream`, for the background music)
// plays its clip on the mixer's one music stream. Disabling or destroying the source stops it.
//
// Template fields: clip (resource path, "Sound/music.ogg"), volume, loop, playOnAwake, stream.
class AudioSource : public Component {
    BB_COMPONENT(AudioSource)
public:
    bool loop = false;
    bool playOnAwake = false;
    bool stream = false;

    void SetClip(std::shared_ptr<AudioClip> clip) { mClip = std::move(clip); }
    const std::shared_ptr<AudioClip>& GetClip() const { return mClip; }
    float GetVolume() const { return mVolume; }
    void SetVolume(float volume);

    void Play();
    void Stop();
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
    bool IsPlaying() const;

    // The number the audio system knows this source by (in its play record).
    uint64_t SourceId();

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    std::shared_ptr<AudioClip> mClip;
    float mVolume = 1;
    uint64_t mSourceId = 0;
};

} // namespace bb
