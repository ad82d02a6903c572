#pragma once

namespace bb {

// The system's requests to stop the process: SIGTERM (a shell's kill, a session ending), SIGINT
// (Ctrl-C) and SIGHUP (the terminal going away). While installed, the handler only notes which
// signal came; the frame loop (WindowHost::Run) looks at the note between frames and ends the run
// the way a window's close does, so the frame in hand finishes and the launcher saves and reports
// as after a last frame. A stop signal that comes a second or more after the first takes the
// system's default action, so a run stuck inside a frame still stops at a second Ctrl-C; one that
// comes with the first (a tool signalling the process and then its group) is the same request.
class StopSignal {
public:
    // Installs the handlers (keeping the previous ones) and clears the note.
    static void Install();
    // Puts the previous handlers back.
    static void Uninstall();
    // The signal noted since Install, 0 when none.
    static int Received();
    // "SIGTERM", "SIGINT", "SIGHUP", or "signal N".
    static const char* Name(int signal);
};

} // namespace bb
