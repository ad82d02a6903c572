#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace bb {

// The simulator's progress on the terminal: on a terminal one bar redrawn in place (games done,
// games per second, time left), elsewhere (a log file, a batch system) a plain line every ten
// seconds. Written to stderr, so stdout stays free for the summary.
class SimulateProgress {
public:
    enum class Style { Bar, Lines, None };
    SimulateProgress(int64_t total, Style style, std::FILE* out = stderr);
    // The terminal's style for stderr: Bar on a terminal, Lines otherwise.
    static Style StyleForStderr();

    // Redraws at most ten times a second (a line at most every ten seconds).
    void Update(int64_t done, int64_t failed, int running);
    // The final state, and the bar's line ended.
    void Finish(int64_t done, int64_t failed);

private:
    void Draw(int64_t done, int64_t failed, int running, bool final);

    int64_t mTotal;
    Style mStyle;
    std::FILE* mOut;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point mLastDraw{};
    bool mDrawn = false;
};

} // namespace bb
