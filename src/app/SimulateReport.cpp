/*
 * Turns the records of played games into statistics, output files and a text summary. Build sorts
 * the records, drops duplicates and condenses the rest into a JSON head: statistics for each table
 * and, with two tables, a paired comparison. Write stores that head with the games, ReadGames
 * loads the games back so they can go through Build again, and Summary works from the head alone
 * without needing the records. Resampling seeds derive from the run's seed, so nothing depends on
 * the clock or on which worker finished first. A statistic without a value travels as JSON null
 * and prints as "-".
 */
#include "app/SimulateReport.h"

#include "app/SimulateStats.h"

#include "data/DataGameTarget.h"
#include "engine/platform/Files.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace bb {

namespace {

// The keys "p50_ci95" and "ci95" and the "95% interval" headings in Summary spell this level out
// as text, so a change here has to be made there too.
constexpr double kLevel = 0.95;
// 1,048,576 bytes. ReadGames compares a line with this before it parses it.
constexpr size_t kMaxLineBytes = 1u << 20;

// Gives the fallback for a null as well as for an absent key. Percentiles are null when a table
// played no games, and json's own value() would throw on a null where a number is asked for.
double NumberOr(const nlohmann::ordered_json& j, const char* key, double fallback)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

// A JSON number, or null for NaN (no values).
nlohmann::ordered_json Num(double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(); }

// Builds one table's entry from the shared record list. Failed games are only counted; truncated
// games are counted and still take part in every figure. With no played games the figures come out
// as nulls, the volley shares as zeros and the target index as -1.
nlohmann::ordered_json TableStats(const std::vector<const SimulateRecord*>& all, int table, uint64_t runSeed,
                                  int resamples)
{
    std::vector<const SimulateRecord*> played;
    int failed = 0, truncated = 0;
    for (const SimulateRecord* r : all) {
        if (r->table != table)
            continue;
        if (!r->ok) {
            ++failed;
            continue;
        }
        played.push_back(r);
        truncated += r->truncated ? 1 : 0;
    }
    nlohmann::ordered_json t;
    t["games"] = played.size();
    t["failed"] = failed;
    t["truncated"] = truncated;
    nlohmann::ordered_json figures = nlohmann::ordered_json::object();
    std::vector<double> values;
    for (const SimulateRecord::Figure& f : SimulateRecord::Figures()) {
        // The buffer is reused from figure to figure, so it has to be emptied first or the values
        // of the previous figure would leak into this one.
        values.clear();
        for (const SimulateRecord* r : played)
            values.push_back(f.value(*r));
        // PercentileOfSorted below relies on ascending order.
        std::sort(values.begin(), values.end());
        // The seed mixes run seed, table and figure key, so each figure of each table draws its
        // own resamples and adding or reordering figures leaves the intervals of the others as
        // they were.
        const SimulateStats::Interval median = SimulateStats::BootstrapMedian(
            values, resamples, SimulateStats::Mix(SimulateStats::Mix(runSeed, static_cast<uint64_t>(table) + 1),
                                                  SimulateStats::Hash(f.key)),
            kLevel);
        // The two ends of the interval become a JSON array. An initializer list turns into an
        // object only when its elements are pairs that begin with a string, as the outer list's
        // are.
        figures[f.key] = {{"p10", Num(SimulateStats::PercentileOfSorted(values, 0.10))},
                          {"p50", Num(SimulateStats::PercentileOfSorted(values, 0.50))},
                          {"p90", Num(SimulateStats::PercentileOfSorted(values, 0.90))},
                          {"mean", Num(SimulateStats::Mean(values))},
                          {"p50_ci95", {Num(median.low), Num(median.high)}}};
    }
    t["figures"] = figures;

    // Volleys are pooled over all played games before dividing, so a long game weighs more than a
    // short one. With 30 of 120 volleys in a bucket its share is 0.25.
    std::array<int64_t, SimulateRecord::kVolleySizes> volleys{};
    int64_t allVolleys = 0;
    for (const SimulateRecord* r : played)
        for (size_t k = 0; k < volleys.size(); ++k)
            volleys[k] += r->volleys[k], allVolleys += r->volleys[k];
    nlohmann::ordered_json share = nlohmann::ordered_json::array();
    // Without any volley the shares are plain zeros rather than the result of 0 / 0.
    for (int64_t v : volleys)
        share.push_back(allVolleys > 0 ? static_cast<double>(v) / static_cast<double>(allVolleys) : 0.0);
    t["volley_share"] = share;

    // The target the games played for, and how many games a player needs for it at this pace
    // (each game starts from the progress the ladder stands at).
    nlohmann::ordered_json target;
    // Index and goal are overwritten by each record, so the last played one decides. This
    // describes the table properly only while its games all play for the same target. Progress and
    // finishes are summed over all of them.
    int index = -1, goal = 0, finished = 0;
    double progress = 0;
    for (const SimulateRecord* r : played) {
        index = r->targetIndex;
        goal = r->targetGoal;
        finished += r->targetFinished ? 1 : 0;
        progress += static_cast<double>(r->targetProgress);
    }
    target["index"] = index;
    const std::vector<DataGameTargetSave> ladder = DataGameTarget::DefaultTargets();
    // The index stays -1 when nothing was played, and a record may carry an index beyond the
    // ladder; both give an empty description instead of an access out of range.
    target["desc"] = index >= 0 && index < static_cast<int>(ladder.size()) ? ladder[static_cast<size_t>(index)].targetDesc
                                                                           : std::string();
    target["goal"] = goal;
    target["finished_in_one_game"] = finished;
    const double mean = played.empty() ? 0 : progress / static_cast<double>(played.size());
    // A goal of 300 at a mean progress of 40 gives 7.5 games. With no progress the pace would
    // never reach the goal, so the value is null.
    target["games_to_finish"] = mean > 0 ? Num(static_cast<double>(goal) / mean) : nlohmann::ordered_json();
    t["target"] = target;
    return t;
}

// Compares table B with table A figure by figure, using only game numbers that were played on
// both. Its medians can therefore differ from the p50 in TableStats, which also counts games whose
// counterpart failed.
nlohmann::ordered_json Compare(const std::vector<const SimulateRecord*>& all, uint64_t runSeed, int resamples)
{
    // Game number -> its two records, both played.
    std::map<int64_t, std::pair<const SimulateRecord*, const SimulateRecord*>> paired;
    // Table 0 fills the first half of the pair and any other table the second. The map creates a
    // new entry with both pointers null, which is how a missing half is recognised in the next
    // step.
    for (const SimulateRecord* r : all)
        if (r->ok)
            (r->table == 0 ? paired[r->index].first : paired[r->index].second) = r;
    std::erase_if(paired, [](const auto& p) { return !p.second.first || !p.second.second; });
    nlohmann::ordered_json c;
    c["method"] = "paired bootstrap of the difference of medians (B - A) over the games played with both tables";
    c["resamples"] = resamples;
    c["level"] = kLevel;
    c["pairs"] = paired.size();
    nlohmann::ordered_json figures = nlohmann::ordered_json::object();
    std::vector<std::pair<double, double>> pairs;
    for (const SimulateRecord::Figure& f : SimulateRecord::Figures()) {
        // The values of one game stay together in a pair, and the map's order by game number keeps
        // the sequence the same from run to run.
        pairs.clear();
        for (const auto& [index, two] : paired)
            pairs.emplace_back(f.value(*two.first), f.value(*two.second));
        std::vector<double> a, b;
        for (const auto& [x, y] : pairs)
            a.push_back(x), b.push_back(y);
        const double medianA = SimulateStats::Percentile(a, 0.5);
        const double medianB = SimulateStats::Percentile(b, 0.5);
        const SimulateStats::Interval i = SimulateStats::BootstrapMedianDiff(
            pairs, resamples, SimulateStats::Mix(runSeed, SimulateStats::Hash(f.key)), kLevel);
        nlohmann::ordered_json row;
        row["a_median"] = Num(medianA);
        row["b_median"] = Num(medianB);
        row["diff"] = Num(i.diff);
        row["ci95"] = {Num(i.low), Num(i.high)};
        // Relative to A: a median of 20 and a difference of -3 give -0.15. A zero median has no
        // relative change, so the value is null.
        row["relative"] = medianA != 0 ? Num(i.diff / medianA) : nlohmann::ordered_json();
        // A difference counts as noise when its interval contains zero, and also when there is no
        // pair to judge by.
        row["noise"] = pairs.empty() || i.HoldsZero();
        figures[f.key] = row;
    }
    c["figures"] = figures;
    return c;
}

// Formats a value in few characters for the summary's columns: 123.4 gives "123", 12.34 gives
// "12.3" and 1.234 gives "1.23". With `integer` set, a whole number such as 12 prints as "12"
// instead of "12.0", while a median of 12.5 keeps its half.
std::string Cell(const nlohmann::ordered_json& v, bool integer)
{
    if (!v.is_number())
        return "-";
    const double x = v.get<double>();
    // The tolerance absorbs rounding errors from interpolation and averaging.
    if (integer && std::fabs(x - std::round(x)) < 1e-9)
        return fmt::format("{:.0f}", x);
    if (std::fabs(x) >= 100)
        return fmt::format("{:.0f}", x);
    if (std::fabs(x) >= 10)
        return fmt::format("{:.1f}", x);
    return fmt::format("{:.3g}", x);
}

// Both ends of an interval at one precision, that of the larger end as Cell would print it:
// "[-11.0, -7.0]", never "[-11.0, -7]".
std::string IntervalText(const nlohmann::ordered_json& low, const nlohmann::ordered_json& high, bool integer)
{
    // A null end prints as "-" through Cell; a common precision needs both numbers.
    if (!low.is_number() || !high.is_number())
        return fmt::format("[{}, {}]", Cell(low, integer), Cell(high, integer));
    const double a = low.get<double>(), b = high.get<double>();
    const auto whole = [](double x) { return std::fabs(x - std::round(x)) < 1e-9; };
    const double m = std::max(std::fabs(a), std::fabs(b));
    int decimals = 3; // three significant digits below 1
    // Zero is caught here because the last branch takes a logarithm, which has no finite value at
    // 0.
    if ((integer && whole(a) && whole(b)) || m >= 100 || m == 0)
        decimals = 0;
    else if (m >= 10)
        decimals = 1;
    else if (m >= 1)
        decimals = 2;
    else
        decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(m))), 3, 6);
    return fmt::format("[{:.{}f}, {:.{}f}]", a, decimals, b, decimals);
}

