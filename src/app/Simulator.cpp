/*
 * Runs a balance simulation by playing its games in forked worker processes, or merges the folders
 * of runs already played. Run turns the options into a queue with one job per game and table.
 * WorkerPool forks a process for each job, reads what it says through a pipe and turns how it
 * ended into a record. The records go through WriteOutputs into a folder written aside, which is
 * published last. Merge reads such folders back, compares their run descriptions and builds one
 * report by the same path. Resources must be preloaded before the first fork, and the interrupt
 * flag links the signal handler to the pool and to the exit code.
 */
#include "app/Simulator.h"

#include "app/ChildProgram.h"
#include "app/SimulateGame.h"
#include "app/SimulateProgress.h"
#include "app/SimulateRecord.h"
#include "app/SimulateReport.h"
#include "app/SimulateShards.h"
#include "app/SimulateStats.h"

#include "device/DesktopOnlineConfigAgent.h"
#include "engine/core/InstallLayout.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Templates.h"
#include "engine/platform/Files.h"
#include "engine/render/Sprites.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

namespace bb {

namespace {

using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr size_t kMaxTableBytes = DesktopOnlineConfigAgent::kMaxSetBytes;
constexpr size_t kMaxWorkerOutput = 1u << 20; // a worker says a heartbeat or a record, never more

// Written by the signal handler and read by PlayAll and Run. It is not set back to 0 here, so
// after an interruption a second run in the same process would stop at once.
volatile sig_atomic_t gInterrupted = 0;

// Sets a flag and nothing else, as little else may be done in a signal handler; PlayAll does the
// killing and the counting on its next pass.
extern "C" void OnInterrupt(int) { gInterrupted = 1; }

// One set of game parameters. The first table of a run is shown as A and the second, if there is
// one, as B.
struct Table {
    std::string label;
    std::string file; // "" for the built-in tables
    std::map<std::string, std::string> params;
};

// Fills `table` from a file of parameters. Each failure returns before the first assignment to
// `table`, so on false it is as it was and `why` names the path or the read error.
bool LoadTable(const std::string& path, Table& table, std::string& why)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // The regular file test also refuses a folder or a device, for which a size says nothing
    // useful.
    if (ec || !fs::is_regular_file(path, ec)) {
        why = fmt::format("{} is not a readable file", path);
        return false;
    }
    // Checked before reading, so an oversized file is refused without being loaded.
    if (size > kMaxTableBytes) {
        why = fmt::format("{} is {} bytes (limit {})", path, size, kMaxTableBytes);
        return false;
    }
    FileReadResult read = Files::ReadAll(path);
    if (!read) {
        why = read.message;
        return false;
    }
    std::string dropped;
    std::optional<DesktopOnlineConfigAgent::Params> params = DesktopOnlineConfigAgent::ParseParams(read.data, why, dropped);
    if (!params) {
        why = fmt::format("{}: {}", path, why);
        return false;
    }
    if (!dropped.empty())
        Log::Warn("simulate: {} leaves out {}", path, dropped);
    table.params.clear();
    // emplace keeps the first value if a name should come twice.
    for (const auto& [name, value] : *params)
        table.params.emplace(name, value);
    if (!table.params.contains("game_ball_opts") && !table.params.contains("game_start_opts"))
        Log::Warn("simulate: {} has neither game_ball_opts nor game_start_opts: its games play the built-in tables",
                  path);
    table.file = fs::absolute(path, ec).string();
    table.label = fs::path(path).filename().string();
    return true;
}

// The description by which two folders are taken as parts of the same run: Merge and Submit
// compare it whole. It holds what shapes the games; the number of workers, the stall limit and the
// work folder stay out, so shards may differ in those. The comparison of ordered_json also sees
// the order of keys, so moving a line here makes earlier folders count as another run.
nlohmann::ordered_json RunJson(const SimulateOptions& o, const std::vector<Table>& tables)
{
    nlohmann::ordered_json run;
    run["games"] = o.games;
    run["seed"] = o.seed;
    run["skill"] = o.SkillText();
    nlohmann::ordered_json skills = nlohmann::ordered_json::array();
    for (const auto& s : o.skills)
        skills.push_back({{"skill", s.skill}, {"weight", s.weight}});
    run["skills"] = skills;
    run["opening_set"] = o.openingSet;
    run["coins"] = o.coins;
    run["continue"] = SimulateOptions::ContinueName(o.continuePolicy);
    run["max_game_minutes"] = o.maxGameMinutes;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Table& t : tables) {
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        for (const auto& [name, value] : t.params)
            params[name] = value;
        // The label is part of the comparison but the path is not: shards may read the table from
        // different folders, yet the file name has to be the same.
        list.push_back({{"label", t.label}, {"params", params}});
    }
    run["tables"] = list;
    return run;
}

