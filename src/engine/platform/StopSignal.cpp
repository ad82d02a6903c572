#include "engine/platform/StopSignal.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>

#include <signal.h>
#include <time.h>

namespace bb {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the frame loop: the only thing the handler touches.
volatile std::sig_atomic_t gReceived = 0;

struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];
bool gInstalled = false;

// When the first stop request came, in whole seconds of the monotonic clock.
volatile std::sig_atomic_t gReceivedAt = 0;

// A request sent twice at once (a tool that signals the process and then its whole group) is
// one request; a second one a second or more later means "now", for a run stuck in a frame.
extern "C" void OnStopSignal(int signal)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (gReceived == 0) {
        gReceived = signal;
        gReceivedAt = static_cast<std::sig_atomic_t>(now.tv_sec);
        return;
    }
    if (now.tv_sec - gReceivedAt >= 1) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

} // namespace

void StopSignal::Install()
{
    gReceived = 0;
    if (gInstalled)
        return;
    // SDL would otherwise turn SIGINT and SIGTERM into a quit event of its own (and only those
    // two, and only while its event loop runs); these handlers serve headless runs and windows
    // alike.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &action, &gPrevious[i]);
    gInstalled = true;
}

void StopSignal::Uninstall()
{
    if (!gInstalled)
        return;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    SDL_ResetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
    gInstalled = false;
}

int StopSignal::Received() { return gReceived; }

const char* StopSignal::Name(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: {
        static char other[24];
        std::snprintf(other, sizeof other, "signal %d", signal);
        return other;
    }
    }
}

} // namespace bb