// Puts a plus before positive differences; negative ones already carry their sign from Cell, and
// zero gets none.
std::string Signed(const nlohmann::ordered_json& v, bool integer)
{
    const std::string s = Cell(v, integer);
    return v.is_number() && v.get<double>() > 0 ? "+" + s : s;
}

std::string Duration(double seconds)
{
    // Written as a negated comparison so that NaN is caught along with negative values.
    if (!(seconds >= 0))
        return "-";
    // Rounding comes before the choice of unit, so 59.6 seconds becomes "1m00s" and never "60s".
    // From an hour on the seconds are dropped: 3725 gives "1h02m".
    const auto s = static_cast<int64_t>(std::llround(seconds));
    if (s < 60)
        return fmt::format("{}s", s);
    if (s < 3600)
        return fmt::format("{}m{:02}s", s / 60, s % 60);
    return fmt::format("{}h{:02}m", s / 3600, (s % 3600) / 60);
}

// Writes through a temporary file beside the target and renames it at the end, so a reader finds
// the previous file or the finished one under `path`, not a partial one. `body` only streams the
// content; errors are picked up here from the stream's state.
bool WriteFile(const std::string& path, const std::function<void(std::ostream&)>& body, std::string& why)
{
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            why = fmt::format("cannot write {}", temp);
            return false;
        }
        body(out);
        // Flushing brings errors of buffered output, such as a full disk, to light before the
        // check. The enclosing block then closes the stream ahead of the rename.
        out.flush();
        if (!out) {
            why = fmt::format("writing {} failed", temp);
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        why = fmt::format("cannot move {} into place", temp);
        return false;
    }
    return true;
}

} // namespace

