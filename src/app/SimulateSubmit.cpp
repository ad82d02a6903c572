// `bounceback simulate submit`: a run as a Slurm array job. Each array task plays one shard of
// the run (`simulate --shard auto/N`, a CPU each or --jobs) into OUT/shards/shard-K; a merge job
// that depends on the whole array (afterok) writes the report into OUT/report. The scripts of
// both jobs and their logs are in OUT/slurm. OUT must be on a file system the nodes share, and
// the executable and the tables too.
//
// Every argument reaches sbatch as an argument of its own and the batch scripts quote each one
// for the shell: a folder or table name never becomes part of a command.

#include "app/Simulator.h"

#include "app/ChildProgram.h"
#include "app/SimulateShards.h"

#include "engine/core/Log.h"
#include "engine/platform/Files.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace bb {

namespace {

namespace fs = std::filesystem;

// One shell word, whatever the text: in single quotes, each quote written as '\''.
std::string ShellWord(const std::string& text)
{
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    return fs::absolute(path, ec).lexically_normal().string();
}

// A number as the shortest text that reads back as the same number.
std::string Exact(double value) { return fmt::format("{}", value); }

std::string ThisExecutable()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("bounceback") : self.string();
}

// The arguments of one array task's `simulate` run.
std::vector<std::string> ShardArguments(const SimulateOptions& o, const std::string& out)
{
    std::vector<std::string> a = {ThisExecutable(), "simulate", "--games", std::to_string(o.games), "--jobs",
                                  std::to_string(o.jobs), "--seed", std::to_string(o.seed)};
    std::string skills;
    for (const SimulateOptions::SkillShare& s : o.skills)
        skills += (skills.empty() ? "" : ",") + Exact(s.skill) + (o.skills.size() > 1 ? ":" + Exact(s.weight) : "");
    a.insert(a.end(), {"--skill", skills});
    if (!o.table.empty())
        a.insert(a.end(), {"--online-params", Absolute(o.table)});
    if (!o.compare.empty())
        a.insert(a.end(), {"--compare", Absolute(o.compare)});
    if (!o.testAds.empty())
        a.insert(a.end(), {"--test-ads", Absolute(o.testAds)});
    a.insert(a.end(), {"--opening-set", std::to_string(o.openingSet), "--coins", std::to_string(o.coins),
                       "--continue", SimulateOptions::ContinueName(o.continuePolicy), "--max-game-minutes",
                       Exact(o.maxGameMinutes), "--stall-seconds", Exact(o.stallSeconds), "--bootstrap",
                       std::to_string(o.bootstrapResamples)});
    if (!o.plots)
        a.push_back("--no-plots");
    if (o.keepLogs)
        a.push_back("--keep-logs");
    if (!o.workDir.empty())
        a.insert(a.end(), {"--work-dir", Absolute(o.workDir)});
    if (o.testCrashGame >= 0)
        a.insert(a.end(), {"--test-crash-game", std::to_string(o.testCrashGame)});
    if (o.testHangGame >= 0)
        a.insert(a.end(), {"--test-hang-game", std::to_string(o.testHangGame)});
    a.insert(a.end(), {"--shard", fmt::format("auto/{}", o.submitShards), "--out", out + "/shards/shard-{shard}"});
    return a;
}

bool WriteScript(const std::string& path, const std::string& what, const std::vector<std::string>& args,
                 std::string& why)
{
    std::string text = "#!/bin/sh\n# " + what + " (written by bounceback simulate submit)\nexec";
    for (const std::string& arg : args)
        text += " " + ShellWord(arg);
    text += "\n";
    if (FileResult w = Files::WriteAtomic(path, text); !w) {
        why = w.message;
        return false;
    }
    if (::chmod(path.c_str(), 0755) != 0) {
        why = fmt::format("cannot make {} runnable: {}", path, std::strerror(errno));
        return false;
    }
    return true;
}

// Slurm reads % in a file name as a pattern: a folder's own % is written %%.
std::string SlurmFileName(const std::string& path)
{
    std::string name;
    for (char c : path)
        name += c == '%' ? std::string("%%") : std::string(1, c);
    return name;
}

// Runs sbatch with `args` (no shell between); its job id, or "" after saying why.
std::string Sbatch(const SimulateOptions& o, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {o.sbatch, "--parsable"};
    all.insert(all.end(), args.begin(), args.end());
    const ChildProgram::Result run = ChildProgram::Run(all, "simulate submit", true);
    const std::string& out = run.out;
    if (!ChildProgram::Succeeded(run)) {
        Log::Error("simulate submit: {} failed{}", o.sbatch,
                   run.ran ? fmt::format(" with status {}", run.exitStatus) : "");
        return {};
    }
    // "id" or "id;cluster"
    const std::string id = out.substr(0, out.find_first_of(";\n"));
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
        Log::Error("simulate submit: {} answered '{}', not a job id", o.sbatch, out.substr(0, 200));
        return {};
    }
    return id;
}

} // namespace

