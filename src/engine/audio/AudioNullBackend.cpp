/*
 * Simulates playback without audible output by keeping a list of voices, each with the game time
 * at which it ends. Play adds entries, IsPlaying compares them with Time::Now(), and Update prunes
 * those that have run out. The mixer is opened only so that LoadClip can measure files.
 */
#include "engine/audio/AudioNullBackend.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <limits>

namespace bb {

namespace {
constexpr double kTimeSlack = 1e-9;
} // namespace

AudioNullBackend::AudioNullBackend()
{
    // The dummy driver gives the decoders an output format without touching a sound device.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The override is needed only during the init; resetting it leaves later audio starts to their
    // usual driver choice.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!subsystem) {
        Log::Warn("AudioSystem: no dummy audio driver ({}); clip lengths read as 0", SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warn("AudioSystem: cannot open the mixer on the dummy driver ({}); clip lengths read as 0", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // Set only when both inits succeeded, so the destructor closes exactly what was opened.
    mDecoderOpen = true;
}

AudioNullBackend::~AudioNullBackend()
{
    if (!mDecoderOpen)
        return;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<AudioClip> AudioNullBackend::LoadClip(const std::string& name, const std::string& file)
{
    if (!mDecoderOpen) {
        // Without decoders only the file's presence can be checked. The clip gets length 0, so a
        // non-looping voice of it ends at once.
        SDL_RWops* probe = SDL_RWFromFile(file.c_str(), "rb");
        if (!probe)
            return nullptr;
        SDL_RWclose(probe);
        return std::make_shared<AudioClip>(name, file, 0.0f);
    }
    Mix_Music* music = Mix_LoadMUS(file.c_str());
    if (!music) {
        Log::Warn("AudioSystem: cannot read '{}': {}", file, Mix_GetError());
        return nullptr;
    }
    const double length = Mix_MusicDuration(music);
    Mix_FreeMusic(music);
    // The mixer reports a negative duration when it cannot tell; that becomes 0.
    return std::make_shared<AudioClip>(name, file, length > 0 ? static_cast<float>(length) : 0.0f);
}

void AudioNullBackend::Play(uint64_t source, const std::shared_ptr<AudioClip>& clip, float, Voice voice, bool loop, bool)
{
    if (!clip)
        return;
    // A new main voice replaces the old one, while one-shots accumulate.
    if (voice == Voice::Main)
        std::erase_if(mVoices, [source](const VoiceState& v) { return v.source == source && v.voice == Voice::Main; });
    // A 1.5 s clip started at time 10 ends at 11.5; a looping one lasts until Stop or, for a main
    // voice, replacement.
    const double end = loop ? std::numeric_limits<double>::infinity() : Time::Now() + clip->GetLength();
    mVoices.push_back({source, voice, end});
}

void AudioNullBackend::Stop(uint64_t source)
{
    std::erase_if(mVoices, [source](const VoiceState& v) { return v.source == source; });
}

bool AudioNullBackend::IsPlaying(uint64_t source) const
{
    // Frame times are sums of 1/60: allow for their rounding at the clip's last frame.
    const double now = Time::Now() + kTimeSlack;
    for (const VoiceState& v : mVoices)
        if (v.source == source && now < v.end)
            return true;
    return false;
}

void AudioNullBackend::Update()
{
    // Uses the same slack as IsPlaying, so only voices already reported silent are removed.
    const double now = Time::Now() + kTimeSlack;
    std::erase_if(mVoices, [now](const VoiceState& v) { return now >= v.end; });
}

} // namespace bb