SimulateReport::Built SimulateReport::Build(const nlohmann::ordered_json& run, std::vector<SimulateRecord> records,
                                            const Coverage& coverage, int resamples)
{
    // Among duplicates the stable sort keeps the order of arrival, so the erase below retains the
    // record that came first. Sorting must come first because std::unique only removes neighbours.
    std::stable_sort(records.begin(), records.end(), [](const SimulateRecord& a, const SimulateRecord& b) {
        return a.index != b.index ? a.index < b.index : a.table < b.table;
    });
    records.erase(std::unique(records.begin(), records.end(),
                              [](const SimulateRecord& a, const SimulateRecord& b) {
                                  return a.index == b.index && a.table == b.table;
                              }),
                  records.end());
    // These pointers refer into `records`, which must not grow, shrink or be reordered until the
    // statistics are done. It is moved into the result only at the end.
    std::vector<const SimulateRecord*> all;
    for (const SimulateRecord& r : records)
        all.push_back(&r);

    Built built;
    nlohmann::ordered_json& head = built.head;
    head["run"] = run;
    // The key exists only for a partial report; Summary takes its presence as the sign to print
    // the PARTIAL line.
    if (!coverage.Complete())
        head["coverage"] = {{"shards", coverage.shards}, {"of", coverage.shardCount}};
    const size_t tableCount = run.contains("tables") && run["tables"].is_array() ? run["tables"].size() : 1;
    nlohmann::ordered_json tables = nlohmann::ordered_json::array();
    for (size_t t = 0; t < tableCount; ++t) {
        nlohmann::ordered_json stats =
            TableStats(all, static_cast<int>(t), run.value("seed", uint64_t{0}), resamples);
        nlohmann::ordered_json entry;
        entry["name"] = t == 0 ? "A" : "B";
        entry["label"] = run["tables"][t].value("label", "");
        // The statistics are copied in after name and label because ordered_json keeps insertion
        // order, which puts those two first in the file.
        for (auto it = stats.begin(); it != stats.end(); ++it)
            entry[it.key()] = *it;
        tables.push_back(entry);
    }
    head["tables"] = tables;
    if (tableCount > 1)
        head["compare"] = Compare(all, run.value("seed", uint64_t{0}), resamples);
    // Failed games are listed in the head as well as kept among the games, so Summary can name
    // them without the records.
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    for (const SimulateRecord& r : records)
        if (!r.ok)
            failed.push_back(r.ToJson());
    head["failed"] = failed;
    built.games = std::move(records);
    return built;
}

