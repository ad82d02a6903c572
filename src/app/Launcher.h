#pragma once

#include "app/LaunchOptions.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>

namespace bb {

class Engine;

// The `bounceback` executable: parses the command line, prepares the data folder, the engine and
// the device bridge, loads the first scene and runs it in a window or headless, then prints the
// summary line when asked. A run holds its data folder (DataFolderLock) from start to exit.
class Launcher {
public:
    static int Main(int argc, char** argv);

    // The exit status of a copy that found its data folder in use by another copy.
    static constexpr int kExitDataFolderInUse = 3;

    // Runs with already parsed options (tests call this in-process).
    static int Run(const LaunchOptions& options);

    // The scene a run starts with when --scene is not given: the first of the game's scenes that
    // exists, else the engine demo.
    static std::string DefaultScene();

    // Adds fields to the --summary line (the game adds its score, coins, ...).
    using SummaryWriter = std::function<void(nlohmann::json&)>;
    static void AddSummaryWriter(SummaryWriter writer);
};

} // namespace bb
