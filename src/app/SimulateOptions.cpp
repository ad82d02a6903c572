/*
 * Turns the command line of a simulation run into one checked options struct, and works out which
 * slice of the run this process plays. Parsing goes in two passes: the argument library fills
 * plain fields and checks simple ranges, then the skill mix, the continue policy and the shard,
 * first held as text, are decoded by the helpers here. A shard is either written as K/N or derived
 * from a batch system's environment variables, and ends up counted from 1 in both cases. The
 * helpers share no state and report failure through an empty optional and a reason in `why`, which
 * the parser prints as a usage error.
 */
#include "app/SimulateOptions.h"

#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace bb {

namespace {

// Strips spaces only: a tab or a newline stays and makes the number parse after it fail. Text of
// nothing but spaces comes back empty.
std::string Trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// Accepts the text only when all of it is one number: "0.5x", " 0.5" and "+0.5" fail, so callers
// trim first where spaces are allowed. `out` may have been written even when the result is false,
// as with "0.5x", so use it only after true.
bool ParseNumber(std::string_view text, double& out)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // from_chars also reads "inf" and "nan" as numbers; the isfinite test turns them away.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// A decimal count with nothing around it (a batch system's index); -1 when it is not one.
int64_t ParseIndex(const char* text)
{
    // Null counts as no index, so the result of an environment lookup can be passed in directly,
    // set or not.
    if (!text || !*text)
        return -1;
    const std::string_view s(text);
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The upper bound keeps the sums and the casts to int made from these values far from
    // overflow.
    if (ec != std::errc() || ptr != s.data() + s.size() || value < 0 || value > 100000000)
        return -1;
    return value;
}

// A number option read from its text: finite (no nan, no inf) and within [lo, hi].
CLI::Validator FiniteRange(double lo, double hi)
{
    // A validator's text result is its error message, and an empty one means the value is
    // accepted.
    return CLI::Validator(
        [lo, hi](std::string& text) {
            double value = 0;
            // Finiteness has to be settled before the range test: a nan compares false with both
            // bounds and would pass it.
            if (!ParseNumber(Trimmed(text), value))
                return fmt::format("expected a finite number, got '{}'", text);
            if (value < lo || value > hi)
                return fmt::format("{} is outside {:g} to {:g}", text, lo, hi);
            return std::string();
        },
        fmt::format("{:g}..{:g}", lo, hi));
}


} // namespace

