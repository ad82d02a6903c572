#pragma once

#include "common/Singleton.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <mutex>
#include <string>
#include <vector>

namespace bb {

// Plays the UI's sound files (button clicks) by file name. Each call loads the file afresh from
// the packaged data and plays it once, at full volume, on the first of its sources that is not
// playing, adding a source when all are busy, so the list grows to the largest number of sounds
// that overlapped. Nothing plays while the sound setting is off. The single instance: taken from
// the scene or made on a persistent "(singleton) AudioSourcePool" object on first use.
class AudioSourcePool : public Component, public Singleton<AudioSourcePool> {
    BB_COMPONENT(AudioSourcePool)
public:
    // Folder prefix of the sound files; the UI controller sets "Sound/".
    std::string defaultPath;

    // Plays defaultPath + filePath ("btn_click.mp3").
    void PlaySound(const std::string& filePath);

    const std::vector<Ref<AudioSource>>& GetSources() const { return mAudioSourceList; }

    void BindFields(FieldBinder& b) override;

private:
    Routine DoPlaySound(std::string path);

    std::vector<Ref<AudioSource>> mAudioSourceList;
    // Two loads finishing in the same step both pick a source; the lock keeps them apart.
    std::mutex mListLock;
};

} // namespace bb
