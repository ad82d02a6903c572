/*
 * PlaySound checks the sound setting and starts a routine that waits for the clip to load, then
 * picks an idle source or adds one. The source is chosen after the wait, so one that fell silent
 * during the load can be reused.
 */
#include "gameplay/AudioSourcePool.h"

#include "data/DataSetting.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"

namespace bb {

void AudioSourcePool::BindFields(FieldBinder& b) { b.Bind("defaultPath", defaultPath); }

void AudioSourcePool::PlaySound(const std::string& filePath)
{
    if (DataSetting* setting = DataSetting::Instance(); setting && !setting->GetGameSound())
        return;
    // The routine takes the joined path by value, because it outlives this call.
    StartRoutine(DoPlaySound(defaultPath + filePath));
}

Routine AudioSourcePool::DoPlaySound(std::string path)
{
    auto request = AudioSystem::Ensure().LoadClipAsync("file://" + Resources::Root() + "/" + path);
    // A named awaiter: g++ 12 destroys some temporaries of a co_await expression twice.
    WaitUntil loaded([request] { return request->IsDone(); });
    co_await loaded;
    std::shared_ptr<AudioClip> clip = request->GetClip();
    if (!clip)
        co_return; // the audio system has logged why
    // Taken after the last co_await, so the lock is never held while the routine is suspended.
    std::lock_guard lock(mListLock);
    AudioSource* idle = nullptr;
    for (const Ref<AudioSource>& source : mAudioSourceList)
        if (AudioSource* s = source.Get(); s && !s->IsPlaying()) {
            idle = s;
            break;
        }
    if (!idle) {
        idle = GetGameObject()->AddComponent<AudioSource>();
        mAudioSourceList.emplace_back(idle);
    }
    idle->PlayOneShot(clip, 1.0f);
}

} // namespace bb
