#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bb {

class AudioClip;

// Where sounds go: the sound card through the mixer, or nowhere (the null output of headless
// runs). Sources are named by a number that the audio system hands out; a source has one main
// voice (Play) and any number of one-shot voices.
class AudioBackend {
public:
    enum class Voice { Main, OneShot };

    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;
    // Reads and decodes `file`; null when it is missing or not a sound.
    virtual std::shared_ptr<AudioClip> LoadClip(const std::string& name, const std::string& file) = 0;
    // Starts `clip` on a voice of `source` at `volume` (0..1, before the global volume). A main
    // voice replaces the source's previous main voice; `stream` plays it as the one music stream.
    virtual void Play(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume, Voice voice, bool loop,
                      bool stream) = 0;
    // Silences every voice of the source.
    virtual void Stop(uint64_t source) = 0;
    // Whether any voice of the source is still sounding.
    virtual bool IsPlaying(uint64_t source) const = 0;
    virtual void SetSourceVolume(uint64_t source, float volume) = 0;
    virtual void SetGlobalVolume(float volume) = 0;
    // Holds every voice and the music where they are (the application is paused: a phone's app in
    // the background, a full-screen ad in front) and lets them go on from there.
    virtual void SetPaused(bool /*paused*/) {}
    // Once a frame.
    virtual void Update() {}
};

} // namespace bb