// PlayAll recognises killed workers by the start of this text, "signal 9 (" for SIGKILL, so the
// wording here and there must change together.
std::string SignalName(int sig)
{
    const char* name = ::strsignal(sig);
    return fmt::format("signal {} ({})", sig, name ? name : "unknown");
}

// A folder for the games' data folders: memory-backed where the system has one (every coin a
// game collects is a committed preference write), else the temporary folder.
std::string MakeWorkRoot(const std::string& base, std::string& why)
{
    std::string root = base;
    if (root.empty()) {
        // Without a base given, the order is /dev/shm if writable, then a TMPDIR that is not
        // empty, then /tmp.
        if (::access("/dev/shm", W_OK) == 0)
            root = "/dev/shm";
        else if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
            root = tmp;
        else
            root = "/tmp";
    }
    // mkdtemp replaces the six X in place, so `pattern` is afterwards the path of a new folder
    // that only this user can enter. Simulators running side by side on one machine thus get
    // separate folders. An empty result means failure.
    std::string pattern = root + "/bb-simulate-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        why = fmt::format("cannot make a work folder in {}: {}", root, std::strerror(errno));
        return {};
    }
    return pattern;
}

// The environment variable wins over the installed folder. The last resort may not exist;
// DrawPlots tests for the script and names the path in its warning.
std::string ToolsDir()
{
    if (const char* env = std::getenv("BOUNCEBACK_TOOLS"); env && *env)
        return env;
    // Installed beside the game as its resources are (a build tree keeps a copy there too).
    const std::string found = Resources::FindBesideExecutable(InstallLayout::LibexecSubdir(), "simulate-plot");
    return found.empty() ? Resources::ExecutableDir() + "/" + InstallLayout::LibexecSubdir() : found;
}

// Draws the plots with tools/simulate-plot (matplotlib) into `outDir`, which will be `shownDir`;
// a missing plotter is reported, not fatal.
void DrawPlots(const std::string& outDir, const std::string& shownDir)
{
    // The script draws into `outDir` because the final folder is not in place yet, while the hint
    // for drawing later names `shownDir`, the path that remains after publishing.
    const std::string script = ToolsDir() + "/simulate-plot";
    if (::access(script.c_str(), X_OK) != 0) {
        Log::Warn("simulate: no plots: {} is missing", script);
        return;
    }
    if (!ChildProgram::Succeeded(ChildProgram::Run({script, outDir}, "simulate")))
        Log::Warn("simulate: the plots could not be drawn (needs python3-matplotlib: scripts/install-deps); "
                  "draw them later with {} {}",
                  script, shownDir);
}

