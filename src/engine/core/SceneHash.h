#pragma once

#include <cstdint>
#include <string>

namespace bb {

class Scene;

// A fingerprint of the scene's state: every object's name, active flag and world pose, and every
// physics body's position and velocity, in hierarchy order. Two runs that behave identically
// produce the same value; any drift in one body shows. Cost: one walk over the tree.
class SceneHash {
public:
    static uint64_t Compute(const Scene& scene);
    static std::string ToHex(uint64_t hash);
};

} // namespace bb
