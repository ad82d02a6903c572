/*
 * Passes the global volume to and from the audio system, keeping no copy here.
 */
#include "engine/AudioListener.h"

#include "engine/AudioSystem.h"

namespace bb {

void AudioListener::SetVolume(float volume) { AudioSystem::Ensure().SetGlobalVolume(volume); }

float AudioListener::GetVolume() { return AudioSystem::Ensure().GetGlobalVolume(); }

} // namespace bb
