#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bb {

// The read-only folder of the game's packaged data (templates, scenes, pictures, sounds).
// Resource paths ("Prefabs/Ball", "Sound/btn_click.mp3") are relative to it.
//
// It is found from where the executable is, never from where it was built, so an installed
// copy moved anywhere still finds its data: $BOUNCEBACK_RESOURCES when set, else the first of
// Candidates() that holds the game's scenes (an installed tree's <prefix>/share/bounceback
// beside <prefix>/bin, or a build tree's share/bounceback beside the game and its tests).
class Resources {
public:
    static const std::string& Root();
    static void SetRoot(std::string root);
    // Root + "/" + path, with no check that it exists. Paths that climb out of the folder
    // ("..") are refused and give an empty string.
    static std::string PathOf(const std::string& resourcePath);

    // The folder of the running executable (from /proc/self/exe); empty when it cannot be read.
    static std::string ExecutableDir();
    // `subdir` (such as "share/bounceback") below the executable's prefix, then below the
    // executable's own folder: where an installed tree and a build tree keep it.
    static std::vector<std::string> Candidates(std::string_view executableDir, std::string_view subdir);
    // The first candidate of `subdir` that is a folder holding `marker`; empty when none is.
    static std::string FindBesideExecutable(std::string_view subdir, std::string_view marker);
};

} // namespace bb
