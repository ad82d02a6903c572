#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bb {

// What `bounceback simulate` is asked to do: play a batch of headless games with the built-in
// bot (one table, or two tables on the same seeds), or merge the outputs of shards of one run.
struct SimulateOptions {
    enum class Continue { Never, Coins, Always };
    struct SkillShare {
        double skill = 0.5;
        double weight = 1; // share of the games played at this skill, relative to the others
    };

    bool merge = false;
    std::vector<std::string> mergeDirs; // simulate merge DIR...
    bool partialMerge = false;          // merge --partial: a report of the shards given, marked partial

    // simulate submit: the run as an array job of a batch system, one task per shard, and a
    // merge job after it.
    bool submit = false;
    int submitShards = 0;                // --shards N
    bool resume = false;                 // only the shards whose output is missing
    std::string sbatch = "sbatch";       // the submitting command
    std::vector<std::string> sbatchArgs; // --sbatch-arg: passed to it before the script

    int64_t games = 100;
    int jobs = 0;                       // 0: one per core
    std::vector<SkillShare> skills{{0.5, 1}};
    uint64_t seed = 1;
    std::string table;                  // --online-params FILE; "" plays the built-in tables
    std::string compare;                // --compare FILE2
    std::string testAds;                // --test-ads FILE, as the launcher's
    int openingSet = 0;
    int coins = 0;                      // the player's coins when each game starts
    Continue continuePolicy = Continue::Coins;
    std::string outDir = "simulate-out";
    int shardIndex = 1, shardCount = 1; // --shard K/N, K from 1
    std::string shardSource;            // --shard auto: the batch system that said which
    double maxGameMinutes = 60;         // game time; a longer game is cut there and marked truncated
    double stallSeconds = 60;           // wall time a worker may go without progress
    int bootstrapResamples = 2000;
    bool plots = true;
    bool keepLogs = false;              // every game's log (information lines too) in out/logs
    std::string workDir;                // where the games' data folders go; "" picks one
    // Test hooks: the game with this index crashes / hangs part way in (both tables).
    int64_t testCrashGame = -1;
    int64_t testHangGame = -1;
    bool testSeen = false; // workers do the work of frames that are seen too (the look, the sparks)

    // The mix as text, e.g. "0.5" or "0.3:1,0.8:3".
    std::string SkillText() const;
    static const char* ContinueName(Continue policy);
};

// Parses the arguments after "simulate". nullopt after printing help or an error; `exitCode`
// then says how to exit.
std::optional<SimulateOptions> ParseSimulateOptions(int argc, char** argv, int& exitCode);

// Which shard this process plays, from the variables a batch system sets in each task of an
// array: `spec` is "auto" or "auto/N". Slurm's array task (SLURM_ARRAY_TASK_ID, counted from
// SLURM_ARRAY_TASK_MIN, of SLURM_ARRAY_TASK_COUNT or MAX - MIN + 1 tasks; with auto/N the task id
// is the shard number itself, as in an array of only the missing shards), a Kubernetes Indexed
// Job (JOB_COMPLETION_INDEX, from 0) or an AWS Batch array (AWS_BATCH_JOB_ARRAY_INDEX, from 0),
// the last two with auto/N. `env` looks a variable up (nullptr when unset). nullopt with the
// reason outside such a task, or when the variables do not make a shard.
struct BatchShard {
    int index = 1, count = 1;
    std::string source; // e.g. "Slurm array task 3"
};
std::optional<BatchShard> ShardFromBatchSystem(std::string_view spec,
                                               const std::function<const char*(const char*)>& env, std::string& why);

// The cores this process may run on (its CPU affinity).
int AvailableCores();

// "0.5", "0.2,0.5,0.8" (equal shares) or "0.3:1,0.8:3" (weighted); nullopt with the reason.
std::optional<std::vector<SimulateOptions::SkillShare>> ParseSkillMix(const std::string& text, std::string& why);

} // namespace bb