// Checks the spec first, then that at most one batch system is speaking, then follows that
// system's own numbering. Lookups go through `env`, so the answer depends only on the arguments.
// `why` is written on failure only.
std::optional<BatchShard> ShardFromBatchSystem(std::string_view spec,
                                               const std::function<const char*(const char*)>& env, std::string& why)
{
    int64_t given = 0; // N of auto/N; 0 for plain auto
    if (spec != "auto") {
        // ParseIndex gives -1 for text that is not a count, so the single test below 1 refuses
        // "auto/", "auto/x" and "auto/0" alike. The copy into a string supplies the terminating
        // zero that a string_view does not promise.
        if (!spec.starts_with("auto/") || (given = ParseIndex(std::string(spec.substr(5)).c_str())) < 1 ||
            given > 1000000) {
            why = fmt::format("--shard auto/N expects a count N from 1 to 1000000, got '{}'", spec);
            return std::nullopt;
        }
    }
    const char* slurm = env("SLURM_ARRAY_TASK_ID");
    const char* kube = env("JOB_COMPLETION_INDEX");
    const char* aws = env("AWS_BATCH_JOB_ARRAY_INDEX");
    // Counts variables that are set, even to empty text. With two systems present there is no
    // telling which one numbers this task, so neither is preferred.
    if ((slurm ? 1 : 0) + (kube ? 1 : 0) + (aws ? 1 : 0) > 1) {
        why = "--shard auto: the variables of more than one batch system are set (SLURM_ARRAY_TASK_ID, "
              "JOB_COMPLETION_INDEX, AWS_BATCH_JOB_ARRAY_INDEX): give --shard K/N";
        return std::nullopt;
    }
    BatchShard shard;
    if (slurm) {
        const int64_t id = ParseIndex(slurm);
        if (id < 0) {
            why = fmt::format("--shard auto: SLURM_ARRAY_TASK_ID is '{}', not a task number", slurm);
            return std::nullopt;
        }
        shard.source = fmt::format("Slurm array task {}", id);
        // With a given N the array's own bounds are not looked at, which is what lets an array
        // with gaps work: task 17 of --array=3,17 under auto/40 is shard 17 of 40.
        if (given > 0) {
            // An array numbered by shard, e.g. --array=1-40, or --array=3,17 for two missing ones.
            if (id < 1 || id > given) {
                why = fmt::format("--shard auto/{}: Slurm array task {} is not a shard number (1 to {}): "
                                  "number the array by shard, e.g. --array=1-{}",
                                  given, id, given, given);
                return std::nullopt;
            }
            shard.index = static_cast<int>(id);
            shard.count = static_cast<int>(given);
            return shard;
        }
        // Each of the three is -1 when unset or unreadable, and the tests below rely on that.
        const int64_t min = ParseIndex(env("SLURM_ARRAY_TASK_MIN"));
        const int64_t max = ParseIndex(env("SLURM_ARRAY_TASK_MAX"));
        const int64_t count = ParseIndex(env("SLURM_ARRAY_TASK_COUNT"));
        // The minimum is required, together with either the count or a maximum not below it. A
        // task number under the minimum would give a shard index below 1.
        if (min < 0 || (count < 1 && max < min) || id < min) {
            why = fmt::format("--shard auto: Slurm array task {} without a usable SLURM_ARRAY_TASK_MIN and "
                              "SLURM_ARRAY_TASK_COUNT or _MAX: give --shard auto/N",
                              id);
            return std::nullopt;
        }
        // When both are known, count and span must agree. An array of 1,5,9 has 3 tasks but spans
        // 9 numbers, so task 9 would become shard 9 of 3.
        if (count >= 1 && max >= min && count != max - min + 1) {
            why = fmt::format("--shard auto: the Slurm array's {} tasks are not numbered {} to {} without gaps; "
                              "with a sparse array give the number of shards: --shard auto/N",
                              count, min, max);
            return std::nullopt;
        }
        // The count wins when present; otherwise the span stands in for it, so 5 to 9 makes 5
        // shards.
        const int64_t n = count >= 1 ? count : max - min + 1;
        if (id - min + 1 > n || n > 1000000) {
            why = fmt::format("--shard auto: Slurm array task {} is outside its array ({} tasks from {})", id, n, min);
            return std::nullopt;
        }
        // Moves the array's numbering to one that starts at 1: task 7 of 5 to 9 is shard 3 of 5,
        // and task 0 of 0 to 39 is shard 1 of 40.
        shard.index = static_cast<int>(id - min + 1);
        shard.count = static_cast<int>(n);
        return shard;
    }
    if (kube || aws) {
        // Exactly one of the two is set here, since more than one was refused above, so testing
        // `kube` alone decides.
        const char* name = kube ? "JOB_COMPLETION_INDEX" : "AWS_BATCH_JOB_ARRAY_INDEX";
        const char* what = kube ? "Kubernetes indexed job" : "AWS Batch array job";
        const int64_t index = ParseIndex(kube ? kube : aws);
        if (index < 0) {
            why = fmt::format("--shard auto: {} is '{}', not an index", name, kube ? kube : aws);
            return std::nullopt;
        }
        // Plain auto cannot work here: the variable read gives a position but no total, and a
        // guessed total would slice the run wrongly.
        if (given == 0) {
            why = fmt::format("--shard auto: a {} ({}={}) does not say how many shards there are: "
                              "give --shard auto/N",
                              what, name, index);
            return std::nullopt;
        }
        if (index >= given) {
            why = fmt::format("--shard auto/{}: {} {} is outside 0 to {}", given, name, index, given - 1);
            return std::nullopt;
        }
        // These indexes start at 0 and shards at 1: under auto/8, index 7 is shard 8 of 8, and
        // index 8 has already been refused.
        shard.index = static_cast<int>(index + 1);
        shard.count = static_cast<int>(given);
        shard.source = fmt::format("{} index {}", what, index);
        return shard;
    }
    // This variable only picks the more helpful message; the result is a failure either way.
    if (env("SLURM_JOB_ID"))
        why = "--shard auto: this Slurm job is not an array task: submit it with sbatch --array=1-N "
              "(or use bounceback simulate submit)";
    else
        why = "--shard auto: not a task of a batch array (no SLURM_ARRAY_TASK_ID, JOB_COMPLETION_INDEX or "
              "AWS_BATCH_JOB_ARRAY_INDEX): give --shard K/N";
    return std::nullopt;
}

