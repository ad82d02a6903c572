// The simulator's shards on disk and from a batch system: which shard a batch array task plays,
// output folders that are complete or absent, and merges that take only whole, untouched shards
// of one run. Through the real executable, on real files.

#include "app/GameProcess.h"
#include "engine/platform/Files.h"
#include "app/SimulateOptions.h"
#include "engine/TestScratchDir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bb::Files;
using bb::test::RunCommand;
using bb::test::RunGame;
using bb::test::RunResult;
using bb::test::ScratchDir;

void Spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Clumsy players lose quickly: these runs take a few seconds.
constexpr const char* kQuick = " --no-plots --skill 0.1 --max-game-minutes 3";

// No batch system's variables reach the runs started here, whatever runs the tests.
constexpr const char* kNoBatch =
    "env -u SLURM_ARRAY_TASK_ID -u SLURM_ARRAY_TASK_MIN -u SLURM_ARRAY_TASK_MAX -u SLURM_ARRAY_TASK_COUNT "
    "-u SLURM_JOB_ID -u JOB_COMPLETION_INDEX -u AWS_BATCH_JOB_ARRAY_INDEX";

struct BatchCase {
    const char* name;
    const char* spec;
    std::map<std::string, std::string> env;
    int index, count; // 0: refused
    const char* why;  // part of the refusal
};

} // namespace

