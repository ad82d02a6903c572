/*
 * Loads clips through the audio system, which Ensure supplies on each call.
 */
#include "engine/AudioClip.h"

#include "engine/AudioSystem.h"

namespace bb {

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& resourcePath)
{
    return AudioSystem::Ensure().LoadClip(resourcePath);
}

} // namespace bb
