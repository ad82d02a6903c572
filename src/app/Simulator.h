#pragma once

#include "app/SimulateOptions.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace bb {

// `bounceback simulate`: the studio's balance simulator. It plays a batch of headless games with
// the autoplay bot and reports how a difficulty table plays (SimulateReport), or compares two
// tables on the same seeds.
//
// Every game runs in a worker process of its own (the engine and the game's managers are single
// instances of the process), forked from this one, which runs no engine at all: it hands out
// the games, at most --jobs at a time, listens to the workers' heartbeats and records, draws the
// progress bar and writes the report. Game i plays with seed Mix(run seed, i) and, with a mix of
// skills, the skill drawn for i from the run seed: its outcome depends on nothing else, so a run
// gives the same report whatever the number of workers, and the shards of a run (--shard K/N:
// the games i with i mod N = K - 1) merge into that same report (`simulate merge`).
//
// A worker that crashes, or goes --stall-seconds without a heartbeat (it is then ended), is
// reported with its game's number, seed and skill, and the run goes on without that game.
class Simulator {
public:
    // The arguments after "simulate"; returns the exit code (0 when the report was written,
    // also when some games failed: they are in the report).
    static int Main(int argc, char** argv);

    static int Run(const SimulateOptions& options);
    // Merges whole shards of one run: a folder that does not hold what its run wrote, or a set
    // that misses shards (unless --partial), is refused with the reason (status 2, or 3 for
    // missing shards).
    static int Merge(const SimulateOptions& options);
    // `simulate submit`: the run as a Slurm array job (SimulateSubmit.cpp).
    static int Submit(const SimulateOptions& options);

    // The run's description as its report and run.json hold it (its tables read); nullopt with
    // the reason when a table cannot be used.
    static std::optional<nlohmann::ordered_json> Describe(const SimulateOptions& options, std::string& why);

    // Game i's seed and skill in a run.
    static uint64_t GameSeed(uint64_t runSeed, int64_t index);
    static double GameSkill(const SimulateOptions& options, int64_t index);
};

} // namespace bb
