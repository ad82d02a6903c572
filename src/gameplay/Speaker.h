#pragma once

#include "common/Singleton.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>
#include <optional>

namespace bb {

class AudioClip;

// The game's sound effects and background music: the single instance, placed in the main scene
// (or made from "Prefabs/Speaker" on first use when the scene has none). Each Play operation
// plays its clip once at full volume on the source the game has always used for it, and only
// while the sound setting is on; the music follows the music setting through SetGameMusic.
// Three effects play on the music source, so they are heard even while the music is stopped.
//
// Template fields: mMusic, mSound (paths to the two audio sources) and one clip per effect
// ("Sound/shoot.wav", ...).
class Speaker : public Component, public Singleton<Speaker> {
    BB_COMPONENT(Speaker)
public:
    static constexpr const char* kTemplate = "Prefabs/Speaker";

    Ref<AudioSource> mMusic;
    Ref<AudioSource> mSound;
    std::shared_ptr<AudioClip> mAudioShoot;
    std::shared_ptr<AudioClip> mAudioJump;
    std::shared_ptr<AudioClip> mAudioCollect;
    std::shared_ptr<AudioClip> mAudioDead;
    std::shared_ptr<AudioClip> mAudioGameOver;
    std::shared_ptr<AudioClip> mAudioHitDoubleSize;
    std::shared_ptr<AudioClip> mAudioHitDoubleBall;
    std::shared_ptr<AudioClip> mAudioHitRankUp;
    std::shared_ptr<AudioClip> mAudioHitCoin;
    std::shared_ptr<AudioClip> mAudioShowGift;

    // The scene's Speaker, else one made from "Prefabs/Speaker" (kept across scenes), else the
    // bare single instance (silent, logged).
    static Speaker* Get();

    void SetGameMusic(bool isOn);
    void PlayShoot();
    void PlayJump();
    void PlayCollect();
    void PlayDead();
    void PlayGameOver();
    void PlayHitDoubleSize();
    void PlayHitDoubleBall();
    void PlayHitRankUp();
    void PlayHitCoin();
    void PlayShowGift();

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void Start() override;

private:
    std::optional<bool> mPendingMusic;
    enum class Source { Music, Sound };
    void PlayEffect(const std::shared_ptr<AudioClip>& clip, Source source, const char* name);
};

} // namespace bb