// Prefers the affinity mask to the machine's core count, so a process confined to 4 cores of a
// 64-core node gets 4.
int AvailableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // Used when the mask cannot be read, for example on a machine with more processors than
    // cpu_set_t holds. hardware_concurrency may return 0 when it does not know, hence the floor of
    // 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The names are the same words that --continue accepts, so keep the two lists in step.
const char* SimulateOptions::ContinueName(Continue policy)
{
    switch (policy) {
    case Continue::Never: return "never";
    case Continue::Coins: return "coins";
    case Continue::Always: return "always";
    }
    // Reached only by a value outside the enum. With no default label in the switch, a compiler
    // can still warn about a newly added policy.
    return "coins";
}

// Writes the form ParseSkillMix reads. Numbers keep six significant digits, so a longer one comes
// back rounded.
std::string SimulateOptions::SkillText() const
{
    std::string text;
    for (const SkillShare& s : skills) {
        if (!text.empty())
            text += ",";
        text += fmt::format("{:g}", s.skill);
        // A lone skill's weight has nothing to be relative to and is dropped: "0.5:3" prints as
        // "0.5". With several, every weight is written, so "0.2,0.5" prints as "0.2:1,0.5:1".
        if (skills.size() > 1)
            text += fmt::format(":{:g}", s.weight);
    }
    return text;
}

// Cuts the text at commas and reads each piece as skill or skill:weight, keeping order and
// duplicates. The first bad piece ends it with a reason. "0.3:1,0.8:3" gives {0.3, 1} and {0.8,
// 3}; weights are not normalised here.
std::optional<std::vector<SimulateOptions::SkillShare>> ParseSkillMix(const std::string& text, std::string& why)
{
    std::vector<SimulateOptions::SkillShare> mix;
    size_t start = 0;
    // The test is <= so that empty text, or the nothing after a trailing comma, is still read as
    // an item and refused as not a number.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = Trimmed(std::string_view(text).substr(start, comma - start));
        start = comma + 1;
        const size_t colon = item.find(':');
        double skill = 0, weight = 1;
        // Without a colon the first substr takes the whole item and the weight stays 1. Only the
        // item's ends were trimmed, so "0.3 : 1" is refused.
        if (!ParseNumber(std::string_view(item).substr(0, colon), skill) ||
            (colon != std::string::npos && !ParseNumber(std::string_view(item).substr(colon + 1), weight))) {
            why = fmt::format("'{}' is not a skill (0 to 1) with an optional :weight", item);
            return std::nullopt;
        }
        if (skill < 0 || skill > 1) {
            why = fmt::format("skill {} is outside 0 to 1", item);
            return std::nullopt;
        }
        if (!(weight > 0)) {
            why = fmt::format("the weight in '{}' must be above 0", item);
            return std::nullopt;
        }
        mix.push_back({skill, weight});
        if (comma == text.size())
            break;
    }
    if (mix.empty()) {
        why = "no skill given";
        return std::nullopt;
    }
    return mix;
}

