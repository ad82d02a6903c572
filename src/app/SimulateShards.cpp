/*
 * Puts a run's output folder in place as a whole, and reads and verifies such folders when the
 * shards of a run are brought together. OutputFolder goes from Begin, which creates a hidden
 * folder beside the target, to Publish, which swaps it in; without Publish the destructor removes
 * it. Read accepts a folder only when run.json is well formed and games.jsonl matches the digest
 * stored there. Check then holds the records against the settings of the first folder: each game
 * must belong to its shard, appear once, carry the derived seed and skill, and none may be
 * missing.
 */
#include "app/SimulateShards.h"

#include "app/SimulateReport.h"
#include "app/Simulator.h"

#include "engine/platform/Files.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace bb::SimulateShards {

namespace {

namespace fs = std::filesystem;

const char* TableName(int table) { return table == 0 ? "A" : "B"; }

// The folder `target` names, absolute, without a trailing separator.
fs::path Normalised(const std::string& target)
{
    std::error_code ec;
    fs::path p = fs::absolute(target, ec).lexically_normal();
    if (!p.has_filename())
        p = p.parent_path();
    return p;
}

// A new hidden folder beside `target` (".NAME.WHAT-XXXXXX"), with the permissions any folder
// made here gets (the output is read by others on a shared file system); "" with errno set.
std::string MakeSibling(const fs::path& target, const char* what)
{
    // Device randomness and the process id together make simultaneous processes try different
    // names; the mkdir below settles any clash that remains.
    static std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = (target.parent_path() / fmt::format(".{}.{}-{:06x}", target.filename().string(),
                                                                     what, random() & 0xffffff))
                                     .string();
        // mkdir creates the folder or fails in a single step, so two processes cannot both obtain
        // the same one. The mode is reduced by the umask as usual, whereas mkdtemp would make the
        // folder private to its owner.
        if (::mkdir(path.c_str(), 0777) == 0)
            return path;
        // Only a name already taken is worth another try. For other errors errno is left for the
        // caller's message.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The presence of run.json marks a folder as simulator output, and so as one that may be replaced.
// Read demands the same file.
bool IsOutputFolder(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_regular_file(dir / "run.json", ec);
}

} // namespace

// Checks the target and prepares the folder to write into, without altering the target itself. The
// members are set only on success, so after a failure Discard has nothing to remove.
bool OutputFolder::Begin(const std::string& target, std::string& why)
{
    const fs::path path = Normalised(target);
    std::error_code ec;
    if (path.empty() || path == path.root_path()) {
        why = fmt::format("'{}' cannot be an output folder", target);
        return false;
    }
    // symlink_status looks at the link itself, so a symbolic link is refused even when it leads to
    // a folder, and a dangling one still counts as existing.
    if (fs::exists(fs::symlink_status(path, ec))) {
        if (!fs::is_directory(fs::symlink_status(path, ec))) {
            why = fmt::format("{} exists and is not a folder", path.string());
            return false;
        }
        // Publish deletes what the target held before, so a folder with unrelated content must be
        // turned away here, before any work is done.
        if (!fs::is_empty(path, ec) && !IsOutputFolder(path)) {
            why = fmt::format("{} holds other files (it is not an output folder of the simulator, which it would "
                              "replace): give a new or an empty folder",
                              path.string());
            return false;
        }
    }
    // The hidden folder is made in the target's parent, which therefore has to exist. Being
    // neighbours lets the two change places by rename, which does not work across file systems.
    if (FileResult made = Files::CreateDirectories(path.parent_path().string()); !made) {
        why = made.message;
        return false;
    }
    const std::string aside = MakeSibling(path, "partial");
    if (aside.empty()) {
        why = fmt::format("cannot make a folder beside {}: {}", path.string(), std::strerror(errno));
        return false;
    }
    mTarget = path.string();
    mAside = aside;
    return true;
}

// On success mAside is emptied, which tells Discard that nothing is left to clean up. On failure
// it keeps its name, and the destructor removes the unpublished folder.
bool OutputFolder::Publish(std::string& why)
{
    // Into an absent or empty folder's place in one rename.
    if (::rename(mAside.c_str(), mTarget.c_str()) == 0) {
        mAside.clear();
        return true;
    }
    std::error_code ec;
    // These two codes mean that the target is a folder with content, the one case handled further
    // down. Other errors end the attempt.
    if (errno != ENOTEMPTY && errno != EEXIST) {
        why = fmt::format("cannot put {} in place of {}: {}", mAside, mTarget, std::strerror(errno));
        return false;
    }
    // The target holds an earlier output: the two are swapped in one step, and the old one goes.
    if (::renameat2(AT_FDCWD, mAside.c_str(), AT_FDCWD, mTarget.c_str(), RENAME_EXCHANGE) != 0) {
        // EINVAL and ENOSYS say that the exchange is not supported here, which the slower way
        // below can get around.
        if (errno != EINVAL && errno != ENOSYS) {
            why = fmt::format("cannot put {} in place of {}: {}", mAside, mTarget, std::strerror(errno));
            return false;
        }
        // A file system without exchange: the old output moves aside first; the folder is absent
        // for a moment, never half-written.
        const std::string old = MakeSibling(mTarget, "old");
        if (old.empty() || ::rename(mTarget.c_str(), old.c_str()) != 0 ||
            ::rename(mAside.c_str(), mTarget.c_str()) != 0) {
            why = fmt::format("cannot put {} in place of {}: {}", mAside, mTarget, std::strerror(errno));
            return false;
        }
        fs::remove_all(old, ec);
        mAside.clear();
        return true;
    }
    // After the exchange this name refers to the old output. An error in deleting it is ignored,
    // since the new output is already in place.
    fs::remove_all(mAside, ec); // the earlier output, now aside
    mAside.clear();
    return true;
}

// May be called repeatedly or after Publish: an empty mAside makes it do nothing.
void OutputFolder::Discard()
{
    if (mAside.empty())
        return;
    std::error_code ec;
    fs::remove_all(mAside, ec);
    mAside.clear();
}

OutputFolder::~OutputFolder() { Discard(); }

// Computes line count and SHA-256 in one pass over fixed-size blocks, so memory use does not grow
// with the file. The bytes are hashed as stored, which makes any change to the file visible, even
// in whitespace.
std::optional<nlohmann::ordered_json> GamesDigest(const std::string& dir, std::string& why)
{
    const std::string path = dir + "/games.jsonl";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = fmt::format("{} cannot be read", path);
        return std::nullopt;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        why = "no SHA-256";
        return std::nullopt;
    }
    std::vector<char> buf(1 << 16);
    int64_t lines = 0;
    // The last read usually comes up short and sets the stream's fail state, but gcount still
    // tells how many bytes arrived. They are hashed before the loop condition ends the loop.
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto n = static_cast<size_t>(in.gcount());
        // Counts newlines, so a last line without one would not be included; Write in
        // SimulateReport ends each record with a newline.
        for (size_t i = 0; i < n; ++i)
            lines += buf[i] == '\n' ? 1 : 0;
        EVP_DigestUpdate(ctx.get(), buf.data(), n);
    }
    if (in.bad()) {
        why = fmt::format("{} cannot be read", path);
        return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &size);
    std::string hex;
    for (unsigned int i = 0; i < size; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return nlohmann::ordered_json{{"lines", lines}, {"sha256", hex}};
}