// Stops at the first failure with the reason in `why`; files finished before that stay in the
// folder.
bool SimulateReport::Write(const std::string& dir, const Built& report, const std::string& summary, std::string& why)
{
    if (FileResult made = Files::CreateDirectories(dir); !made) {
        why = made.message;
        return false;
    }
    // An indent of 1 makes the dump of a non-empty object end in a newline and the closing brace,
    // exactly the two characters cut off below. Games are streamed behind it, so the whole report
    // is not built as one JSON tree.
    std::string head = report.head.dump(1);
    // The head ends in "\n}": the games go in before that brace, one compact record a line.
    head.resize(head.size() - 2);
    const bool reportOk = WriteFile(
        dir + "/report.json",
        [&](std::ostream& out) {
            out << head << ",\n \"games\": [";
            for (size_t i = 0; i < report.games.size(); ++i)
                out << (i ? ",\n  " : "\n  ") << report.games[i].ToJson().dump();
            out << (report.games.empty() ? "]\n}\n" : "\n ]\n}\n");
        },
        why);
    if (!reportOk)
        return false;
    const bool gamesOk = WriteFile(
        dir + "/games.jsonl",
        [&](std::ostream& out) {
            for (const SimulateRecord& r : report.games)
                out << r.ToJson().dump() << "\n";
        },
        why);
    return gamesOk && WriteFile(dir + "/summary.txt", [&](std::ostream& out) { out << summary; }, why);
}

