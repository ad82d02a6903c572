#pragma once

#include "app/SimulateRecord.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace bb {

// The output folders of a simulation run and of its shards on disk.
//
// A folder is written aside (a hidden sibling) and put in place in one rename, so a run killed
// at any point leaves the folder complete or absent, never half-written; a batch system's
// retried or resumed task then simply plays the shard again.
//
// run.json says what a folder holds: the run's settings, the shards it covers, and the count
// and SHA-256 of the lines of its games.jsonl. A merge reads every folder back and checks it
// against the run before it counts a game: the file is the one the run wrote, every game index
// appears once, in a shard the folder covers, with the seed and skill the run derives for it,
// and each shard holds all of its games.
namespace SimulateShards {

// Writes into a hidden folder beside `target`; Publish() puts it in place of `target`.
class OutputFolder {
public:
    // False with the reason when the aside folder cannot be made, or `target` exists and is
    // neither empty nor an output folder of the simulator (which it would replace).
    bool Begin(const std::string& target, std::string& why);
    const std::string& Path() const { return mAside; }
    // Replaces `target` with what was written (an earlier output of the simulator is removed).
    bool Publish(std::string& why);
    // Removes what was written.
    void Discard();
    ~OutputFolder();

private:
    std::string mTarget, mAside;
};

// What goes into run.json beside the run and its coverage: the games file's line count and digest.
std::optional<nlohmann::ordered_json> GamesDigest(const std::string& dir, std::string& why);

struct Folder {
    std::string dir;
    nlohmann::ordered_json run;
    int of = 0;
    std::vector<int> shards; // ascending
    std::vector<SimulateRecord> records;
};

// Reads run.json and games.jsonl of `dir` and checks the file against its digest.
std::optional<Folder> Read(const std::string& dir, std::string& why);

// Checks the folders of one run against it and against each other (see above); false with the
// first fault found. The folders need not cover every shard.
bool Check(const std::vector<Folder>& folders, std::string& why);

// "2, 5-7, 9": shard numbers as ranges (also Slurm's --array form without the spaces).
std::string Ranges(const std::vector<int>& shards, const char* separator = ", ");

} // namespace SimulateShards

} // namespace bb
