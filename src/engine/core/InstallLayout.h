#pragma once

namespace bb {

// Where an installed copy keeps its parts, set once by the build from the standard install
// folders: relative paths, so an installed tree works wherever its prefix is moved.
class InstallLayout {
public:
    // The game's data below the prefix ("share/bounceback").
    static const char* DataSubdir();
    // The game's helper programs below the prefix ("libexec/bounceback").
    static const char* LibexecSubdir();
    // The prefix seen from the executable's folder ("..").
    static const char* PrefixFromBin();
};

} // namespace bb