// Reads every picture and every layout of the game into the engine's process-wide caches once,
// before any worker is forked: each worker then starts with them (shared, copy-on-write) instead
// of decoding the same pictures again for every game. The caches only hold what the files say,
// so a game plays exactly as it would have after reading them itself.
void PreloadResources()
{
    const fs::path root = Resources::Root();
    std::error_code ec;
    int pictures = 0, layouts = 0;
    for (const char* folder : {"Textures", "Prefabs", "Scenes", "Materials"}) {
        // A folder that cannot be opened sets `ec`, which skips this loop and goes on with the
        // next folder.
        for (auto it = fs::recursive_directory_iterator(root / folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            const fs::path rel = fs::relative(it->path(), root, ec);
            const std::string ext = rel.extension().string();
            // The key is the path below the root without its extension and with forward slashes:
            // Textures/a/b.png is loaded as "Textures/a/b".
            const std::string key = (rel.parent_path() / rel.stem()).generic_string();
            if (ext == ".png") {
                (void)Sprites::LoadSheet(key);
                ++pictures;
            } else if (ext == ".json" && std::string(folder) != "Textures") {
                (void)Templates::LoadJson(key);
                ++layouts;
            }
        }
    }
    Log::Info("simulate: {} pictures and {} layouts read once for every worker", pictures, layouts);
}

bool WriteJson(const std::string& path, const nlohmann::ordered_json& j, std::string& why)
{
    if (FileResult w = Files::WriteAtomic(path, j.dump(1) + "\n"); !w) {
        why = w.message;
        return false;
    }
    return true;
}

// The games of one run, played by worker processes.
class WorkerPool {
public:
    // Run fills the spec except for its data folder, which Launch chooses.
    struct Job {
        SimulateGame::Spec spec;
    };

    WorkerPool(int jobs, double stallSeconds, std::string workRoot, std::string failedDir, bool keepLogs)
        : mJobs(jobs), mStallSeconds(stallSeconds), mWorkRoot(std::move(workRoot)), mFailedDir(std::move(failedDir)),
          mKeepLogs(keepLogs)
    {
    }

    // Plays every job; records come back in finishing order.
    std::vector<SimulateRecord> PlayAll(std::deque<Job> jobs, SimulateProgress& progress);

    // Processor time, user and system, of the workers that have ended, failed games included.
    double WorkerCpuSeconds() const { return mCpuSeconds; }
    // Simulated time of the games that gave a good record; failed ones add nothing.
    double GameSeconds() const { return mGameSeconds; }
    // Games that never got a worker, because of an interruption or a failed start. Games cut off
    // while running are not in this count.
    int64_t Unplayed() const { return mUnplayed; }

private:
    // The simulator's side of one child process, from the fork in Launch until Finish has made its
    // record.
    struct Worker {
        pid_t pid = -1;
        // The read end of the worker's pipe, or -1 once Drain has closed it; the process may still
        // be waiting to be reaped then.
        int fd = -1;
        Job job;
        // What was read after the last complete line.
        std::string buffer;
        std::optional<SimulateRecord> record;
        // The frame of the latest heartbeat, which tells in a failure message how far the game
        // came.
        uint64_t lastFrame = 0;
        SteadyClock::time_point lastHeard;
        // Tells a kill for silence from other deaths by SIGKILL, and keeps the kill from being
        // sent again.
        bool killedForStall = false;
    };

    bool Launch(Job job);
    void Drain(Worker& w);
    void Finish(Worker& w, int status, const rusage& usage, std::vector<SimulateRecord>& out);

    int mJobs;
    double mStallSeconds;
    std::string mWorkRoot;
    // Also the anchor of the folders for kept and truncated logs, which are made beside it.
    std::string mFailedDir;
    bool mKeepLogs = false;
    // Keyed by process id because that is what wait4 gives back.
    std::map<pid_t, Worker> mRunning;
    double mCpuSeconds = 0;
    double mGameSeconds = 0;
    int64_t mUnplayed = 0;
};

// Makes the game's data folder and a pipe, then forks. False means no child was started; PlayAll
// then gives up the whole remaining queue instead of trying the next job.
bool WorkerPool::Launch(Job job)
{
    SimulateGame::Spec& spec = job.spec;
    // Both tables play the same index, so the letter keeps their folders apart: game 12 uses
    // game-12a for table A and game-12b for table B.
    spec.dataDir = fmt::format("{}/game-{}{}", mWorkRoot, spec.index, spec.table == 0 ? "a" : "b");
    if (::mkdir(spec.dataDir.c_str(), 0700) != 0 && errno != EEXIST) {
        Log::Error("simulate: cannot make {}: {}", spec.dataDir, std::strerror(errno));
        return false;
    }
    int fds[2];
    // Close-on-exec keeps both ends out of programs started by exec. A fork still copies them,
    // hence the closing by hand on both sides below.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        Log::Error("simulate: no pipe for a worker: {}", std::strerror(errno));
        return false;
    }
    std::fflush(nullptr); // nothing buffered here may be written twice by the worker
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        Log::Error("simulate: cannot start a worker: {}", std::strerror(errno));
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The worker: it ends with the simulator, keeps out of the terminal's Ctrl-C (the
        // simulator ends its workers itself), and writes its log beside its data folder.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the simulator died between the fork and the prctl above, the death signal would never
        // come. The parent id has changed in that case, so the worker ends itself.
        if (::getppid() != parent)
            ::_exit(1);
        ::setpgid(0, 0);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGPIPE, SIG_IGN);
        ::close(fds[0]);
        // The fork also copied the read ends of the other workers' pipes. Kept open here, they
        // would stop those workers from noticing that the simulator's end is gone. For an end
        // already closed the number is -1 and close merely fails.
        for (const auto& [otherPid, other] : mRunning)
            ::close(other.fd);
        const int null = ::open("/dev/null", O_RDONLY);
        const int log = ::open((spec.dataDir + "/worker.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        // If the null device or the log cannot be opened, the worker keeps the stream it inherited
        // and plays on.
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        // Play has to end the process itself: a return would carry the child into the parent's
        // code below.
        SimulateGame::Play(spec, fds[1]);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    // With the parent's copy of the write end closed above, the pipe reports its end once the
    // worker is gone, and being non-blocking it lets one loop serve all workers.
    Worker w;
    w.pid = pid;
    w.fd = fds[0];
    w.job = std::move(job);
    // The stall clock starts at the launch, so a worker that never says a word is ended too.
    w.lastHeard = SteadyClock::now();
    mRunning.emplace(pid, std::move(w));
    return true;
}

// Takes whatever the pipe holds without waiting, then handles the complete lines. "B n" is a
// heartbeat at frame n and "R {...}" carries the game's record; other lines are skipped.
void WorkerPool::Drain(Worker& w)
{
    // Nothing is lost by leaving here: the call that closed the pipe went on to handle the lines
    // it had read.
    if (w.fd < 0)
        return;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(w.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // EAGAIN means nothing more for now and leaves the pipe open. End of file or another
            // error closes it.
            if (n == 0 || errno != EAGAIN) {
                ::close(w.fd);
                w.fd = -1;
            }
            break;
        }
        // Any bytes count as a sign of life, not just a complete heartbeat line.
        w.lastHeard = SteadyClock::now();
        w.buffer.append(buf, static_cast<size_t>(n));
        // Bounds the memory a worker without line breaks can take, dropping the oldest bytes:
        // 1,048,000 bytes held plus 8,192 read make 1,056,192, so the first 7,616 go.
        if (w.buffer.size() > kMaxWorkerOutput)
            w.buffer.erase(0, w.buffer.size() - kMaxWorkerOutput);
    }
    size_t start = 0;
    // A line may arrive in pieces. "B 120\nB 18" sets the frame to 120 and leaves "B 18" in the
    // buffer; when "0\n" follows, the frame becomes 180.
    for (size_t nl; (nl = w.buffer.find('\n', start)) != std::string::npos; start = nl + 1) {
        const std::string_view line(w.buffer.data() + start, nl - start);
        if (line.starts_with("B ")) {
            w.lastFrame = std::strtoull(std::string(line.substr(2)).c_str(), nullptr, 10);
        } else if (line.starts_with("R ")) {
            // Parsed without exceptions: a damaged line gives a discarded value and is ignored,
            // and Finish then finds no record from it.
            const nlohmann::json j = nlohmann::json::parse(line.substr(2), nullptr, false);
            std::string why;
            if (!j.is_discarded())
                w.record = SimulateRecord::FromJson(j, why);
        }
    }
    w.buffer.erase(0, start);
}