// Goes from cheap to costly: the shape of run.json, then the shard list, then the digest, and only
// then the parsing of the records.
std::optional<Folder> Read(const std::string& dir, std::string& why)
{
    const std::string path = dir + "/run.json";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        why = fmt::format("{} is missing", dir);
        return std::nullopt;
    }
    FileReadResult read = Files::ReadAll(path);
    const nlohmann::ordered_json file =
        read ? nlohmann::ordered_json::parse(read.data, nullptr, false) : nlohmann::ordered_json();
    // The order of these tests matters: each key is looked up only after its parent is known to be
    // an object, and `||` stops at the first failure.
    if (!read || file.is_discarded() || !file.is_object() || !file.contains("run") || !file["run"].is_object() ||
        !file.contains("coverage") || !file["coverage"].is_object() ||
        !file["coverage"].value("shards", nlohmann::ordered_json()).is_array() ||
        !file["coverage"].value("of", nlohmann::ordered_json()).is_number_integer()) {
        why = fmt::format("{} is not the output of a simulation run ({} missing or unreadable)", dir, path);
        return std::nullopt;
    }
    Folder f;
    f.dir = dir;
    f.run = file["run"];
    f.of = file["coverage"]["of"].get<int>();
    std::set<int> shards;
    for (const auto& k : file["coverage"]["shards"]) {
        // Anything that is not an integer becomes 0 and so fails the range test. The set refuses a
        // number that is listed twice.
        const int shard = k.is_number_integer() ? k.get<int>() : 0;
        if (shard < 1 || shard > f.of || !shards.insert(shard).second) {
            why = fmt::format("{} names shard {} of {}", dir, k.dump(), f.of);
            return std::nullopt;
        }
    }
    // The set hands the shards over in ascending order, which Ranges needs to join neighbours.
    f.shards.assign(shards.begin(), shards.end());
    const nlohmann::ordered_json recorded = file.value("games_file", nlohmann::ordered_json());
    std::optional<nlohmann::ordered_json> actual = GamesDigest(dir, why);
    if (!actual)
        return std::nullopt;
    if (!recorded.is_object()) {
        why = fmt::format("{} does not say what its games.jsonl holds (no games_file in run.json)", dir);
        return std::nullopt;
    }
    // An ordered_json object compares its keys in sequence, so games_file must hold exactly
    // "lines" and then "sha256", as GamesDigest builds them.
    if (recorded != *actual) {
        why = fmt::format("{}/games.jsonl is not the file its run wrote ({} lines, SHA-256 {}; run.json says {} "
                          "lines, {})",
                          dir, (*actual)["lines"].get<int64_t>(), (*actual)["sha256"].get<std::string>(),
                          recorded.value("lines", int64_t{-1}), recorded.value("sha256", std::string("none")));
        return std::nullopt;
    }
    if (!SimulateReport::ReadGames(dir, f.records, why))
        return std::nullopt;
    return f;
}

