/*
 * Connects game code to one sound output and does the bookkeeping around it: the clip cache,
 * pending loads, global volume and play record. Ensure creates the system and hands its only
 * lasting strong reference to an engine service, so the engine's end also ends the system. That
 * service calls Step at the end of each frame, which passes on the pause state, updates the output
 * and then finishes loads requested in earlier frames. Play writes to the record first and then
 * forwards to the output.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerBackend.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace bb {

namespace {

// Read once, in the constructor; changing it later leaves a live system on the output it has.
AudioSystem::Output gPreferred = AudioSystem::Output::Null;

// Weak, so that this slot does not keep the system alive past its engine; once it has expired,
// Ensure makes a new one.
std::weak_ptr<AudioSystem>& Slot()
{
    static std::weak_ptr<AudioSystem> slot;
    return slot;
}

// Removes "file://" and checks that the file lies inside the resource folder; empty otherwise.
std::string FileOfUrl(const std::string& url, std::string& relative, std::string& error)
{
    constexpr std::string_view kScheme = "file://";
    if (url.rfind(kScheme, 0) != 0) {
        error = "not a file address";
        return {};
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // Both paths are normalized before they are compared, so ".." parts and symbolic links are
    // resolved and cannot hide where the file really lies.
    const fs::path file = fs::weakly_canonical(fs::path(url.substr(kScheme.size())), ec);
    const fs::path root = fs::weakly_canonical(fs::path(Resources::Root()), ec);
    if (ec || file.empty() || root.empty()) {
        error = "bad path";
        return {};
    }
    const fs::path rel = file.lexically_relative(root);
    // With root /res, /res/Sound/a.wav becomes Sound/a.wav and passes, while /other/a.wav becomes
    // ../other/a.wav and is refused. An empty result means that the paths have no common base.
    if (rel.empty() || *rel.begin() == "..") {
        error = "outside the resource folder";
        return {};
    }
    relative = rel.generic_string();
    return file.string();
}

} // namespace

void AudioSystem::SetPreferredOutput(Output output) { gPreferred = output; }
AudioSystem::Output AudioSystem::GetPreferredOutput() { return gPreferred; }

AudioSystem& AudioSystem::Ensure()
{
    if (auto live = Slot().lock())
        return *live;
    std::shared_ptr<AudioSystem> made(new AudioSystem());
    // The lambda's copy of the pointer is what keeps the system alive after this function returns.
    Engine::Current().AddService(FramePhase::EndFrame, [made] { made->Step(); });
    Slot() = made;
    return *made;
}

// Never creates a system; null when none is live.
AudioSystem* AudioSystem::Find() { return Slot().lock().get(); }

AudioSystem::AudioSystem()
{
    if (gPreferred == Output::Device)
        mBackend = AudioMixerBackend::Open();
    // Must be taken before the fallback below fills mBackend, or it would be false for the null
    // output too.
    mNull = !mBackend;
    if (!mBackend)
        mBackend = std::make_unique<AudioNullBackend>();
}

AudioSystem::~AudioSystem()
{
    // Clips first: their samples belong to the output that is about to close.
    mRequests.clear();
    mClips.clear();
    mBackend.reset();
}

std::shared_ptr<AudioClip> AudioSystem::LoadFile(const std::string& name, const std::string& file)
{
    return mBackend->LoadClip(name, file);
}

// Failures are not cached: a later call looks at the disk again and finds a file that has appeared
// since. Only the warning is limited to once per path.
std::shared_ptr<AudioClip> AudioSystem::LoadClip(const std::string& resourcePath)
{
    if (auto it = mClips.find(resourcePath); it != mClips.end())
        return it->second;
    const std::string file = Resources::PathOf(resourcePath);
    std::shared_ptr<AudioClip> clip;
    if (!file.empty() && std::filesystem::is_regular_file(file))
        clip = LoadFile(resourcePath, file);
    if (!clip) {
        if (!mMissingLogged[resourcePath])
            Log::Warn("AudioSystem: no sound '{}'", resourcePath);
        mMissingLogged[resourcePath] = true;
        return nullptr;
    }
    mClips[resourcePath] = clip;
    return clip;
}

// Touches no file; it queues the request, and Step does the reading, blocking the frame in which
// it completes.
std::shared_ptr<AudioClipRequest> AudioSystem::LoadClipAsync(const std::string& url)
{
    auto request = std::make_shared<AudioClipRequest>();
    request->mUrl = url;
    request->mIssuedFrame = Time::FrameCount();
    mRequests.push_back(request);
    return request;
}

void AudioSystem::FollowApplicationPause(bool paused)
{
    if (paused == mPaused)
        return;
    mPaused = paused;
    mBackend->SetPaused(paused);
}

void AudioSystem::Step()
{
    if (Engine::Exists())
        FollowApplicationPause(Engine::Current().IsApplicationPaused());
    mBackend->Update();
    if (mRequests.empty())
        return;
    // Requests complete at the end of a frame after the one that made them, as a file load would.
    const uint64_t frame = Time::FrameCount();
    // The list is taken out first, so requests that are too young can be put back into mRequests
    // during the loop.
    auto pending = std::move(mRequests);
    mRequests.clear();
    for (auto& r : pending) {
        // A request made in frame 10 is kept at the end of frame 10 and completes at the end of
        // frame 11.
        if (r->mIssuedFrame >= frame) {
            mRequests.push_back(r);
            continue;
        }
        std::string relative;
        const std::string file = FileOfUrl(r->mUrl, relative, r->mError);
        if (!file.empty()) {
            if (std::filesystem::is_regular_file(file))
                r->mClip = LoadFile(relative, file);
            if (!r->mClip)
                r->mError = "cannot read the file";
        }
        if (!r->mClip)
            Log::Warn("AudioSystem: loading '{}' failed: {}", Log::Quote(r->mUrl), r->mError);
        // Set for failures as well, after the clip or error is in place, so code waiting on IsDone
        // always gets an outcome.
        r->mDone = true;
    }
}

void AudioSystem::SetGlobalVolume(float volume)
{
    // Checked before the clamp, because NaN would pass through std::clamp unchanged and reach the
    // output.
    if (!std::isfinite(volume)) {
        Log::Warn("AudioSystem: global volume {} is not a number; kept at {}", volume, mGlobalVolume);
        return;
    }
    mGlobalVolume = std::clamp(volume, 0.0f, 1.0f);
    mBackend->SetGlobalVolume(mGlobalVolume);
}

void AudioSystem::Play(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume, AudioBackend::Voice voice,
                       bool loop, bool stream)
{
    if (!clip)
        return;
    // At 256 entries the oldest goes before the new one is added; the per-clip counts are
    // unaffected. Both count requests, including those for which the output finds no free channel.
    if (mPlays.size() == kPlayWindow)
        mPlays.pop_front();
    mPlays.push_back({clip->GetName(), source, volume, mGlobalVolume, voice == AudioBackend::Voice::OneShot, loop,
                      Time::FrameCount()});
    ++mPlayCounts[clip->GetName()];
    mBackend->Play(source, clip, volume, voice, loop, stream);
}

int AudioSystem::CountPlays(const std::string& clipName) const
{
    // A lookup with find, since indexing would add a zero entry for a clip that was never played.
    const auto it = mPlayCounts.find(clipName);
    return it == mPlayCounts.end() ? 0 : it->second;
}

// Resets the record only; running voices and cached clips stay.
void AudioSystem::ClearPlays()
{
    mPlays.clear();
    mPlayCounts.clear();
}

} // namespace bb