// Turns an ended worker into exactly one record in `out`, whatever way it ended, and removes its
// data folder.
void WorkerPool::Finish(Worker& w, int status, const rusage& usage, std::vector<SimulateRecord>& out)
{
    // A worker often writes its record just before it exits, after the last regular Drain. The
    // pipe keeps those bytes, so they must be fetched before judging the game.
    Drain(w);
    if (w.fd >= 0)
        ::close(w.fd);
    // Whole seconds and microseconds are summed apart: 2 s and 500,000 µs of user time with
    // 250,000 µs of system time make 2.75.
    mCpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    const SimulateGame::Spec& spec = w.job.spec;
    SimulateRecord r;
    // A good record alone is not enough: a worker that wrote one and then crashed on its way out
    // counts as failed.
    const bool played = WIFEXITED(status) && WEXITSTATUS(status) == 0 && w.record && w.record->ok;
    if (played) {
        r = *w.record;
    } else {
        // The job's own figures identify the failed game, since the worker may not have sent any.
        r.index = spec.index;
        r.table = spec.table;
        r.seed = spec.seed;
        r.skill = spec.skill;
        r.frame = w.lastFrame;
        // Asked before the signal, because the pool's own stall kill is a SIGKILL too and would
        // otherwise read as a crash.
        if (w.killedForStall)
            r.failure = fmt::format("hung: no progress for {:g} s after frame {}; the worker was ended",
                                    mStallSeconds, w.lastFrame);
        else if (WIFSIGNALED(status))
            r.failure = fmt::format("crashed: {} after frame {}", SignalName(WTERMSIG(status)), w.lastFrame);
        else if (w.record && !w.record->ok)
            r.failure = w.record->failure;
        else
            // (A crash caught by a sanitizer's own handler ends this way too.)
            r.failure = fmt::format("crashed: the worker exited with code {} without a record after frame {}",
                                    WIFEXITED(status) ? WEXITSTATUS(status) : -1, w.lastFrame);
        Log::Warn("simulate: game {} (table {}, seed {}, skill {:g}) failed: {}", spec.index,
                  spec.table == 0 ? "A" : "B", spec.seed, spec.skill, r.failure);
        // Its log is kept for a look.
        std::error_code ec;
        fs::create_directories(mFailedDir, ec);
        fs::copy_file(spec.dataDir + "/worker.log",
                      fmt::format("{}/game-{}{}.log", mFailedDir, spec.index, spec.table == 0 ? "a" : "b"),
                      fs::copy_options::overwrite_existing, ec);
    }
    std::error_code ec;
    // With every log kept, the log of a truncated game goes to the logs folder with the rest and
    // not to the truncated one.
    if (r.ok && (mKeepLogs || r.truncated)) {
        // Every game's log when asked for, and those of games cut at the time limit (a game
        // that never ends is worth a look).
        const std::string dir = mFailedDir + (mKeepLogs ? "/../logs" : "/../truncated");
        fs::create_directories(dir, ec);
        fs::copy_file(spec.dataDir + "/worker.log",
                      fmt::format("{}/game-{}{}.log", dir, spec.index, spec.table == 0 ? "a" : "b"),
                      fs::copy_options::overwrite_existing, ec);
    }
    if (r.ok)
        mGameSeconds += r.timeSeconds;
    out.push_back(std::move(r));
    // Comes after the copies above, as worker.log lies in this folder.
    fs::remove_all(spec.dataDir, ec);
}

