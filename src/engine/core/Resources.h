#pragma once

#include <string>

namespace bb {

// The read-only folder of the game's packaged data (templates, scenes, pictures, sounds).
// Resource paths ("Prefabs/Ball", "Sound/btn_click.mp3") are relative to it.
class Resources {
public:
    static const std::string& Root();
    static void SetRoot(std::string root);
    // Root + "/" + path, with no check that it exists. Paths that climb out of the folder
    // ("..") are refused and give an empty string.
    static std::string PathOf(const std::string& resourcePath);
};

} // namespace bb
