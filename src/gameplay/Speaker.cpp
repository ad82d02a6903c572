/*
 * Plays the game's sound effects and switches its background music. BindFields loads the clips,
 * Awake enables the two sources, and Start applies a music request that came too early. Each
 * effect goes through PlayEffect, which checks the sound setting and picks the source.
 */
#include "gameplay/Speaker.h"

#include "data/DataSetting.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Templates.h"

#include <string>

namespace bb {

namespace {

// Binds a clip by its path: the path lands in a local string and the clip is loaded from it at
// once. An empty path leaves the clip as it was.
void BindClip(FieldBinder& b, const char* name, std::shared_ptr<AudioClip>& clip)
{
    std::string path;
    b.Bind(name, path);
    if (!path.empty())
        clip = AudioClip::Load(path); // a missing file logs there and leaves no clip
}

} // namespace

Speaker* Speaker::Get()
{
    if (Speaker* existing = Existing())
        return existing;
    if (!Engine::Exists())
        return Instance(); // logs that there is no engine
    Scene& scene = Engine::Current().GetScene();
    // Inactive objects count too: a Speaker that is in the scene but not yet awake must not get a
    // second one made beside it.
    if (scene.FindComponent<Speaker>(GameObject::Inactive::Include) == nullptr) {
        if (GameObject* made = Templates::Instantiate(kTemplate, nullptr)) {
            // Only an object that carries a Speaker is kept across scenes; any other is destroyed
            // again, so that it does not linger.
            if (made->GetComponent<Speaker>() != nullptr)
                scene.DontDestroyOnLoad(made);
            else {
                Log::Error("Speaker: template '{}' has no Speaker component", kTemplate);
                GameObject::Destroy(made);
            }
        }
    }
    return Instance();
}

void Speaker::BindFields(FieldBinder& b)
{
    b.Bind("mMusic", mMusic);
    b.Bind("mSound", mSound);
    BindClip(b, "mAudioShoot", mAudioShoot);
    BindClip(b, "mAudioJump", mAudioJump);
    BindClip(b, "mAudioCollect", mAudioCollect);
    BindClip(b, "mAudioDead", mAudioDead);
    BindClip(b, "mAudioGameOver", mAudioGameOver);
    BindClip(b, "mAudioHitDoubleSize", mAudioHitDoubleSize);
    BindClip(b, "mAudioHitDoubleBall", mAudioHitDoubleBall);
    BindClip(b, "mAudioHitRankUp", mAudioHitRankUp);
    BindClip(b, "mAudioHitCoin", mAudioHitCoin);
    BindClip(b, "mAudioShowGift", mAudioShowGift);
}

void Speaker::Awake()
{
    if (AudioSource* music = mMusic.Get())
        music->SetEnabled(true);
    if (AudioSource* sound = mSound.Get())
        sound->SetEnabled(true);
    if (!mMusic || !mSound)
        Log::Warn("Speaker: '{}' lacks its music or sound source; those effects stay silent", GetGameObject()->GetPath());
}

// The UI controller applies the music setting while the scene is still being made, before this
// object is awake; the wish is kept and applied once the sources are live.
void Speaker::Start()
{
    // The wish is cleared before it is applied, because SetGameMusic may store it anew if the
    // source is still not live; clearing it afterwards would lose that.
    if (mPendingMusic) {
        const bool isOn = *mPendingMusic;
        mPendingMusic.reset();
        SetGameMusic(isOn);
    }
}

void Speaker::SetGameMusic(bool isOn)
{
    AudioSource* music = mMusic.Get();
    if (music == nullptr)
        return;
    if (!music->IsActiveAndEnabled()) {
        // A later request overwrites an earlier one: on, then off before Start, leaves the music
        // stopped.
        mPendingMusic = isOn;
        return;
    }
    // A request that can be carried out now replaces an older wish, which Start would otherwise
    // apply over it.
    mPendingMusic.reset();
    if (isOn)
        music->Play();
    else
        music->Stop();
}

void Speaker::PlayEffect(const std::shared_ptr<AudioClip>& clip, Source source, const char* name)
{
    // The setting is read at each call, so a change counts from the next effect on; without a
    // settings object nothing is played.
    const DataSetting* setting = DataSetting::Instance();
    if (setting == nullptr || !setting->GetGameSound())
        return;
    AudioSource* target = source == Source::Music ? mMusic.Get() : mSound.Get();
    if (target == nullptr || clip == nullptr) {
        Log::Info("Speaker: {} has no clip or source to play on", name);
        return;
    }
    target->PlayOneShot(clip, 1.0f);
}

void Speaker::PlayShoot() { PlayEffect(mAudioShoot, Source::Music, "PlayShoot"); }
void Speaker::PlayJump() { PlayEffect(mAudioJump, Source::Sound, "PlayJump"); }
void Speaker::PlayCollect() { PlayEffect(mAudioCollect, Source::Music, "PlayCollect"); }
void Speaker::PlayDead() { PlayEffect(mAudioDead, Source::Sound, "PlayDead"); }
void Speaker::PlayGameOver() { PlayEffect(mAudioGameOver, Source::Sound, "PlayGameOver"); }
void Speaker::PlayHitDoubleSize() { PlayEffect(mAudioHitDoubleSize, Source::Sound, "PlayHitDoubleSize"); }
void Speaker::PlayHitDoubleBall() { PlayEffect(mAudioHitDoubleBall, Source::Sound, "PlayHitDoubleBall"); }
void Speaker::PlayHitRankUp() { PlayEffect(mAudioHitRankUp, Source::Sound, "PlayHitRankUp"); }
void Speaker::PlayHitCoin() { PlayEffect(mAudioHitCoin, Source::Sound, "PlayHitCoin"); }
void Speaker::PlayShowGift() { PlayEffect(mAudioShowGift, Source::Music, "PlayShowGift"); }

} // namespace bb