// Takes the run's settings and the shard count from the first folder and measures the records of
// all folders against them. An empty list passes. Shards that no folder claims are not reported; a
// folder is judged by the shards it names.
bool Check(const std::vector<Folder>& folders, std::string& why)
{
    if (folders.empty())
        return true;
    const nlohmann::ordered_json& run = folders.front().run;
    const int64_t games = run.value("games", int64_t{0});
    const size_t tables = run.contains("tables") && run["tables"].is_array() ? run["tables"].size() : 0;
    const int of = folders.front().of;
    // The options are rebuilt from run.json so that GameSeed and GameSkill can derive each game's
    // values again. Skills are cleared first, so only those of the run count.
    SimulateOptions o;
    o.skills.clear();
    const bool seeded = run.contains("seed") && run["seed"].is_number_unsigned();
    if (seeded)
        o.seed = run["seed"].get<uint64_t>();
    if (run.contains("skills") && run["skills"].is_array())
        for (const auto& s : run["skills"])
            if (s.is_object() && s.value("skill", nlohmann::ordered_json()).is_number() &&
                s.value("weight", nlohmann::ordered_json()).is_number())
                o.skills.push_back({s["skill"].get<double>(), s["weight"].get<double>()});
    // The upper limit also bounds the table of flags below: 100,000,000 games on two tables need
    // 200 million flags, about 25 MB at one bit each.
    if (games < 1 || games > 100000000 || tables < 1 || tables > 2 || of < 1 || o.skills.empty() || !seeded) {
        why = fmt::format("{}: run.json does not describe a run (games, seed, skills, tables)", folders.front().dir);
        return false;
    }
    // One flag for each game and table, shared by all folders, so a game that turns up in two
    // folders is noticed as well.
    std::vector<bool> seen(static_cast<size_t>(games) * tables);
    for (const Folder& f : folders) {
        const std::set<int> covered(f.shards.begin(), f.shards.end());
        std::map<int, int64_t> held;
        for (const SimulateRecord& r : f.records) {
            const char* table = TableName(r.table);
            if (r.index < 0 || r.index >= games) {
                why = fmt::format("{}: game {} is outside the run's {} games", f.dir, r.index, games);
                return false;
            }
            // The cast turns a negative table into a huge number, so this one comparison covers
            // both ends of the range that the slot below depends on.
            if (static_cast<size_t>(r.table) >= tables) {
                why = fmt::format("{}: game {} is of table B, but the run plays one table", f.dir, r.index);
                return false;
            }
            // Games are dealt to the shards in turn: with 4 shards, game 10 leaves a remainder of
            // 2 and belongs to shard 3.
            const int shard = static_cast<int>(r.index % of) + 1;
            if (!covered.contains(shard)) {
                why = fmt::format("{}: game {} ({}) belongs to shard {} of {}, and the folder holds shard {}", f.dir,
                                  r.index, table, shard, of, Ranges(f.shards));
                return false;
            }
            const size_t slot = static_cast<size_t>(r.index) * tables + static_cast<size_t>(r.table);
            if (seen[slot]) {
                why = fmt::format("{}: game {} ({}) appears more than once", f.dir, r.index, table);
                return false;
            }
            seen[slot] = true;
            if (const uint64_t seed = Simulator::GameSeed(o.seed, r.index); r.seed != seed) {
                why = fmt::format("{}: game {} ({}) carries seed {}, but the run's seed for it is {}", f.dir, r.index,
                                  table, r.seed, seed);
                return false;
            }
            // Compared without tolerance, so the skill in a record has to survive writing and
            // reading with its exact value.
            if (const double skill = Simulator::GameSkill(o, r.index); r.skill != skill) {
                why = fmt::format("{}: game {} ({}) was played at skill {}, but the run's skill for it is {}", f.dir,
                                  r.index, table, r.skill, skill);
                return false;
            }
            ++held[shard];
        }
        for (int shard : f.shards) {
            // Counts the indices shard - 1, shard - 1 + of and so on below `games`, rounding up.
            // For 10 games in 4 shards, shard 3 has (10 - 2 + 3) / 4 = 2, games 2 and 6, and twice
            // that with two tables. A shard beyond the last game expects 0.
            const int64_t expected =
                shard - 1 < games ? (games - (shard - 1) + of - 1) / of * static_cast<int64_t>(tables) : 0;
            if (held[shard] == expected)
                continue;
            std::string first;
            // Duplicates were refused above, so a wrong count means that games are lacking.
            // Stepping by `of` visits just this shard's games, to name the first gap.
            for (int64_t i = shard - 1; i < games && first.empty(); i += of)
                for (size_t t = 0; t < tables && first.empty(); ++t)
                    if (!seen[static_cast<size_t>(i) * tables + t])
                        first = fmt::format("game {} ({})", i, TableName(static_cast<int>(t)));
            why = fmt::format("{}: shard {} of {} holds {} of its {} games ({} is missing)", f.dir, shard, of,
                              held[shard], expected, first);
            return false;
        }
    }
    return true;
}

// Joins consecutive numbers into ranges: 1, 2, 3, 5, 7, 8 with "," as separator gives "1-3,5,7-8".
// The input has to be ascending for neighbours to be found, and an empty list gives an empty text.
std::string Ranges(const std::vector<int>& shards, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < shards.size();) {
        size_t j = i;
        while (j + 1 < shards.size() && shards[j + 1] == shards[j] + 1)
            ++j;
        if (!text.empty())
            text += separator;
        text += j == i ? std::to_string(shards[i]) : fmt::format("{}-{}", shards[i], shards[j]);
        i = j + 1;
    }
    return text;
}

} // namespace bb::SimulateShards
