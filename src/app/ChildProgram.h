#pragma once

// Runs another program of the simulator's (the plotter, the batch system's submit command) and
// waits for it: no shell in between, so its arguments are passed as they are, whatever they hold.

#include <cstddef>
#include <string>
#include <vector>

namespace bb {

class ChildProgram {
public:
    struct Result {
        bool ran = false;     // started and ended by itself with an exit status
        int exitStatus = -1;  // when it ran
        std::string out;      // its standard output, when asked for (at most the cap)
    };

    // `argv[0]` is looked up on PATH unless it holds a "/". `logPrefix` starts the line printed
    // when the program cannot be started. With `captureOut`, standard output is read into the
    // result, at most `outCap` bytes of it; otherwise the program writes where the game does.
    static Result Run(const std::vector<std::string>& argv, const std::string& logPrefix, bool captureOut = false,
                      size_t outCap = 65536);

    static bool Succeeded(const Result& r) { return r.ran && r.exitStatus == 0; }
};

} // namespace bb
