#pragma once

namespace bb {

// The game's version, "major.minor.patch", set once by the build (the project's VERSION).
class Version {
public:
    static const char* Text();
};

} // namespace bb
