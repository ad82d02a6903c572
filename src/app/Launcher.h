#pragma once

namespace bb {

// The `bounceback` executable: parses the command line, sets up the engine and the device
// bridge, and runs the game in a window or headless.
class Launcher {
public:
    static int Main(int argc, char** argv);
};

} // namespace bb
