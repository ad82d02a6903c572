/*
 * Component that turns clip, volume and loop settings into calls on the audio system. Its voices
 * are identified there by an id obtained once and then kept, with 0 meaning none yet. Starting a
 * sound goes through Ensure, whereas stopping, querying and volume changes use Find and do nothing
 * without a system.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace bb {

void AudioSource::BindFields(FieldBinder& b)
{
    std::string clip;
    b.Bind("clip", clip);
    // An empty path leaves the present clip in place.
    if (!clip.empty())
        mClip = AudioClip::Load(clip);
    float volume = mVolume;
    b.Bind("volume", volume);
    // Goes through SetVolume so that bound values are checked and clamped too.
    SetVolume(volume);
    b.Bind("loop", loop);
    b.Bind("playOnAwake", playOnAwake);
    b.Bind("stream", stream);
}

void AudioSource::Awake() { SourceId(); }

void AudioSource::Start()
{
    if (playOnAwake)
        Play();
}

uint64_t AudioSource::SourceId()
{
    if (mSourceId == 0)
        mSourceId = AudioSystem::Ensure().NewSourceId();
    return mSourceId;
}

void AudioSource::SetVolume(float volume)
{
    // Clamping would let NaN through, so non-finite values are refused first.
    if (!std::isfinite(volume)) {
        Log::Warn("AudioSource: '{}': volume {} is not a number; kept at {}", GetGameObject()->GetPath(), volume, mVolume);
        return;
    }
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    // Without an id or a system, storing the value is enough: the next Play passes it on.
    if (mSourceId != 0)
        if (AudioSystem* audio = AudioSystem::Find())
            audio->SetSourceVolume(mSourceId, mVolume);
}

void AudioSource::Play()
{
    if (!IsActiveAndEnabled()) {
        Log::Warn("AudioSource: '{}' cannot play while it is disabled", GetGameObject()->GetPath());
        return;
    }
    if (!mClip) {
        Log::Warn("AudioSource: '{}' has no clip to play", GetGameObject()->GetPath());
        return;
    }
    AudioSystem::Ensure().Play(SourceId(), mClip, mVolume, AudioBackend::Voice::Main, loop, stream);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale)
{
    if (!IsActiveAndEnabled()) {
        Log::Warn("AudioSource: '{}' cannot play while it is disabled", GetGameObject()->GetPath());
        return;
    }
    if (!clip) {
        Log::Warn("AudioSource: '{}': PlayOneShot without a clip", GetGameObject()->GetPath());
        return;
    }
    if (!std::isfinite(volumeScale))
        volumeScale = 1;
    // The scale multiplies the source's volume: 0.5 scaled by 0.8 plays at 0.4. Negative scales
    // become silence.
    AudioSystem::Ensure().Play(SourceId(), clip, mVolume * std::max(volumeScale, 0.0f), AudioBackend::Voice::OneShot,
                               false, false);
}

void AudioSource::Stop()
{
    if (mSourceId == 0)
        return;
    if (AudioSystem* audio = AudioSystem::Find())
        audio->Stop(mSourceId);
}

bool AudioSource::IsPlaying() const
{
    if (mSourceId == 0)
        return false;
    const AudioSystem* audio = AudioSystem::Find();
    return audio && audio->IsPlaying(mSourceId);
}

// Silences one-shots as well as the main voice.
void AudioSource::OnDisable() { Stop(); }

} // namespace bb
