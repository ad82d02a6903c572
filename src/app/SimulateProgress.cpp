/*
 * Shows how far a batch of games has come, as a bar redrawn in place or as separate lines. The
 * caller reports counts through Update, which drops calls that come too soon after the last
 * drawing, and ends with Finish, which draws regardless of that limit. Both leave the rate, the
 * time left and the output to Draw.
 */
#include "app/SimulateProgress.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace bb {

namespace {

constexpr int kBarWidth = 30;

// Examples: 45 gives "45s", 125 gives "2m05s" and 3725 gives "1h02m". The negated comparison also
// catches NaN, and Draw passes -1 when it has no rate to estimate from.
std::string Left(double seconds)
{
    if (!(seconds >= 0) || seconds > 1e7)
        return "--";
    const auto s = static_cast<int64_t>(std::llround(seconds));
    if (s < 60)
        return fmt::format("{}s", s);
    if (s < 3600)
        return fmt::format("{}m{:02}s", s / 60, s % 60);
    return fmt::format("{}h{:02}m", s / 3600, (s % 3600) / 60);
}

} // namespace

SimulateProgress::SimulateProgress(int64_t total, Style style, std::FILE* out)
    : mTotal(std::max<int64_t>(total, 1)), mStyle(style), mOut(out)
{
}

SimulateProgress::Style SimulateProgress::StyleForStderr() { return ::isatty(STDERR_FILENO) ? Style::Bar : Style::Lines; }

void SimulateProgress::Update(int64_t done, int64_t failed, int running)
{
    if (mStyle == Style::None)
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto gap = mStyle == Style::Bar ? std::chrono::milliseconds(100) : std::chrono::milliseconds(10000);
    // mDrawn lets the first call through at once, whatever the clock says.
    if (mDrawn && now - mLastDraw < gap)
        return;
    mLastDraw = now;
    Draw(done, failed, running, false);
}

void SimulateProgress::Finish(int64_t done, int64_t failed)
{
    if (mStyle == Style::None)
        return;
    Draw(done, failed, 0, true);
}

void SimulateProgress::Draw(int64_t done, int64_t failed, int running, bool final)
{
    mDrawn = true;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    // The rate is the average since construction: 20 of 100 games in 10 seconds make 2 per second,
    // so 40 seconds are left.
    const double left = rate > 0 ? static_cast<double>(mTotal - done) / rate : -1;
    const std::string failedText = failed > 0 ? fmt::format("  {} failed", failed) : "";
    if (mStyle == Style::Bar) {
        // Multiplies before dividing, so 25 of 100 fills 7 of the 30 places. Capping `done` keeps
        // the unfilled length from going negative.
        const int filled = static_cast<int>(kBarWidth * std::min<int64_t>(done, mTotal) / mTotal);
        const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                                std::string(static_cast<size_t>(kBarWidth - filled), '.');
        // The carriage return goes back over the previous bar, and the closing escape sequence
        // clears what a longer earlier line left behind.
        fmt::print(mOut, "\r[{}] {}/{} games{}  {:.1f} games/s  {}  \033[K", bar, done, mTotal, failedText, rate,
                   final ? fmt::format("done in {}", Left(elapsed)) : fmt::format("{} left, {} running", Left(left), running));
        if (final)
            fmt::print(mOut, "\n");
    } else {
        fmt::print(mOut, "simulate: {}/{} games{}, {:.1f} games/s, {}\n", done, mTotal, failedText, rate,
                   final ? fmt::format("done in {}", Left(elapsed)) : fmt::format("{} left", Left(left)));
    }
    // The bar has no newline until the end, so a buffered stream could hold it back without this.
    std::fflush(mOut);
}

} // namespace bb