// Registers the options, parses, then decodes and cross-checks. Options bind to fields of `o` and
// to local strings by reference, so these must outlive the parse call.
std::optional<SimulateOptions> ParseSimulateOptions(int argc, char** argv, int& exitCode)
{
    SimulateOptions o;
    // "simulate submit ..." takes the run's options and its own.
    o.submit = argc > 1 && std::string_view(argv[1]) == "submit";
    // Drops one argument so that "submit" takes the program name's place, which the parser skips,
    // instead of being read as an unknown argument.
    if (o.submit) {
        --argc;
        ++argv;
    }
    CLI::App app{"Plays many headless games with the built-in player bot, in parallel worker processes, and "
                 "reports how the difficulty tables play: figures per game, percentiles, plots, and in compare "
                 "mode whether two tables really differ.",
                 o.submit ? "bounceback simulate submit" : "bounceback simulate"};
    // Must come before the options are added: each takes these defaults when it is created, and so
    // shows its variable's current value in the help.
    app.option_defaults()->always_capture_default();
    if (!o.submit)
        app.footer("On a Slurm cluster: bounceback simulate submit [these options] --shards N --out FOLDER plays "
                   "the run as an array of N tasks and merges it after them (--resume: only the missing shards; "
                   "simulate submit --help).");
    app.set_version_flag("--version", CommandLine::VersionLine(), "Print the game's version and exit");
    app.add_option("--games", o.games, "Games to play (per table)")->check(CLI::Range(int64_t{1}, int64_t{100000000}));
    app.add_option("--jobs,-j", o.jobs, "Worker processes at a time (default: one per core)")
        ->check(CLI::Range(1, 4096));
    // Held as text and decoded after parsing, because a mix is more than one number.
    std::string skills = "0.5";
    app.add_option("--skill", skills, "Bot skill 0..1, or a mix: 0.2,0.5,0.8 or 0.3:1,0.8:3 (skill:weight)");
    app.add_option("--seed", o.seed, "Seed of the run; each game's seed is derived from it and its number");
    app.add_option("--online-params", o.table, "The table under test: a JSON file of online parameters "
                                               "(game_ball_opts, game_start_opts, ...); none: the built-in tables");
    app.add_option("--compare", o.compare, "A second table played on the same seeds, compared with the first");
    app.add_option("--test-ads", o.testAds, "Test ad networks' settings (as the game's --test-ads); the tables' "
                                            "ad parameters decide whether ads run");
    app.add_option("--opening-set", o.openingSet, "Opening set of balls (0..10); the ladder is finished up to it")
        ->check(CLI::Range(0, 10));
    app.add_option("--coins", o.coins, "Coins the player has when each game starts")->check(CLI::Range(0, 1000000));
    std::string policy = "coins";
    app.add_option("--continue", policy, "At game over: never continue, continue with coins when there are "
                                         "enough, or always (coins, else the free video when offered)")
        ->check(CLI::IsMember({"never", "coins", "always"}));
    app.add_option("--out", o.outDir, o.submit ? "Output folder of the run: shards/shard-K, report/, slurm/ "
                                                 "(on a file system every node sees)"
                                               : "Output folder: report.json, report.html, summary.txt, timing.json, plots/; "
                                                 "written aside and put in place whole; {shard} in it is the "
                                                 "shard's number");
    std::string shard;
    if (!o.submit)
        app.add_option("--shard", shard, "K/N: play only the K-th of N deterministic slices of the run; auto or "
                                         "auto/N: the slice a batch array task is (Slurm, Kubernetes indexed job, "
                                         "AWS Batch array)");
    app.add_option("--max-game-minutes", o.maxGameMinutes, "Game time after which a game is cut and marked truncated")
        ->check(FiniteRange(0.1, 100000.0));
    app.add_option("--stall-seconds", o.stallSeconds, "Wall seconds a worker may go without progress before it is "
                                                      "ended and its game reported as hung")
        ->check(FiniteRange(0.5, 86400.0));
    app.add_option("--bootstrap", o.bootstrapResamples, "Bootstrap resamples for the compare intervals")
        ->check(CLI::Range(100, 1000000));
    bool noPlots = false;
    app.add_flag("--no-plots", noPlots, "Do not draw the PNG plots nor write report.html");
    app.add_flag("--keep-logs", o.keepLogs, "Keep every game's log, information lines too, in OUT/logs");
    app.add_option("--work-dir", o.workDir, "Folder for the games' fresh data folders (default: /dev/shm or $TMPDIR)");
    // An empty group name keeps an option out of the help while it still parses.
    app.add_option("--test-crash-game", o.testCrashGame, "Test hook: game number that crashes")->group("");
    app.add_option("--test-hang-game", o.testHangGame, "Test hook: game number that hangs")->group("");
    app.add_flag("--test-seen", o.testSeen, "Test hook: workers do the work of frames that are seen")->group("");

    CLI::App* merge = nullptr;
    if (o.submit) {
        // Submitted runs default to one worker per task. Set before parsing, so an explicit --jobs
        // still wins, and being nonzero it escapes the core count at the end, which would describe
        // the submitting machine.
        o.jobs = 1;
        app.add_option("--shards", o.submitShards, "Shards of the run: one array task each")
            ->required()
            ->check(CLI::Range(1, 1000000));
        app.add_flag("--resume", o.resume, "Submit only the shards whose output is missing (and the merge)");
        app.add_option("--sbatch", o.sbatch, "The sbatch command to submit with");
        // A vector option would otherwise go on taking the words that follow it; here each use
        // takes exactly one.
        app.add_option("--sbatch-arg", o.sbatchArgs, "An option for sbatch, repeatable: "
                                                     "--sbatch-arg=--partition=batch --sbatch-arg=--time=2:00:00")
            ->allow_extra_args(false);
    } else {
        // The subcommand has its own --out, --no-plots and --bootstrap bound to the same variables
        // as the main command's, so later code need not ask where they were given.
        merge = app.add_subcommand("merge", "Combine the outputs of the shards of one run into its report");
        merge->add_option("dirs", o.mergeDirs, "Output folders of the shards")->required()->check(CLI::ExistingDirectory);
        merge->add_option("--out", o.outDir, "Output folder of the merged report");
        merge->add_flag("--no-plots", noPlots, "Do not draw the PNG plots nor write report.html");
        merge->add_option("--bootstrap", o.bootstrapResamples, "Bootstrap resamples for the compare intervals")
            ->check(CLI::Range(100, 1000000));
        merge->add_flag("--partial", o.partialMerge, "Merge the shards given even when some of the run's are "
                                                     "missing (the report says which it covers)");
    }

    try {
        // Help and version requests also arrive as a ParseError, so this path is not always a
        // failure; Finish chooses the exit code.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = CommandLine::Finish(app, e, o.submit ? "bounceback simulate submit" : "bounceback simulate");
        return std::nullopt;
    }
    // Set ahead of the checks so that each early return below reports a usage error; only the last
    // lines set it to 0.
    exitCode = CommandLine::kExitUsage;
    o.merge = merge && merge->parsed();
    o.plots = !noPlots;
    std::string why;
    auto mix = ParseSkillMix(skills, why);
    if (!mix) {
        CommandLine::UsageError("bounceback simulate", "--skill: " + why);
        return std::nullopt;
    }
    o.skills = *mix;
    // Any word but the two tested means coins, which is sound because the option's check admits
    // just the three.
    o.continuePolicy = policy == "never"    ? SimulateOptions::Continue::Never
                       : policy == "always" ? SimulateOptions::Continue::Always
                                            : SimulateOptions::Continue::Coins;
    if (shard == "auto" || shard.starts_with("auto/")) {
        std::optional<BatchShard> batch =
            ShardFromBatchSystem(shard, [](const char* name) { return std::getenv(name); }, why);
        if (!batch) {
            CommandLine::UsageError("bounceback simulate", why);
            return std::nullopt;
        }
        o.shardIndex = batch->index;
        o.shardCount = batch->count;
        o.shardSource = batch->source;
    } else if (!shard.empty()) {
        // Both halves are read as doubles and then required to be whole, so "3/40" passes and
        // "1.5/4" does not. The missing slash is tested first because the later substr calls
        // depend on its position, and the limit on N keeps the casts to int in range.
        const size_t slash = shard.find('/');
        double k = 0, n = 0;
        if (slash == std::string::npos || !ParseNumber(std::string_view(shard).substr(0, slash), k) ||
            !ParseNumber(std::string_view(shard).substr(slash + 1), n) || k != std::floor(k) || n != std::floor(n) ||
            n < 1 || k < 1 || k > n || n > 1e6) {
            CommandLine::UsageError("bounceback simulate", "--shard expects K/N with 1 <= K <= N, got '" + shard + "'");
            return std::nullopt;
        }
        o.shardIndex = static_cast<int>(k);
        o.shardCount = static_cast<int>(n);
    }
    // Has to follow the shard decoding, which sets the number used. Only the first {shard} is
    // replaced: with 3/40, "out/shard-{shard}" becomes "out/shard-3". Merge and submit keep the
    // text as given.
    if (!o.merge && !o.submit)
        if (const size_t at = o.outDir.find("{shard}"); at != std::string::npos)
            o.outDir.replace(at, 7, std::to_string(o.shardIndex));
    // With more shards than games, some array tasks would have no game to play.
    if (o.submit && o.submitShards > o.games) {
        CommandLine::UsageError("bounceback simulate submit",
                                fmt::format("--shards {} is more than the {} games", o.submitShards, o.games));
        return std::nullopt;
    }
    // The option's range starts at 1, so 0 can only mean that --jobs was not given.
    if (o.jobs == 0)
        o.jobs = AvailableCores();
    exitCode = 0;
    return o;
}

} // namespace bb
