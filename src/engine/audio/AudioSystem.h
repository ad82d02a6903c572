#pragma once

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClipRequest.h"
#include "engine/core/Engine.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace bb {

class AudioClip;

// One play request as the audio system saw it (tests assert on these).
struct AudioPlayRecord {
    std::string clip;    // the clip's name, "Sound/btn_click.mp3"
    uint64_t source = 0; // AudioSource::SourceId of the source it played on
    float volume = 1;    // source volume times the one-shot's scale, before the global volume
    float globalVolume = 1;
    bool oneShot = false;
    bool loop = false;
    uint64_t frame = 0;
};

// The sound of one engine: the output (mixer or null), the clip cache, the global volume and the
// record of plays. Headless runs and tests use the null output unless a host asked for the device
// with SetPreferredOutput (the window host does); when the device cannot be opened the null output
// takes over. It is made on first use, steps once a frame at FramePhase::EndFrame, and ends with
// its engine.
//
// The record keeps the latest kPlayWindow plays in full and a count of plays per clip for the
// whole run, so it costs the same after an hour of play as after a minute.
class AudioSystem {
public:
    enum class Output { Null, Device };
    // What the next audio system opens (the window host asks for Device; the default is Null).
    static void SetPreferredOutput(Output output);
    static Output GetPreferredOutput();

    static AudioSystem& Ensure();
    static AudioSystem* Find();

    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // "mixer" or "null".
    const char* OutputName() const { return mBackend->Name(); }
    bool IsNullOutput() const { return mNull; }

    // The clip at a resource path, read once and cached; null (logged once) when missing.
    std::shared_ptr<AudioClip> LoadClip(const std::string& resourcePath);
    // Loads "file://<absolute path>" afresh (no cache) over the next frame. Only files inside the
    // resource folder are read; other addresses end with an error.
    std::shared_ptr<AudioClipRequest> LoadClipAsync(const std::string& url);

    // While the application is paused (Engine::IsApplicationPaused: in the background, or a
    // full-screen ad in front) every voice and the music hold, and go on where they were when it
    // resumes. Step follows the engine each frame; a host that stops the frames calls this itself.
    void FollowApplicationPause(bool paused);
    bool IsPaused() const { return mPaused; }

    void SetGlobalVolume(float volume);
    float GetGlobalVolume() const { return mGlobalVolume; }

    static constexpr size_t kPlayWindow = 256;
    // The latest plays, oldest first (at most kPlayWindow).
    const std::deque<AudioPlayRecord>& GetPlays() const { return mPlays; }
    // Plays of the clip since the start (or the last ClearPlays), however many.
    int CountPlays(const std::string& clipName) const;
    // Every clip played, with its count, by name.
    const std::map<std::string, int>& PlayCounts() const { return mPlayCounts; }
    void ClearPlays();

    // For AudioSource.
    uint64_t NewSourceId() { return mNextSource++; }
    void Play(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume, AudioBackend::Voice voice, bool loop,
              bool stream);
    void Stop(uint64_t source) { mBackend->Stop(source); }
    bool IsPlaying(uint64_t source) const { return mBackend->IsPlaying(source); }
    void SetSourceVolume(uint64_t source, float volume) { mBackend->SetSourceVolume(source, volume); }

private:
    AudioSystem();
    void Step();
    std::shared_ptr<AudioClip> LoadFile(const std::string& name, const std::string& file);

    std::unique_ptr<AudioBackend> mBackend;
    bool mNull = true;
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> mClips;
    std::unordered_map<std::string, bool> mMissingLogged;
    std::vector<std::shared_ptr<AudioClipRequest>> mRequests;
    std::deque<AudioPlayRecord> mPlays;
    std::map<std::string, int> mPlayCounts;
    float mGlobalVolume = 1;
    bool mPaused = false;
    uint64_t mNextSource = 1;
};

} // namespace bb
