#pragma once

namespace bb {

// The global volume that every sound is multiplied by (0..1), as the player's ear hears it.
class AudioListener {
public:
    static void SetVolume(float volume);
    static float GetVolume();
};

} // namespace bb
