/*
 * Forwards clip loading to the audio system that Ensure supplies.
 */
#include "engine/audio/AudioClip.h"

#include "engine/audio/AudioSystem.h"

namespace bb {

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& resourcePath)
{
    return AudioSystem::Ensure().LoadClip(resourcePath);
}

} // namespace bb