// Each pass starts workers up to the limit, waits briefly for output, drains the pipes, reaps
// ended workers and kills silent ones. Workers run in parallel, but all bookkeeping happens in
// this one thread, so nothing here needs a lock.
std::vector<SimulateRecord> WorkerPool::PlayAll(std::deque<Job> jobs, SimulateProgress& progress)
{
    std::vector<SimulateRecord> out;
    int64_t failed = 0;
    std::vector<pollfd> polls;
    while (!jobs.empty() || !mRunning.empty()) {
        // Runs again on each pass until the last worker is reaped. The queue is empty after the
        // first time, so its games are counted once, and a repeated kill changes nothing.
        if (gInterrupted) {
            mUnplayed += static_cast<int64_t>(jobs.size());
            jobs.clear();
            for (auto& [pid, w] : mRunning)
                ::kill(pid, SIGKILL);
        }
        while (!jobs.empty() && static_cast<int>(mRunning.size()) < mJobs) {
            // Launch gets a copy and the job leaves the queue only on success, so a job that
            // failed to start is still counted among the unplayed below.
            if (!Launch(jobs.front())) {
                // No worker can be started (out of processes or folders): what is left is not
                // played, and the report says so.
                mUnplayed += static_cast<int64_t>(jobs.size());
                jobs.clear();
                break;
            }
            jobs.pop_front();
        }
        // Workers whose pipe is closed are left out. The wait of at most 100 ms also bounds how
        // late an exit, a stall or an interruption is noticed when no worker writes.
        polls.clear();
        for (const auto& [pid, w] : mRunning)
            if (w.fd >= 0)
                polls.push_back({w.fd, POLLIN, 0});
        ::poll(polls.data(), polls.size(), 100);
        for (auto& [pid, w] : mRunning)
            Drain(w);
        for (;;) {
            int status = 0;
            rusage usage{};
            // Takes every child that has ended so far: 0 means the others still run, -1 that there
            // are none.
            const pid_t pid = ::wait4(-1, &status, WNOHANG, &usage);
            if (pid <= 0)
                break;
            auto it = mRunning.find(pid);
            if (it == mRunning.end())
                continue; // the plotter, or nothing of ours
            Finish(it->second, status, usage, out);
            // Finish has just added this worker's record at the back, so that is the one looked
            // at.
            failed += out.back().ok ? 0 : 1;
            // Only now, because Finish works on the entry itself.
            mRunning.erase(it);
        }
        // Checked after reaping, so a worker that has already been collected is not called hung. A
        // killed one stays in the map until a later pass reaps it and records the failure.
        const auto now = SteadyClock::now();
        for (auto& [pid, w] : mRunning)
            if (!w.killedForStall && std::chrono::duration<double>(now - w.lastHeard).count() > mStallSeconds) {
                w.killedForStall = true;
                ::kill(pid, SIGKILL);
            }
        progress.Update(static_cast<int64_t>(out.size()), failed, static_cast<int>(mRunning.size()));
    }
    if (gInterrupted) {
        // Games ended by the interruption are not failures of theirs: the workers this process
        // killed, and those the stop reached too (a batch system ends every process of a job).
        std::erase_if(out, [](const SimulateRecord& r) {
            // Matches the text built by Finish and SignalName, with the space ending the number.
            // Games ended for a stall begin with "hung" and stay in the records.
            return !r.ok && (r.failure.starts_with(fmt::format("crashed: signal {} ", SIGKILL)) ||
                             r.failure.starts_with(fmt::format("crashed: signal {} ", SIGTERM)));
        });
    }
    progress.Finish(static_cast<int64_t>(out.size()), failed);
    return out;
}

// Shard 2 of 8 gives {"shards": [2], "of": 8}.
nlohmann::ordered_json CoverageJson(const SimulateReport::Coverage& c)
{
    return {{"shards", c.shards}, {"of", c.shardCount}};
}

