/*
 * Gives a run its log file and clears away the files of older runs. Open takes the chosen path as
 * it stands, or builds a new name from the UTC start time and the process id in the default
 * folder, which it creates first. Older runs are removed only once the new file is open, and only
 * in the default folder, so the neighbours of a chosen file are left alone. When no file can be
 * had, Open warns and returns, and the run goes on.
 */
#include "app/RunLog.h"

#include "engine/core/Log.h"
#include "engine/platform/Files.h"

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace bb {

namespace {

constexpr std::string_view kPrefix = "bounceback-";

// "bounceback-20270105T021530Z-1234" of "bounceback-20270105T021530Z-1234.1.log"; "" for a file
// that is no run's log.
std::string RunOf(const std::string& name)
{
    if (!name.starts_with(kPrefix) || !name.ends_with(".log"))
        return {};
    // Cutting at the first dot gives "X.log" and "X.1.log" the same key, so both files of a run
    // are kept or removed together.
    return name.substr(0, name.find('.'));
}

void RemoveOlderRuns(const std::string& folder, const std::string& current)
{
    namespace fs = std::filesystem;
    // Shared by the calls below and not reported: a folder that cannot be read gives an empty
    // listing, and then nothing is removed.
    std::error_code error;
    // Each run by the time its log was last written (runs of one second differ only there).
    std::map<std::string, fs::file_time_type> runs;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string run = RunOf(entry.path().filename().string());
        if (run.empty() || !entry.is_regular_file(error))
            continue;
        const fs::file_time_type written = entry.last_write_time(error);
        auto [it, added] = runs.try_emplace(run, written);
        // A run with two files counts with the later of their times, whichever the listing gives
        // first.
        if (!added)
            it->second = std::max(it->second, written);
        files.push_back(entry.path());
    }
    std::vector<std::pair<fs::file_time_type, std::string>> newestFirst;
    for (const auto& [run, written] : runs)
        newestFirst.emplace_back(written, run);
    std::sort(newestFirst.begin(), newestFirst.end(), std::greater<>());
    // The current run goes in first, so it stays whatever its file time says, and it counts
    // towards the limit: with kRunsKept at 5, four other runs stay. Meeting it again in the loop
    // does not grow the set.
    std::set<std::string> kept{current};
    for (const auto& [written, run] : newestFirst) {
        if (kept.size() >= RunLog::kRunsKept)
            break;
        kept.insert(run);
    }
    for (const fs::path& file : files)
        if (!kept.contains(RunOf(file.filename().string())))
            fs::remove(file, error);
}

} // namespace

std::string RunLog::DefaultFolder()
{
    // A relative XDG_STATE_HOME is passed over and HOME is tried next.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/bounceback";
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        return std::string(home) + "/.local/state/bounceback";
    return {};
}

bool RunLog::IsUsableChoice(const std::string& path, std::string& why)
{
    struct stat st {};
    if (path.empty() || path.back() == '/') {
        why = "is not a file path";
        return false;
    }
    // stat follows links, so a link to a regular file passes as a regular file.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return true; // made when the run opens it
        why = std::strerror(errno);
        return false;
    }
    if (S_ISREG(st.st_mode))
        return true;
    why = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
    return false;
}

void RunLog::Open(const std::string& chosen)
{
    std::string path = chosen;
    // Stays empty for a chosen path, which is how the end of this method knows to skip the
    // removal.
    std::string folder;
    std::string run;
    if (path.empty()) {
        folder = DefaultFolder();
        if (folder.empty()) {
            Log::Warn("RunLog: neither XDG_STATE_HOME nor HOME is set; this run's log goes to stderr only");
            return;
        }
        if (FileResult made = Files::CreateDirectories(folder); !made) {
            Log::Warn("RunLog: {}; this run's log goes to stderr only", made.message);
            return;
        }
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
        run = fmt::format("{}{}-{}", kPrefix, stamp, ::getpid());
        path = folder + "/" + run + ".log";
    }
    std::string why;
    if (!Log::OpenFile(path, kFileCap, why)) {
        Log::Warn("RunLog: cannot write the log file {}: {}; this run's log goes to stderr only", path, why);
        return;
    }
    Log::Info("RunLog: this run's log is also written to {}", path);
    if (!folder.empty())
        RemoveOlderRuns(folder, run);
}

void RunLog::Close() { Log::CloseFile(); }

} // namespace bb