// Appends to `out` without clearing it, so records of several folders can be gathered in one
// vector. After a failure, the records of the lines before the bad one are still in `out`.
bool SimulateReport::ReadGames(const std::string& dir, std::vector<SimulateRecord>& out, std::string& why)
{
    const std::string path = dir + "/games.jsonl";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = fmt::format("{} cannot be read", path);
        return false;
    }
    std::string line;
    int64_t number = 0;
    while (std::getline(in, line)) {
        // Blank lines are skipped but counted, so the number in a message matches what an editor
        // shows.
        ++number;
        if (line.empty())
            continue;
        if (line.size() > kMaxLineBytes) {
            why = fmt::format("{} line {} is longer than {} bytes", path, number, kMaxLineBytes);
            return false;
        }
        // With exceptions switched off, bad JSON comes back as a discarded value, which is
        // reported with its line number.
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        std::string bad;
        std::optional<SimulateRecord> r = j.is_discarded() ? std::nullopt : SimulateRecord::FromJson(j, bad);
        if (!r) {
            why = fmt::format("{} line {}: {}", path, number, j.is_discarded() ? "not JSON" : bad);
            return false;
        }
        out.push_back(std::move(*r));
    }
    return true;
}

// Needs a head shaped as Build makes it, with at least one table; entries are reached by key
// directly.
std::string SimulateReport::Summary(const nlohmann::ordered_json& head, const nlohmann::json& timing,
                                    const std::string& outDir)
{
    std::ostringstream s;
    const nlohmann::ordered_json& run = head["run"];
    const nlohmann::ordered_json& tables = head["tables"];
    const bool compare = tables.size() > 1 && head.contains("compare");
    const nlohmann::ordered_json& t0 = tables[0];
    const nlohmann::ordered_json& target = t0["target"];
    s << fmt::format("Balance simulation: {} games{}, seed {}, skill {}, opening set {}, {} coins, continue {}\n",
                     run.value("games", 0), compare ? " x 2 tables" : "", run.value("seed", uint64_t{0}),
                     run.value("skill", std::string()), run.value("opening_set", 0), run.value("coins", 0),
                     run.value("continue", std::string()));
    if (head.contains("coverage"))
        s << fmt::format("PARTIAL: shards {} of {} only\n", head["coverage"]["shards"].dump(),
                         head["coverage"]["of"].get<int>());
    for (const auto& t : tables)
        s << fmt::format("{}: {:<34} played {:>6}  failed {:>3}  truncated {:>3}\n", t.value("name", ""),
                         t.value("label", ""), t.value("games", 0), t.value("failed", 0), t.value("truncated", 0));

    // Rows: the figures that say something (volley sizes that never occur are left out).
    std::vector<const SimulateRecord::Figure*> rows;
    for (const SimulateRecord::Figure& f : SimulateRecord::Figures()) {
        const std::string key = f.key;
        if (key == "rank_up_touches" || key == "double_ball_touches" || key == "coin_touches")
            continue;
        if (key.starts_with("volleys_")) {
            bool any = false;
            // A size that is rare has a p90 of 0, so the mean gives it a second chance. One table
            // that passes is enough, which keeps the rows alike for both.
            for (const auto& t : tables)
                any = any || NumberOr(t["figures"][key], "p90", 0) > 0 || NumberOr(t["figures"][key], "mean", 0) > 0.5;
            if (!any)
                continue;
        }
        rows.push_back(&f);
    }
    s << "\n";
    if (compare)
        s << fmt::format("{:<18}{:>23} |{:>23} | {}\n", "", "A: p10    p50    p90", "B: p10    p50    p90",
                         "B-A median [95% interval]");
    else
        s << fmt::format("{:<18}{:>23}  {:>8}\n", "", "p10    p50    p90", "mean");
    for (const SimulateRecord::Figure* f : rows) {
        auto triple = [&](const nlohmann::ordered_json& t) {
            const nlohmann::ordered_json& v = t["figures"][f->key];
            return fmt::format("{:>7}{:>7}{:>7}", Cell(v["p10"], f->integer), Cell(v["p50"], f->integer),
                               Cell(v["p90"], f->integer));
        };
        std::string label = f->label;
        if (std::string(f->key) == "target_progress" && target.value("goal", 0) > 0)
            label = "target progress";
        if (compare) {
            const nlohmann::ordered_json& c = head["compare"]["figures"][f->key];
            // A missing verdict counts as noise, so a difference is called real only when the head
            // says so.
            const std::string verdict = c.value("noise", true) ? "noise?" : "real";
            s << fmt::format("{:<18}{:>23} |{:>23} | {:>6} {} {}\n", label, triple(tables[0]), triple(tables[1]),
                             Signed(c["diff"], f->integer), IntervalText(c["ci95"][0], c["ci95"][1], f->integer),
                             verdict);
        } else {
            // The mean is printed as a non-integer even for integer figures, since a mean of
            // counts usually has a fraction.
            s << fmt::format("{:<18}{:>23}  {:>8}\n", label, triple(t0), Cell(t0["figures"][f->key]["mean"], false));
        }
    }
    s << "\n";
    for (const auto& t : tables) {
        std::string line;
        const auto& share = t["volley_share"];
        // Bucket k holds volleys of size k + 1 and the last bucket is marked with "+". A share of
        // 0.25 at k = 2 prints as " 3:25%"; shares up to 0.05 % are left out.
        for (size_t k = 0; k < share.size(); ++k)
            if (share[k].is_number() && share[k].get<double>() > 0.0005)
                line += fmt::format(" {}{}:{:.0f}%", k + 1, k + 1 == share.size() ? "+" : "",
                                    100 * share[k].get<double>());
        const auto& tt = t["target"];
        s << fmt::format("{}: volleys by size{}\n   target {} \"{}\" ({}): reached within the game in {} of {} games; "
                         "games needed at this pace: {}\n",
                         t.value("name", ""), line, tt.value("index", -1), tt.value("desc", ""), tt.value("goal", 0),
                         tt.value("finished_in_one_game", 0), t.value("games", 0), Cell(tt["games_to_finish"], false));
    }
    {
        std::string line = "median game time (95% interval):";
        for (const auto& t : tables) {
            const auto& v = t["figures"]["time_s"];
            line += fmt::format(" {} {} s {}", t.value("name", ""), Cell(v["p50"], false),
                                IntervalText(v["p50_ci95"][0], v["p50_ci95"][1], false));
        }
        s << line << "\n";
    }
    const auto& failed = head["failed"];
    if (!failed.empty()) {
        s << fmt::format("{} games failed (left out of the figures):\n", failed.size());
        // Four failures at most keep the summary to one screen; with seven, the line below says
        // "and 3 more".
        for (size_t i = 0; i < failed.size() && i < 4; ++i)
            s << fmt::format("  game {} table {} seed {} skill {}: {}\n", failed[i].value("index", 0),
                             failed[i].value("table", ""), failed[i].value("seed", uint64_t{0}),
                             failed[i].value("skill", 0.0), failed[i].value("failure", ""));
        if (failed.size() > 4)
            s << fmt::format("  ... and {} more in report.json\n", failed.size() - 4);
    }
    // A null `timing` is accepted and simply leaves this line out.
    if (timing.is_object() && timing.contains("wall_s")) {
        s << fmt::format("{} games in {} with {} workers: {:.2f} games/s ({:.0f} x real time per worker)\n",
                         timing.value("games", 0), Duration(timing.value("wall_s", 0.0)), timing.value("jobs", 0),
                         timing.value("games_per_s", 0.0), timing.value("real_time_factor", 0.0));
    }
    s << fmt::format("Report: {0}/report.json, {0}/games.jsonl; plots: {0}/plots/\n", outDir);
    return s.str();
}

} // namespace bb