// Writes the report into `outDir` (the folder written aside); `shownDir` is where it will be.
bool WriteOutputs(const std::string& outDir, const std::string& shownDir, const nlohmann::ordered_json& run,
                  std::vector<SimulateRecord> records, const SimulateReport::Coverage& coverage,
                  const SimulateOptions& o, const nlohmann::json& timing)
{
    // The order matters: the report's files first, then the digest taken from the games file as it
    // lies in the folder, then run.json, which carries that digest. A failure is logged here and
    // not handed to the caller as text.
    SimulateReport::Built report = SimulateReport::Build(run, std::move(records), coverage, o.bootstrapResamples);
    const std::string summary = SimulateReport::Summary(report.head, timing, shownDir);
    std::string why;
    nlohmann::ordered_json runFile;
    runFile["run"] = run;
    runFile["coverage"] = CoverageJson(coverage);
    bool written = SimulateReport::Write(outDir, report, summary, why);
    if (written) {
        // What a merge checks the games file against.
        std::optional<nlohmann::ordered_json> digest = SimulateShards::GamesDigest(outDir, why);
        written = digest.has_value();
        if (digest)
            runFile["games_file"] = *digest;
    }
    // Merge passes a null `timing`, so a merged folder gets no timing.json.
    if (!written || !WriteJson(outDir + "/run.json", runFile, why) ||
        (timing.is_object() && !WriteJson(outDir + "/timing.json", nlohmann::ordered_json(timing), why))) {
        Log::Error("simulate: the report could not be written: {}", why);
        return false;
    }
    if (o.plots)
        DrawPlots(outDir, shownDir);
    std::cout << summary << std::flush;
    return true;
}

} // namespace

// Depends on the run's seed and the game's index alone. A game therefore has the same seed with
// either table and however the run is split into shards.
uint64_t Simulator::GameSeed(uint64_t runSeed, int64_t index)
{
    return SimulateStats::Mix(runSeed, static_cast<uint64_t>(index));
}

// Draws a skill in proportion to the weights, the same for an index on each call. `o.skills` must
// not be empty.
double Simulator::GameSkill(const SimulateOptions& o, int64_t index)
{
    if (o.skills.size() == 1)
        return o.skills.front().skill;
    double total = 0;
    for (const auto& s : o.skills)
        total += s.weight;
    // A draw of its own for the skill, apart from the game's seed.
    const uint64_t bits = SimulateStats::Mix(SimulateStats::Mix(o.seed, 0x736b696c6cull), static_cast<uint64_t>(index));
    // The upper 53 bits give an even draw from 0 up to but not including 1, scaled to the weights.
    // With weights 1 and 3 a draw of 0.3 gives u = 1.2: not below 1, but below 4, so the second
    // skill is taken.
    const double u = static_cast<double>(bits >> 11) * 0x1.0p-53 * total;
    double at = 0;
    for (const auto& s : o.skills) {
        at += s.weight;
        if (u < at)
            return s.skill;
    }
    // Reached when no running sum exceeds u, as with weights that add up to 0.
    return o.skills.back().skill;
}

int Simulator::Main(int argc, char** argv)
{
    int exitCode = 0;
    std::optional<SimulateOptions> options = ParseSimulateOptions(argc, argv, exitCode);
    // No options means there is nothing to run, and the parser has the say on the exit code.
    if (!options)
        return exitCode;
    if (options->submit)
        return Submit(*options);
    return options->merge ? Merge(*options) : Run(*options);
}

namespace {

// The run's tables and its description (what report.json and run.json say of its settings);
// false with the reason when a table or the test ads' file cannot be used.
bool DescribeRun(const SimulateOptions& o, std::vector<Table>& tables, nlohmann::ordered_json& run,
                 std::string& testAdsFile, std::string& why)
{
    // Table A is there in any case and stands for the built-in tables until a file replaces it.
    tables.assign(1, Table());
    tables[0].label = "built-in tables";
    if (!o.table.empty() && !LoadTable(o.table, tables[0], why)) {
        why = "--online-params: " + why;
        return false;
    }
    if (!o.compare.empty()) {
        tables.emplace_back();
        if (!LoadTable(o.compare, tables[1], why)) {
            why = "--compare: " + why;
            return false;
        }
        // Files of the same name from two folders would look alike in the report, so "x.json" is
        // followed by "x.json (B)".
        if (tables[1].label == tables[0].label)
            tables[1].label += " (B)";
    }
    // Built only now, as the labels it records are final.
    run = RunJson(o, tables);
    testAdsFile.clear();
    if (!o.testAds.empty()) {
        std::error_code ec;
        if (!fs::is_regular_file(o.testAds, ec)) {
            why = fmt::format("--test-ads: {} is not a readable file", o.testAds);
            return false;
        }
        testAdsFile = fs::absolute(o.testAds, ec).string();
        FileReadResult read = Files::ReadAll(testAdsFile);
        // The content is recorded, not the path, so shards that use different ads do not pass as
        // one run. Without test ads the key is absent.
        run["test_ads"] = read ? read.data : std::string();
    }
    return true;
}

} // namespace