// Which shard a task of a batch array plays, from the variables its batch system sets; anything
// that does not make one shard of a known count is refused with the reason.
TEST(SimulateShardsTest, ABatchArrayTaskFindsItsShardOrIsRefused)
{
    const std::vector<BatchCase> cases = {
        {"slurm from 1", "auto", {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 3, 4, ""},
        {"slurm from 0", "auto", {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_MAX", "39"}}, 1, 40, ""},
        {"slurm max only", "auto", {{"SLURM_ARRAY_TASK_ID", "12"}, {"SLURM_ARRAY_TASK_MIN", "10"}, {"SLURM_ARRAY_TASK_MAX", "13"}}, 3, 4, ""},
        {"slurm sparse", "auto", {{"SLURM_ARRAY_TASK_ID", "5"}, {"SLURM_ARRAY_TASK_MIN", "2"}, {"SLURM_ARRAY_TASK_MAX", "5"}, {"SLURM_ARRAY_TASK_COUNT", "2"}}, 0, 0, "without gaps"},
        {"slurm sparse with count", "auto/8", {{"SLURM_ARRAY_TASK_ID", "5"}, {"SLURM_ARRAY_TASK_MIN", "2"}, {"SLURM_ARRAY_TASK_MAX", "5"}, {"SLURM_ARRAY_TASK_COUNT", "2"}}, 5, 8, ""},
        {"slurm task 0 with count", "auto/4", {{"SLURM_ARRAY_TASK_ID", "0"}}, 0, 0, "not a shard number"},
        {"slurm task past count", "auto/4", {{"SLURM_ARRAY_TASK_ID", "5"}}, 0, 0, "not a shard number"},
        {"slurm no min", "auto", {{"SLURM_ARRAY_TASK_ID", "2"}}, 0, 0, "SLURM_ARRAY_TASK_MIN"},
        {"slurm not a number", "auto", {{"SLURM_ARRAY_TASK_ID", "2; rm -rf /"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, 0, "not a task number"},
        {"slurm negative", "auto", {{"SLURM_ARRAY_TASK_ID", "-1"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, 0, "not a task number"},
        {"slurm job, no array", "auto", {{"SLURM_JOB_ID", "77"}}, 0, 0, "not an array task"},
        {"kubernetes", "auto/10", {{"JOB_COMPLETION_INDEX", "0"}}, 1, 10, ""},
        {"kubernetes last", "auto/10", {{"JOB_COMPLETION_INDEX", "9"}}, 10, 10, ""},
        {"kubernetes past count", "auto/10", {{"JOB_COMPLETION_INDEX", "10"}}, 0, 0, "outside 0 to 9"},
        {"kubernetes without count", "auto", {{"JOB_COMPLETION_INDEX", "3"}}, 0, 0, "auto/N"},
        {"aws batch", "auto/3", {{"AWS_BATCH_JOB_ARRAY_INDEX", "2"}}, 3, 3, ""},
        {"aws batch without count", "auto", {{"AWS_BATCH_JOB_ARRAY_INDEX", "2"}}, 0, 0, "auto/N"},
        {"two systems", "auto/4", {{"AWS_BATCH_JOB_ARRAY_INDEX", "2"}, {"JOB_COMPLETION_INDEX", "1"}}, 0, 0, "more than one"},
        {"none", "auto", {}, 0, 0, "not a task of a batch array"},
        {"bad count", "auto/0", {{"JOB_COMPLETION_INDEX", "0"}}, 0, 0, "count N"},
        {"count not a number", "auto/nan", {{"JOB_COMPLETION_INDEX", "0"}}, 0, 0, "count N"},
    };
    for (const BatchCase& c : cases) {
        std::string why;
        const auto env = [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        const std::optional<bb::BatchShard> shard = bb::ShardFromBatchSystem(c.spec, env, why);
        if (c.index == 0) {
            EXPECT_FALSE(shard) << c.name;
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        } else {
            ASSERT_TRUE(shard) << c.name << ": " << why;
            EXPECT_EQ(shard->index, c.index) << c.name;
            EXPECT_EQ(shard->count, c.count) << c.name;
        }
    }
}

// The executable plays the shard its array task names, into the folder named after it; outside
// any batch array it refuses before playing.
TEST(SimulateShardsTest, ShardAutoPlaysTheTasksShardAndRefusesOutsideAnArray)
{
    ScratchDir dir;
    const RunResult r = RunGame(std::string("simulate --games 4 --jobs 2 --seed 3 --shard auto") + kQuick +
                                    " --out " + (dir / "shard-{shard}"),
                                std::string(kNoBatch) +
                                    " SLURM_ARRAY_TASK_ID=2 SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_COUNT=2");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const nlohmann::json report = nlohmann::json::parse(Files::ReadAll(dir / "shard-2/report.json").data, nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["coverage"]["shards"], nlohmann::json::array({2}));
    EXPECT_EQ(report["coverage"]["of"], 2);
    ASSERT_EQ(report["games"].size(), 2u);
    EXPECT_EQ(report["games"][0]["index"], 1);
    EXPECT_EQ(report["games"][1]["index"], 3);

    const RunResult refused = RunCommand(std::string(kNoBatch) + " " + BB_BOUNCEBACK_EXE +
                                         " simulate --games 4 --shard auto --out " + (dir / "outside") + " 2>&1");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.out.find("not a task of a batch array"), std::string::npos) << refused.out;
    EXPECT_FALSE(fs::exists(dir / "outside"));
}

// Every float option refuses what is not a finite number, before any game is played.
TEST(SimulateShardsTest, FloatOptionsRefuseNanAndInfinities)
{
    ScratchDir dir;
    for (const char* option : {"--max-game-minutes nan", "--max-game-minutes NaN", "--max-game-minutes inf",
                               "--max-game-minutes -inf", "--stall-seconds nan", "--stall-seconds 1e999",
                               "--stall-seconds infinity", "--skill nan", "--skill inf", "--skill 0.5:nan",
                               "--skill 0.2,0.5:inf"}) {
        const RunResult r = RunCommand(std::string(BB_BOUNCEBACK_EXE) + " simulate --no-plots --games 1 " + option +
                                       " --out " + (dir / "out") + " 2>&1");
        EXPECT_NE(r.exitCode, 0) << option << "\n"
                                 << r.out;
        const std::string name = std::string(option).substr(0, std::string(option).find(' '));
        EXPECT_NE(r.out.find(name), std::string::npos) << option << ": the refusal names the option\n"
                                                       << r.out;
        EXPECT_FALSE(fs::exists(dir / "out")) << option;
    }
}

namespace {

// Rewrites a folder's games.jsonl line by line (`edit` returns the lines a line becomes) and,
// with `redigest`, writes the new file's count and digest into run.json as the run would.
void EditGames(const std::string& dir, const std::function<std::vector<std::string>(nlohmann::ordered_json&)>& edit,
               bool redigest)
{
    std::istringstream in(Files::ReadAll(dir + "/games.jsonl").data);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        nlohmann::ordered_json g = nlohmann::ordered_json::parse(line);
        for (const std::string& out : edit(g))
            text += out + "\n";
    }
    Spit(dir + "/games.jsonl", text);
    if (!redigest)
        return;
    const RunResult sum = RunCommand("sha256sum " + dir + "/games.jsonl");
    nlohmann::ordered_json run = nlohmann::ordered_json::parse(Files::ReadAll(dir + "/run.json").data);
    run["games_file"] = {{"lines", std::count(text.begin(), text.end(), '\n')}, {"sha256", sum.out.substr(0, 64)}};
    Spit(dir + "/run.json", run.dump(1));
}

struct Tamper {
    const char* name;
    std::function<void(const std::string& one, const std::string& two)> apply;
    bool onlyFirst; // merge the first shard alone
    int exitCode;
    const char* why;
};

} // namespace

// A merge takes whole, untouched shards of one run: a game moved to another shard's index, a
// game twice, a seed or skill the run does not derive, a game left out, a score changed behind
// the run's back, or a shard missing from the set are refused with the reason and a non-zero
// status, and no report is written.
TEST(SimulateShardsTest, MergeRefusesTamperedAndMissingShardsWithTheReason)
{
    ScratchDir dir;
    const std::string common = std::string(" --games 6 --jobs 3 --seed 4") + kQuick;
    for (const char* k : {"1", "2"})
        ASSERT_EQ(RunGame("simulate --shard " + std::string(k) + "/2" + common + " --out " + (dir / "clean") + k)
                      .exitCode,
                  0);
    const auto single = [](std::function<void(nlohmann::ordered_json&)> f, int64_t index) {
        return [f, index](nlohmann::ordered_json& g) {
            if (g["index"] == index)
                f(g);
            return std::vector<std::string>{g.dump()};
        };
    };
    const std::vector<Tamper> cases = {
        {"untouched", [](const std::string&, const std::string&) {}, false, 0, ""},
        {"moved to another shard's index",
         [&](const std::string& one, const std::string&) {
             EditGames(one, single([](auto& g) { g["index"] = 1; }, 0), true);
         },
         false, 2, "game 1 (A) belongs to shard 2 of 2"},
        {"duplicated",
         [&](const std::string& one, const std::string&) {
             EditGames(
                 one,
                 [](nlohmann::ordered_json& g) {
                     return std::vector<std::string>(g["index"] == 2 ? 2000 : 1, g.dump());
                 },
                 true);
         },
         false, 2, "game 2 (A) appears more than once"},
        {"seed not derived",
         [&](const std::string&, const std::string& two) {
             EditGames(two, single([](auto& g) { g["seed"] = 12345; }, 3), true);
         },
         false, 2, "game 3 (A) carries seed 12345"},
        {"skill not the run's",
         [&](const std::string& one, const std::string&) {
             EditGames(one, single([](auto& g) { g["skill"] = 0.9; }, 4), true);
         },
         false, 2, "game 4 (A) was played at skill 0.9"},
        {"a game left out",
         [&](const std::string&, const std::string& two) {
             EditGames(
                 two,
                 [](nlohmann::ordered_json& g) {
                     return g["index"] == 5 ? std::vector<std::string>{} : std::vector<std::string>{g.dump()};
                 },
                 true);
         },
         false, 2, "shard 2 of 2 holds 2 of its 3 games (game 5 (A) is missing)"},
        {"outside the run",
         [&](const std::string& one, const std::string&) {
             EditGames(one, single([](auto& g) { g["index"] = 100; }, 0), true);
         },
         false, 2, "game 100 is outside the run's 6 games"},
        {"a second table the run never had",
         [&](const std::string& one, const std::string&) {
             EditGames(one, single([](auto& g) { g["table"] = "B"; }, 0), true);
         },
         false, 2, "game 0 is of table B"},
        {"score forged",
         [&](const std::string& one, const std::string&) {
             EditGames(one, single([](auto& g) { g["score"] = 99999; }, 2), false);
         },
         false, 2, "games.jsonl is not the file its run wrote"},
        {"no digest",
         [&](const std::string& one, const std::string&) {
             nlohmann::ordered_json run = nlohmann::ordered_json::parse(Files::ReadAll(one + "/run.json").data);
             run.erase("games_file");
             Spit(one + "/run.json", run.dump(1));
         },
         false, 2, "does not say what its games.jsonl holds"},
        {"coverage claims a shard it lacks",
         [&](const std::string& one, const std::string&) {
             nlohmann::ordered_json run = nlohmann::ordered_json::parse(Files::ReadAll(one + "/run.json").data);
             run["coverage"]["shards"] = {1, 2};
             Spit(one + "/run.json", run.dump(1));
         },
         true, 2, "shard 2 of 2 holds 0 of its 3 games"},
        {"a shard missing", [](const std::string&, const std::string&) {}, true, 3,
         "1 of the run's 2 shards is missing: 2"},
        {"a shard's folder absent",
         [](const std::string&, const std::string& two) { fs::remove_all(two); }, false, 2,
         "Directory does not exist"},
    };
    int n = 0;
    for (const Tamper& c : cases) {
        const std::string one = dir / ("one-" + std::to_string(n)), two = dir / ("two-" + std::to_string(n));
        const std::string out = dir / ("merged-" + std::to_string(n++));
        fs::copy(dir / "clean1", one, fs::copy_options::recursive);
        fs::copy(dir / "clean2", two, fs::copy_options::recursive);
        c.apply(one, two);
        const RunResult r = RunCommand(std::string(BB_BOUNCEBACK_EXE) + " simulate merge --no-plots " + one +
                                       (c.onlyFirst ? "" : " " + two) + " --out " + out + " 2>&1");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n"
                                          << r.out;
        EXPECT_NE(r.out.find(c.why), std::string::npos) << c.name << "\n"
                                                        << r.out;
        EXPECT_EQ(fs::exists(out + "/report.json"), c.exitCode == 0) << c.name;
    }
    // Asked for, a partial merge is made and says so.
    const RunResult partial =
        RunGame("simulate merge --no-plots --partial " + (dir / "clean1") + " --out " + (dir / "partial"));
    EXPECT_EQ(partial.exitCode, 0) << partial.out;
    EXPECT_NE(partial.out.find("PARTIAL: shards [1] of 2"), std::string::npos) << partial.out;
}

namespace {

// Starts the game with `args` in the background, its output thrown away.
pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {BB_BOUNCEBACK_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits (up to three minutes) until `dir` holds a folder whose name starts with `prefix` and
// that holds `file`.
bool WaitForFile(const std::string& dir, const std::string& prefix, const std::string& file)
{
    for (int i = 0; i < 1800; ++i) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().filename().string().starts_with(prefix) && fs::exists(e.path() / file, ec))
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Sends `signal` to `pid` and, with `children`, to its child processes first, as a batch system
// that ends every process of a job does.
void Signal(pid_t pid, int signal, bool children)
{
    if (children) {
        std::istringstream list(Files::ReadAll(fmt::format("/proc/{}/task/{}/children", pid, pid)).data);
        for (pid_t child; list >> child;)
            ::kill(child, signal);
    }
    ::kill(pid, signal);
}

int WaitExit(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// An output folder is complete or absent: a shard killed or stopped part way leaves no folder
// (nothing half-written to merge); a whole run stopped part way keeps the games it finished.
TEST(SimulateShardsTest, AShardStoppedPartWayLeavesNoFolder)
{
    ScratchDir dir;
    struct Case {
        const char* name;
        int signal;
        const char* shard; // "" for a whole run
        bool workersToo;   // the signal reaches the workers as well
        int exitCode;
        bool written;
    };
    for (const Case& c : {Case{"shard killed", SIGKILL, "2/3", false, 128 + SIGKILL, false},
                          Case{"shard stopped", SIGTERM, "2/3", false, 130, false},
                          Case{"shard and workers stopped", SIGTERM, "2/3", true, 130, false},
                          Case{"whole run stopped", SIGTERM, "", false, 130, true},
                          Case{"whole run and workers stopped", SIGTERM, "", true, 130, true}}) {
        const std::string out = dir / c.name;
        std::vector<std::string> args = {"simulate", "--no-plots", "--keep-logs", "--games", "6", "--jobs", "1",
                                         "--skill", "0.1", "--max-game-minutes", "3", "--stall-seconds", "600",
                                         "--test-hang-game", "4", "--out", out};
        if (*c.shard)
            args.insert(args.end(), {"--shard", c.shard});
        const pid_t pid = Spawn(args);
        ASSERT_GT(pid, 0);
        // Game 4 hangs after the game before it (1 in shard 2 of 3, 3 in the whole run) is played
        // and its log kept in the folder written aside.
        const bool played = WaitForFile(dir.Path(), "." + std::string(c.name) + ".partial-",
                                        *c.shard ? "logs/game-1a.log" : "logs/game-3a.log");
        Signal(pid, c.signal, c.workersToo);
        EXPECT_EQ(WaitExit(pid), c.exitCode) << c.name;
        ASSERT_TRUE(played) << c.name;
        EXPECT_EQ(fs::exists(out), c.written) << c.name;
        if (c.written) {
            const nlohmann::json report = nlohmann::json::parse(Files::ReadAll(out + "/report.json").data, nullptr, false);
            ASSERT_TRUE(report.is_object()) << c.name;
            EXPECT_EQ(report["games"].size(), 4u) << c.name << ": the games before the one that hangs";
            EXPECT_EQ(report["failed"].size(), 0u) << c.name << ": a game ended by the stop is no failure of its own "
                                                   << report["failed"].dump();
        }
    }
}

// A run puts its folder where --out says when that is free, empty or an earlier output of the
// simulator (which it replaces whole); a folder of other files or a file is left alone.
TEST(SimulateShardsTest, TheOutputFolderReplacesOnlyAnEarlierOutput)
{
    ScratchDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> prepare;
        bool written;
        const char* kept; // a file that must still be there, with its text
    };
    ASSERT_EQ(RunGame(std::string("simulate --games 1 --seed 2") + kQuick + " --out " + (dir / "earlier")).exitCode, 0);
    const std::vector<Case> cases = {
        {"absent", [](const std::string&) {}, true, nullptr},
        {"empty", [](const std::string& p) { fs::create_directory(p); }, true, nullptr},
        {"earlier output",
         [&](const std::string& p) {
             fs::copy(dir / "earlier", p, fs::copy_options::recursive);
             fs::create_directories(p + "/failed");
             Spit(p + "/failed/game-9a.log", "from the earlier run");
         },
         true, nullptr},
        {"other files",
         [](const std::string& p) {
             fs::create_directory(p);
             Spit(p + "/notes.txt", "mine");
         },
         false, "notes.txt"},
        {"a file", [](const std::string& p) { Spit(p, "mine"); }, false, ""},
    };
    for (const Case& c : cases) {
        const std::string out = dir / c.name;
        c.prepare(out);
        const RunResult r = RunGame(std::string("simulate --games 1 --seed 5") + kQuick + " --out '" + out + "'");
        EXPECT_EQ(r.exitCode, c.written ? 0 : 1) << c.name;
        EXPECT_EQ(fs::exists(out + "/report.json"), c.written) << c.name;
        if (c.written) {
            EXPECT_FALSE(fs::exists(out + "/failed/game-9a.log")) << c.name << ": the earlier output is replaced whole";
            // Readable by others as any folder made here (a shared cluster's designers read it).
            fs::create_directory(dir / "made here");
            EXPECT_EQ(fs::status(out).permissions(), fs::status(dir / "made here").permissions()) << c.name;
            const nlohmann::json report = nlohmann::json::parse(Files::ReadAll(out + "/report.json").data, nullptr, false);
            EXPECT_EQ(report["run"]["seed"], 5) << c.name;
        }
        if (c.kept) {
            EXPECT_EQ(Files::ReadAll(*c.kept ? out + "/" + c.kept : out).data, "mine") << c.name;
        }
    }
    // Nothing is left beside them.
    for (const auto& e : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << e.path();
}

// A submission that cannot be made says why and exits non-zero: a table that cannot be read
// stops it before anything is submitted, and an sbatch that fails or answers no job id is
// reported as such.
TEST(SimulateShardsTest, ASubmissionThatCannotBeMadeSaysWhy)
{
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string args;
        int exitCode;
        const char* why;
        bool scripts; // the job scripts were written
    };
    const std::vector<Case> cases = {
        {"table missing", " --online-params " + (dir / "none.json") + " --sbatch /bin/true", 2, "--online-params",
         false},
        {"more shards than games", " --shards 9 --sbatch /bin/true", 0, "more than the 4 games", false},
        {"sbatch fails", " --sbatch /bin/false", 1, "/bin/false failed with status 1", true},
        {"sbatch answers no job id", " --sbatch /bin/echo", 1, "not a job id", true},
        {"no sbatch", " --sbatch " + (dir / "no-such-sbatch"), 1, "cannot run", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = dir / ("out-" + std::to_string(n++));
        const std::string shards = c.args.find("--shards") == std::string::npos ? " --shards 2" : "";
        const RunResult r = RunCommand(std::string(BB_BOUNCEBACK_EXE) + " simulate submit --games 4" + shards +
                                       c.args + " --out " + out + " 2>&1");
        if (c.exitCode == 0)
            EXPECT_NE(r.exitCode, 0) << c.name << "\n"
                                     << r.out;
        else
            EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n"
                                              << r.out;
        EXPECT_NE(r.out.find(c.why), std::string::npos) << c.name << "\n"
                                                        << r.out;
        EXPECT_EQ(fs::exists(out + "/slurm/shard.sh"), c.scripts) << c.name;
    }
}