int Simulator::Submit(const SimulateOptions& o)
{
    const int n = o.submitShards;
    const std::string out = Absolute(o.outDir);
    const std::string shardsDir = out + "/shards", slurmDir = out + "/slurm", reportDir = out + "/report";
    std::string why;
    // The tables are read now: a table that cannot be used stops the submission, not N tasks.
    std::optional<nlohmann::ordered_json> run = Describe(o, why);
    if (!run) {
        Log::Error("simulate submit: {}", why);
        return 2;
    }

    std::vector<int> todo;
    std::error_code ec;
    if (!o.resume) {
        if (fs::exists(shardsDir, ec) && !fs::is_empty(shardsDir, ec)) {
            Log::Error("simulate submit: {} already holds shards of a run: --resume plays the missing ones, or give "
                       "a new --out",
                       shardsDir);
            return 2;
        }
        for (int k = 1; k <= n; ++k)
            todo.push_back(k);
    } else {
        // A shard's folder is there whole or not at all: what is there is checked like a merge
        // would, and must be of this very run.
        for (int k = 1; k <= n; ++k) {
            const std::string dir = fmt::format("{}/shard-{}", shardsDir, k);
            if (!fs::exists(dir, ec)) {
                todo.push_back(k);
                // A folder still being written aside: its task was killed, or still runs.
                for (const auto& e : fs::directory_iterator(shardsDir, ec))
                    if (e.path().filename().string().starts_with(fmt::format(".shard-{}.partial-", k)))
                        Log::Warn("simulate submit: {} is a shard's folder being written: if its task still runs, "
                                  "shard {} is played twice (to the same folder)",
                                  e.path().string(), k);
                continue;
            }
            std::optional<SimulateShards::Folder> folder = SimulateShards::Read(dir, why);
            if (folder && (folder->run != *run || folder->of != n || folder->shards != std::vector<int>{k})) {
                why = fmt::format("{} is not shard {} of {} of this run (its settings, tables or shards differ): "
                                  "resume with the run's own options, or give a new --out",
                                  dir, k, n);
                folder.reset();
            }
            if (!folder || !SimulateShards::Check({*folder}, why)) {
                Log::Error("simulate submit: {}", why);
                return 2;
            }
        }
    }
    for (const std::string& dir : {shardsDir, slurmDir})
        if (FileResult made = Files::CreateDirectories(dir); !made) {
            Log::Error("simulate submit: {}", made.message);
            return 1;
        }

    std::vector<std::string> mergeArgs = {ThisExecutable(), "simulate", "merge"};
    for (int k = 1; k <= n; ++k)
        mergeArgs.push_back(fmt::format("{}/shard-{}", shardsDir, k));
    mergeArgs.insert(mergeArgs.end(), {"--bootstrap", std::to_string(o.bootstrapResamples), "--out", reportDir});
    if (!o.plots)
        mergeArgs.push_back("--no-plots");
    const std::string shardScript = slurmDir + "/shard.sh", mergeScript = slurmDir + "/merge.sh";
    if (!WriteScript(shardScript, fmt::format("one shard of the run per array task, of {}", n),
                     ShardArguments(o, out), why) ||
        !WriteScript(mergeScript, "the run's report from its shards", mergeArgs, why)) {
        Log::Error("simulate submit: {}", why);
        return 1;
    }

    std::string arrayId;
    if (!todo.empty()) {
        std::vector<std::string> args = {"--job-name=bb-simulate",
                                         "--array=" + SimulateShards::Ranges(todo, ","),
                                         "--ntasks=1",
                                         fmt::format("--cpus-per-task={}", o.jobs),
                                         "--chdir=" + out,
                                         "--output=" + SlurmFileName(slurmDir) + "/shard-%a.log"};
        args.insert(args.end(), o.sbatchArgs.begin(), o.sbatchArgs.end());
        args.push_back(shardScript);
        arrayId = Sbatch(o, args);
        if (arrayId.empty())
            return 1;
    }
    std::vector<std::string> args = {"--job-name=bb-simulate-merge", "--ntasks=1", "--cpus-per-task=1",
                                     "--chdir=" + out, "--output=" + SlurmFileName(slurmDir) + "/merge.log"};
    if (!arrayId.empty())
        args.insert(args.end(), {"--dependency=afterok:" + arrayId, "--kill-on-invalid-dep=yes"});
    args.insert(args.end(), o.sbatchArgs.begin(), o.sbatchArgs.end());
    args.push_back(mergeScript);
    const std::string mergeId = Sbatch(o, args);
    if (!arrayId.empty())
        std::cout << fmt::format("array job {}: shards {} of {}, {} CPU{} each\n", arrayId,
                                 SimulateShards::Ranges(todo), n, o.jobs, o.jobs == 1 ? "" : "s");
    else
        std::cout << fmt::format("every one of the {} shards is there: only the merge is submitted\n", n);
    if (mergeId.empty()) {
        std::cout << fmt::format("the merge job could not be submitted: once the array is done, run {}\n",
                                 mergeScript);
        return 1;
    }
    std::cout << fmt::format("merge job {}{}\n", mergeId, arrayId.empty() ? "" : " (after the array succeeds)");
    std::cout << fmt::format("report: {}/report.json\n", reportDir);
    std::cout << fmt::format("shards: {}/shard-K; logs: {}\n", shardsDir, slurmDir) << std::flush;
    return 0;
}

} // namespace bb