// Submit compares this with the run.json of shards on disk, so it is built by the same code that
// Run uses.
std::optional<nlohmann::ordered_json> Simulator::Describe(const SimulateOptions& o, std::string& why)
{
    std::vector<Table> tables;
    nlohmann::ordered_json run;
    std::string testAdsFile;
    if (!DescribeRun(o, tables, run, testAdsFile, why))
        return std::nullopt;
    return run;
}

// Returns 0 when all games got a worker and the report is in place, even if some games failed; 2
// for unusable tables, 130 after an interruption and 1 for other trouble.
int Simulator::Run(const SimulateOptions& o)
{
    std::vector<Table> tables;
    nlohmann::ordered_json run;
    std::string testAdsFile;
    std::string why;
    if (!DescribeRun(o, tables, run, testAdsFile, why)) {
        Log::Error("simulate: {}", why);
        return 2;
    }

    std::deque<WorkerPool::Job> jobs;
    // Shard numbers start at 1 and indices at 0. Shard 2 of 4 in a run of 10 games plays 1, 5 and
    // 9, so the shards together cover each index once.
    for (int64_t i = o.shardIndex - 1; i < o.games; i += o.shardCount)
        for (size_t t = 0; t < tables.size(); ++t) {
            WorkerPool::Job job;
            SimulateGame::Spec& s = job.spec;
            s.index = i;
            s.seed = GameSeed(o.seed, i);
            // Seed and skill come from the index, so the games of tables A and B form a pair that
            // differs only in the table.
            s.skill = GameSkill(o, i);
            s.table = static_cast<int>(t);
            s.tableFile = tables[t].file;
            s.testAds = testAdsFile;
            s.detailedLog = o.keepLogs;
            s.params = tables[t].params;
            s.openingSet = o.openingSet;
            s.coins = o.coins;
            s.continuePolicy = o.continuePolicy;
            s.maxGameMinutes = o.maxGameMinutes;
            s.crash = i == o.testCrashGame;
            s.hang = i == o.testHangGame;
            s.seen = o.testSeen;
            jobs.push_back(std::move(job));
        }

    const std::string workRoot = MakeWorkRoot(o.workDir, why);
    if (workRoot.empty()) {
        Log::Error("simulate: {}", why);
        return 1;
    }
    SimulateShards::OutputFolder out;
    if (!out.Begin(o.outDir, why)) {
        std::error_code ec;
        // Nothing removes the work folder by itself, so a return after it was made has to do so.
        fs::remove_all(workRoot, ec);
        Log::Error("simulate: --out: {}", why);
        return 1;
    }
    Log::Info("simulate: {} games{} with {} workers{}{}", jobs.size(), tables.size() > 1 ? " (2 tables)" : "", o.jobs,
              o.shardCount > 1 ? fmt::format(", shard {}/{}", o.shardIndex, o.shardCount) : "",
              o.shardSource.empty() ? "" : " (" + o.shardSource + ")");

    // No SA_RESTART is set, so a signal also cuts the wait in poll short. The former handlers are
    // put back after the games.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt {}, oldTerm {};
    ::sigaction(SIGINT, &action, &oldInt);
    ::sigaction(SIGTERM, &action, &oldTerm);

    // Must come before PlayAll, as only what is loaded before a fork is shared with the worker. A
    // signal during the loading is remembered, and PlayAll then starts no game.
    PreloadResources();
    // Taken before the queue is moved into PlayAll.
    const int64_t total = static_cast<int64_t>(jobs.size());
    SimulateProgress progress(total, SimulateProgress::StyleForStderr());
    WorkerPool pool(o.jobs, o.stallSeconds, workRoot, out.Path() + "/failed", o.keepLogs);
    const auto start = SteadyClock::now();
    std::vector<SimulateRecord> records = pool.PlayAll(std::move(jobs), progress);
    const double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    std::error_code ec;
    // PlayAll returns only after reaping its workers, so none of them still writes here.
    fs::remove_all(workRoot, ec);

    nlohmann::json timing;
    timing["games"] = records.size();
    timing["jobs"] = o.jobs;
    timing["cores"] = AvailableCores();
    timing["wall_s"] = wall;
    timing["games_per_s"] = wall > 0 ? static_cast<double>(records.size()) / wall : 0.0;
    timing["worker_cpu_s"] = pool.WorkerCpuSeconds();
    timing["game_s"] = pool.GameSeconds();
    // Simulated seconds per second of each busy worker: 600 s of games in 10 s with 4 workers
    // gives 15. With fewer games than workers, the number of games is the divisor.
    timing["real_time_factor"] = wall > 0 ? pool.GameSeconds() / (wall * std::min<double>(o.jobs, total)) : 0.0;
    // Taken as a difference so that it includes the games cut off by the interruption, whose
    // records were dropped.
    if (gInterrupted || pool.Unplayed() > 0)
        timing["unplayed"] = total - static_cast<int64_t>(records.size());

    SimulateReport::Coverage coverage;
    coverage.shardCount = o.shardCount;
    coverage.shards = {o.shardIndex};
    const bool whole = !gInterrupted && pool.Unplayed() == 0;
    // A run that is not split into shards goes on and reports the games it has.
    if (!whole && o.shardCount > 1) {
        // A shard is merged whole or not at all: its folder stays absent, and the shard is played
        // again (simulate submit --resume, or the batch system's retry).
        out.Discard();
        Log::Warn("simulate: {}; shard {}/{} is not written ({} of its {} games were played)",
                  gInterrupted ? "interrupted" : "not every game could be started", o.shardIndex, o.shardCount,
                  records.size(), total);
        return gInterrupted ? 130 : 1;
    }
    if (!WriteOutputs(out.Path(), o.outDir, run, std::move(records), coverage, o, timing) || !out.Publish(why)) {
        // WriteOutputs logs its own failures, so this message is for Publish.
        if (!why.empty())
            Log::Error("simulate: {}", why);
        return 1;
    }
    if (gInterrupted) {
        Log::Warn("simulate: interrupted; the report holds the games finished so far");
        return 130;
    }
    return pool.Unplayed() > 0 ? 1 : 0;
}

