#pragma once

#include <string>

namespace bb {

// Each run of the game writes its log to a file as well as to stderr, so that a player can send
// it and a studio can read it after the fact: by default a new file per run under
// $XDG_STATE_HOME/bounceback/ (~/.local/state/bounceback/ when that is not set), named by the
// run's start (UTC) and process id, of which the newest kRunsKept runs' files are kept; or the
// file given with --log-file. Each file is capped (Log::OpenFile): past kFileCap it moves to
// "<name>.1.log" and starts again.
class RunLog {
public:
    static constexpr size_t kFileCap = 2u << 20;
    static constexpr size_t kRunsKept = 5;

    // The folder of the runs' log files; "" when neither XDG_STATE_HOME (an absolute path) nor
    // HOME says where it is.
    static std::string DefaultFolder();

    // Whether `path` can be a chosen log file: a regular file or nothing yet (a device, a pipe
    // or a folder is refused: the cap would rename it). `why` says what it is instead.
    static bool IsUsableChoice(const std::string& path, std::string& why);

    // Opens this run's log file: `chosen` when not empty, else a new one in DefaultFolder()
    // (older runs' files beyond kRunsKept are removed). A file that cannot be opened is
    // reported on stderr and the run goes on without one.
    static void Open(const std::string& chosen);
    static void Close();
};

} // namespace bb
