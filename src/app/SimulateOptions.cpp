#include "app/SimulateOptions.h"

#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <thread>

namespace bb {

namespace {

bool ParseNumber(std::string_view text, double& out)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

std::string Trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

} // namespace

int AvailableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

const char* SimulateOptions::ContinueName(Continue policy)
{
    switch (policy) {
    case Continue::Never: return "never";
    case Continue::Coins: return "coins";
    case Continue::Always: return "always";
    }
    return "coins";
}

std::string SimulateOptions::SkillText() const
{
    std::string text;
    for (const SkillShare& s : skills) {
        if (!text.empty())
            text += ",";
        text += fmt::format("{:g}", s.skill);
        if (skills.size() > 1)
            text += fmt::format(":{:g}", s.weight);
    }
    return text;
}

std::optional<std::vector<SimulateOptions::SkillShare>> ParseSkillMix(const std::string& text, std::string& why)
{
    std::vector<SimulateOptions::SkillShare> mix;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = Trimmed(std::string_view(text).substr(start, comma - start));
        start = comma + 1;
        const size_t colon = item.find(':');
        double skill = 0, weight = 1;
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

std::optional<SimulateOptions> ParseSimulateOptions(int argc, char** argv, int& exitCode)
{
    SimulateOptions o;
    CLI::App app{"Plays many headless games with the built-in player bot, in parallel worker processes, and "
                 "reports how the difficulty tables play: figures per game, percentiles, plots, and in compare "
                 "mode whether two tables really differ.",
                 "bounceback simulate"};
    app.option_defaults()->always_capture_default();
    app.set_version_flag("--version", CommandLine::VersionLine(), "Print the game's version and exit");
    app.add_option("--games", o.games, "Games to play (per table)")->check(CLI::Range(int64_t{1}, int64_t{100000000}));
    app.add_option("--jobs,-j", o.jobs, "Worker processes at a time (default: one per core)")
        ->check(CLI::Range(1, 4096));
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
    app.add_option("--out", o.outDir, "Output folder: report.json, report.html, summary.txt, timing.json, plots/");
    std::string shard;
    app.add_option("--shard", shard, "K/N: play only the K-th of N deterministic slices of the run");
    app.add_option("--max-game-minutes", o.maxGameMinutes, "Game time after which a game is cut and marked truncated")
        ->check(CLI::Range(0.1, 100000.0));
    app.add_option("--stall-seconds", o.stallSeconds, "Wall seconds a worker may go without progress before it is "
                                                      "ended and its game reported as hung")
        ->check(CLI::Range(0.5, 86400.0));
    app.add_option("--bootstrap", o.bootstrapResamples, "Bootstrap resamples for the compare intervals")
        ->check(CLI::Range(100, 1000000));
    bool noPlots = false;
    app.add_flag("--no-plots", noPlots, "Do not draw the PNG plots nor write report.html");
    app.add_flag("--keep-logs", o.keepLogs, "Keep every game's log, information lines too, in OUT/logs");
    app.add_option("--work-dir", o.workDir, "Folder for the games' fresh data folders (default: /dev/shm or $TMPDIR)");
    app.add_option("--test-crash-game", o.testCrashGame, "Test hook: game number that crashes")->group("");
    app.add_option("--test-hang-game", o.testHangGame, "Test hook: game number that hangs")->group("");
    app.add_flag("--test-seen", o.testSeen, "Test hook: workers do the work of frames that are seen")->group("");

    CLI::App* merge = app.add_subcommand("merge", "Combine the outputs of the shards of one run into its report");
    merge->add_option("dirs", o.mergeDirs, "Output folders of the shards")->required()->check(CLI::ExistingDirectory);
    merge->add_option("--out", o.outDir, "Output folder of the merged report");
    merge->add_flag("--no-plots", noPlots, "Do not draw the PNG plots nor write report.html");
    merge->add_option("--bootstrap", o.bootstrapResamples, "Bootstrap resamples for the compare intervals")
        ->check(CLI::Range(100, 1000000));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = CommandLine::Finish(app, e, "bounceback simulate");
        return std::nullopt;
    }
    exitCode = CommandLine::kExitUsage;
    o.merge = merge->parsed();
    o.plots = !noPlots;
    std::string why;
    auto mix = ParseSkillMix(skills, why);
    if (!mix) {
        CommandLine::UsageError("bounceback simulate", "--skill: " + why);
        return std::nullopt;
    }
    o.skills = *mix;
    o.continuePolicy = policy == "never"    ? SimulateOptions::Continue::Never
                       : policy == "always" ? SimulateOptions::Continue::Always
                                            : SimulateOptions::Continue::Coins;
    if (!shard.empty()) {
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
    if (o.jobs == 0)
        o.jobs = AvailableCores();
    exitCode = 0;
    return o;
}

} // namespace bb