// Joins shard folders into one report without playing anything. Returns 2 for a folder that does
// not fit, 3 for missing shards without --partial and 1 when the output fails. At least one folder
// must be given, as the first one sets the run and the shard count.
int Simulator::Merge(const SimulateOptions& o)
{
    std::vector<SimulateShards::Folder> folders;
    std::set<int> seen;
    std::string why;
    for (const std::string& dir : o.mergeDirs) {
        std::optional<SimulateShards::Folder> folder = SimulateShards::Read(dir, why);
        if (!folder) {
            Log::Error("simulate merge: {}", why);
            return 2;
        }
        // Comparing with the first folder is enough: folders equal to it are equal to each other.
        if (!folders.empty() && folder->run != folders.front().run) {
            Log::Error("simulate merge: {} is a shard of another run (its settings or tables differ from {})", dir,
                       folders.front().dir);
            return 2;
        }
        if (!folders.empty() && folder->of != folders.front().of) {
            Log::Error("simulate merge: {} is one of {} shards, {} one of {}", dir, folder->of, folders.front().dir,
                       folders.front().of);
            return 2;
        }
        // A shard given twice would count its games twice. The set spans all folders, so it also
        // catches an overlap between folders that cover several shards.
        for (int shard : folder->shards)
            if (!seen.insert(shard).second) {
                Log::Error("simulate merge: shard {}/{} is given twice ({} is one of them)", shard, folder->of, dir);
                return 2;
            }
        folders.push_back(std::move(*folder));
    }
    if (!SimulateShards::Check(folders, why)) {
        Log::Error("simulate merge: {}", why);
        return 2;
    }
    SimulateReport::Coverage coverage;
    coverage.shardCount = folders.front().of;
    // A set iterates in ascending order, so the coverage is sorted whatever the order of the
    // arguments.
    coverage.shards.assign(seen.begin(), seen.end());
    if (!coverage.Complete()) {
        std::vector<int> missing;
        for (int k = 1; k <= coverage.shardCount; ++k)
            if (!seen.contains(k))
                missing.push_back(k);
        const std::string what = fmt::format("{} of the run's {} shards {} missing: {}", missing.size(),
                                             coverage.shardCount, missing.size() == 1 ? "is" : "are",
                                             SimulateShards::Ranges(missing));
        if (!o.partialMerge) {
            Log::Error("simulate merge: {}; give every shard's folder, or --partial for a report of part of the run",
                       what);
            return 3;
        }
        Log::Warn("simulate merge: {}: the report covers part of the run", what);
    }
    std::vector<SimulateRecord> records;
    // Only the records are moved out; the run of the first folder is still needed below.
    for (SimulateShards::Folder& f : folders)
        std::move(f.records.begin(), f.records.end(), std::back_inserter(records));
    SimulateShards::OutputFolder out;
    if (!out.Begin(o.outDir, why)) {
        Log::Error("simulate merge: --out: {}", why);
        return 1;
    }
    // Left null, since no games were played here to time.
    nlohmann::json timing;
    if (!WriteOutputs(out.Path(), o.outDir, folders.front().run, std::move(records), coverage, o, timing) ||
        !out.Publish(why)) {
        if (!why.empty())
            Log::Error("simulate merge: {}", why);
        return 1;
    }
    return 0;
}

} // namespace bb
