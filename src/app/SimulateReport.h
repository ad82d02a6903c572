#pragma once

#include "app/SimulateRecord.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bb {

// The balance simulator's report of a run (or of the shards of one run merged): the run's
// settings and tables, per table the percentiles (p10, p50, p90) and mean of every figure over
// the games played, the share of volleys by size and the target's progress; in compare mode
// the difference of medians (B - A) of every figure with a paired bootstrap 95 % interval;
// the games that failed, with their seeds; and every game's record.
//
// Everything in the report follows from the run's settings and the games' records, sorted by
// game number and table, so two runs of the same seeds give the same report byte for byte
// however many workers played them and however the run was split into shards. Times and
// throughput go to timing.json beside it.
//
// Files in the output folder: report.json (the report, games included), games.jsonl (one game
// record a line: what `simulate merge` reads), summary.txt (the one-screen summary).
class SimulateReport {
public:
    // Which games of the run a report covers: all of them, or some shards.
    struct Coverage {
        int shardCount = 1;
        std::vector<int> shards{1}; // 1-based, ascending
        bool Complete() const { return static_cast<int>(shards.size()) == shardCount; }
    };

    // The report without its games (`head`), and the games sorted by number and table.
    struct Built {
        nlohmann::ordered_json head;
        std::vector<SimulateRecord> games;
    };

    // `run` is the run's description ("games", "seed", "tables", ...; no shard); `records` in
    // any order (a game that appears twice is kept once).
    static Built Build(const nlohmann::ordered_json& run, std::vector<SimulateRecord> records,
                       const Coverage& coverage, int resamples);

    // Writes report.json (the head with a "games" array), games.jsonl and summary.txt (with
    // `summary`) into `dir`, created when missing.
    static bool Write(const std::string& dir, const Built& report, const std::string& summary, std::string& why);

    // The one-screen summary of a report; `timing` (null, or what goes to timing.json) adds the
    // throughput line.
    static std::string Summary(const nlohmann::ordered_json& head, const nlohmann::json& timing,
                               const std::string& outDir);

    // Reads the records of games.jsonl in `dir`; false with the reason (file and line) when it
    // cannot be read or a line is not a record.
    static bool ReadGames(const std::string& dir, std::vector<SimulateRecord>& out, std::string& why);
};

} // namespace bb
