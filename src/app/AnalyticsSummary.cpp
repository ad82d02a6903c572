/*
 * Reads a data folder's analytics journal, one JSON object per line, and prints what it adds up to
 * as text or as one JSON object. Main finds the journal files and feeds them, oldest first, to
 * AddFile, which cuts the bytes into lines for AddLine. AddLine sorts lines into runs and counts
 * events, passing game events on to OnGameEvent for the funnel. The open run and game state live
 * in members and carry over from line to line and file to file, so lines must arrive in the order
 * they were written. ToJson and ToText only read the totals.
 */
#include "app/AnalyticsSummary.h"

#include "app/CommandLine.h"

#include "device/DesktopAgentJournal.h"
#include "engine/platform/Files.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace bb {

namespace {

constexpr const char* kCommand = "bounceback analytics";
constexpr std::string_view kGameEventPrefix = "UMENG_EVENT_GAME_EVENT_";
// Stands in for a value that is missing or not a string. An empty string stays a value of its own
// and is printed as a pair of quotes.
constexpr const char* kNoValue = "(none)";
// The text lists this many values of a key, the most frequent first; --json lists them all.
constexpr size_t kValuesShown = 8;

// Rounds to a whole percent: 1 of 3 gives "33%". A whole of zero gives "-", which avoids a
// division by zero when no game was started.
std::string Percent(int64_t part, int64_t whole)
{
    return whole > 0 ? fmt::format("{:.0f}%", 100.0 * static_cast<double>(part) / static_cast<double>(whole)) : "-";
}

} // namespace

// Returns the journal files that exist, the older one first. The order matters because AddLine
// takes a falling frame number as a new run: a run that spans both files stays one run only if its
// earlier lines are read first. The result is empty when neither file exists.
std::vector<std::string> AnalyticsSummary::JournalFiles(const std::string& dataDir)
{
    std::vector<std::string> files;
    const std::string journal = DesktopAgentJournal::kFileName;
    for (const std::string& name : {journal + DesktopAgentJournal::kOlderSuffix, journal}) {
        const std::string path = Files::JoinInside(dataDir, name);
        if (!path.empty() && Files::Exists(path))
            files.push_back(path);
    }
    return files;
}

// Adds one file's lines to the totals and returns false with the reason in `why` on failure. Lines
// counted before a failed read stay in the totals, so a caller that gets false holds a partial
// summary.
bool AnalyticsSummary::AddFile(const std::string& path, std::string& why)
{
    // A journal may be large (an old one was never capped): read it a block at a time, never
    // whole, and only when it is a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = fmt::format("cannot open {}: {}", path, std::strerror(errno));
        return false;
    }
    // The check is made on the open descriptor, so it concerns the very file that is read
    // afterwards. O_NONBLOCK above keeps the open from waiting for a writer when the path is a
    // named pipe, which is then turned down here.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = fmt::format("{} is not a regular file", path);
        return false;
    }
    mFiles.push_back(path);
    // Holds the current line across reads, since a line may begin in one block and end in a later
    // one. Both `line` and `tooLong` are reset only at a newline.
    std::string line;
    bool tooLong = false;
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = fmt::format("read of {} failed: {}", path, std::strerror(errno));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        std::string_view block(buffer, static_cast<size_t>(n));
        while (!block.empty()) {
            const size_t newline = block.find('\n');
            const std::string_view piece = block.substr(0, newline);
            // Once a line would pass kMaxLineBytes the rest of it is dropped up to its newline, so
            // memory use stays bounded whatever the file holds. A line of exactly kMaxLineBytes is
            // still kept.
            if (!tooLong && line.size() + piece.size() <= kMaxLineBytes)
                line.append(piece);
            else
                tooLong = true;
            if (newline == std::string_view::npos)
                break;
            // An overlong line is counted here because it never reaches AddLine, which does the
            // counting for the others. Empty lines are not counted at all.
            if (tooLong) {
                ++mLines;
                ++mUnreadable;
            } else if (!line.empty()) {
                AddLine(line);
            }
            line.clear();
            tooLong = false;
            block.remove_prefix(newline + 1);
        }
    }
    ::close(fd);
    if (tooLong) {
        ++mLines;
        ++mUnreadable;
    } else if (!line.empty()) {
        AddLine(line); // a last line without its newline (a run killed mid-write) is still read
    }
    return ok;
}

// Takes one line without its newline. A line that is not a JSON object, or lacks a non-empty
// "agent" or "call", counts as unreadable and changes nothing else, so a run's own line count
// covers readable lines only.
void AnalyticsSummary::AddLine(std::string_view text)
{
    ++mLines;
    // With exceptions switched off, bad JSON yields a discarded value, which is not an object and
    // so falls into the unreadable case below.
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    const auto field = [&](const char* name) -> std::string {
        const auto it = line.find(name);
        return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (!line.is_object() || field("agent").empty() || field("call").empty()) {
        ++mUnreadable;
        return;
    }
    const std::string agent = field("agent");
    const std::string call = field("call");
    const auto frameIt = line.find("frame");
    // A frame that is missing, negative or not an integer reads as 0, which the run check below
    // treats like any other frame 0.
    const uint64_t frame = frameIt != line.end() && frameIt->is_number_unsigned() ? frameIt->get<uint64_t>() : 0;

    // A run begins where the game's agent is started, or where the frames start again.
    const bool starts = agent == "game" && call == "init";
    // Frames 10, 500, 3 make two runs, the first ending at frame 500, while an equal frame stays
    // in the same run. The empty check must come first, as back() needs a run to exist.
    if (mRuns.empty() || (starts && mRuns.back().lines > 0) || frame < mRuns.back().lastFrame) {
        mRuns.emplace_back();
        mRuns.back().started = field("utc");
        // A game cut short by the end of its run must not receive a "continue" from the next one,
        // so the game state starts afresh with each run.
        mGameOpen = false;
        mGameContinued = false;
    }
    Run& run = mRuns.back();
    ++run.lines;
    run.lastFrame = frame;
    if (call != "onEvent")
        return;
    const std::string key = line.contains("key") && line["key"].is_string() ? line["key"].get<std::string>() : "";
    const auto valueIt = line.find("value");
    const bool hasValue = valueIt != line.end() && valueIt->is_string();
    const std::string value = hasValue ? valueIt->get<std::string>() : std::string();
    ++run.events;
    Counted& counted = mEvents[key];
    ++counted.count;
    // Each event adds one to its key and one to exactly one of its values, so the value counts of
    // a key sum to the key's count.
    ++counted.values[hasValue ? value : kNoValue];
    if (key.starts_with(kGameEventPrefix) && hasValue) {
        OnGameEvent(value);
    } else if (key == "ShowInterstitial" || key == "ShowRewardedVideo") {
        // For the two ad events the value is taken as the network name. Ads without one are
        // gathered under kNoValue.
        AdsShown& ads = mAds[hasValue ? value : kNoValue];
        ++(key == "ShowInterstitial" ? ads.interstitials : ads.videos);
        ++run.adsShown;
    }
}

// Moves the funnel and the current run forward by one game event. It needs a run in mRuns, which
// AddLine has made sure of before calling. Values not named here leave the funnel alone but are
// already counted in mEvents.
void AnalyticsSummary::OnGameEvent(std::string_view value)
{
    Run& run = mRuns.back();
    if (value == "start") {
        ++mFunnel.started;
        ++run.games;
        mGameOpen = true;
        mGameContinued = false;
    } else if (value == "retry") {
        ++mFunnel.retried;
    } else if (value == "continue" || value == "continuefree") {
        ++(value == "continue" ? mFunnel.continuedPaid : mFunnel.continuedVideo);
        ++run.continues;
        // Counts a game once however often it continues: start, continue, continuefree gives two
        // continues but one continued game. A continue with no start seen in this run is left out,
        // so gamesContinued never exceeds started.
        if (mGameOpen && !mGameContinued)
            ++mFunnel.gamesContinued;
        mGameContinued = true;
    } else if (value == "gameover") {
        // The game stays open after a game over, so a continue that follows still belongs to it.
        // One game can therefore have several game overs and game ends.
        ++mFunnel.gameOvers;
        ++run.gameEnds;
    } else if (value == "finish") {
        ++mFunnel.finished;
        ++run.gameEnds;
    } else if (value == "nextlevel") {
        ++mFunnel.nextLevel;
    }
}

// Builds the full summary with keys in the order they are inserted here. Unlike the text, it lists
// every value of every key.
nlohmann::ordered_json AnalyticsSummary::ToJson() const
{
    nlohmann::ordered_json out;
    out["files"] = mFiles;
    out["lines"] = mLines;
    out["unreadable_lines"] = mUnreadable;
    out["runs"] = nlohmann::ordered_json::array();
    for (const Run& run : mRuns)
        out["runs"].push_back({{"started", run.started},
                               {"last_frame", run.lastFrame},
                               {"lines", run.lines},
                               {"events", run.events},
                               {"games", run.games},
                               {"continues", run.continues},
                               {"game_ends", run.gameEnds},
                               {"ads_shown", run.adsShown}});
    out["funnel"] = {{"started", mFunnel.started},
                     {"retried", mFunnel.retried},
                     {"game_overs", mFunnel.gameOvers},
                     {"continued_paid", mFunnel.continuedPaid},
                     {"continued_after_video", mFunnel.continuedVideo},
                     {"games_continued", mFunnel.gamesContinued},
                     {"finished", mFunnel.finished},
                     {"next_level", mFunnel.nextLevel}};
    // Set to an empty object first, so that a journal without ads gives {} and not a missing key.
    // The runs and events are prepared the same way.
    out["ads_shown"] = nlohmann::ordered_json::object();
    for (const auto& [network, ads] : mAds)
        out["ads_shown"][network] = {{"interstitials", ads.interstitials}, {"rewarded_videos", ads.videos}};
    out["events"] = nlohmann::ordered_json::object();
    for (const auto& [key, counted] : mEvents) {
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        for (const auto& [value, count] : counted.values)
            values[value] = count;
        out["events"][key] = {{"count", counted.count}, {"values", std::move(values)}};
    }
    return out;
}

// Lays the same totals out as aligned tables for a terminal, shortening long value lists.
std::string AnalyticsSummary::ToText() const
{
    std::string out;
    const auto add = [&out](std::string text) {
        out += text;
        out += '\n';
    };
    int64_t events = 0;
    for (const auto& entry : mEvents)
        events += entry.second.count;
    add(fmt::format("Analytics journal: {} lines ({} unreadable), {} runs, {} events", mLines, mUnreadable,
                    mRuns.size(), events));
    for (const std::string& file : mFiles)
        add("  " + file);

    add("");
    add("Runs");
    add(fmt::format("  {:>3}  {:<20}  {:>10}  {:>6}  {:>5}  {:>9}  {:>9}  {:>4}", "#", "started (UTC)", "last frame", "events",
                    "games", "continues", "game ends", "ads"));
    for (size_t i = 0; i < mRuns.size(); ++i) {
        const Run& r = mRuns[i];
        add(fmt::format("  {:>3}  {:<20}  {:>10}  {:>6}  {:>5}  {:>9}  {:>9}  {:>4}", i + 1,
                        r.started.empty() ? "?" : r.started, r.lastFrame, r.events, r.games, r.continues, r.gameEnds,
                        r.adsShown));
    }

    const Funnel& f = mFunnel;
    add("");
    add("Game funnel");
    add(fmt::format("  {:<28} {:>7}", "games started", f.started));
    add(fmt::format("  {:<28} {:>7}  {:>4} of games started", "games that continued", f.gamesContinued,
                    Percent(f.gamesContinued, f.started)));
    add(fmt::format("  {:<28} {:>7}  (paid {}, after a video {})", "continues", f.continuedPaid + f.continuedVideo,
                    f.continuedPaid, f.continuedVideo));
    // Given as a ratio and not a percentage, since a game can end more than once: 3 game overs in
    // 2 games print as 1.50.
    add(fmt::format("  {:<28} {:>7}  {:>4} per game started", "game overs", f.gameOvers,
                    f.started > 0 ? fmt::format("{:.2f}", static_cast<double>(f.gameOvers) / static_cast<double>(f.started))
                                  : "-"));
    add(fmt::format("  {:<28} {:>7}  {:>4} of games started", "targets finished", f.finished,
                    Percent(f.finished, f.started)));
    add(fmt::format("  {:<28} {:>7}", "retries", f.retried));

    add("");
    add("Ads shown per network");
    if (mAds.empty())
        add("  none");
    else
        add(fmt::format("  {:<12} {:>13} {:>15}", "network", "interstitials", "rewarded videos"));
    for (const auto& [network, ads] : mAds)
        add(fmt::format("  {:<12} {:>13} {:>15}", network, ads.interstitials, ads.videos));

    add("");
    add("Events per key and value");
    for (const auto& [key, counted] : mEvents) {
        add(fmt::format("  {:<40} {:>7}", key.empty() ? "(no key)" : key, counted.count));
        std::vector<std::pair<std::string, int64_t>> values(counted.values.begin(), counted.values.end());
        // The stable sort keeps values with equal counts in the order the container gave them, so
        // ties do not shuffle.
        std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (size_t i = 0; i < values.size() && i < kValuesShown; ++i)
            add(fmt::format("    {:<38} {:>7}", values[i].first.empty() ? "\"\"" : values[i].first, values[i].second));
        // The remainder is summed into one row so the rows still add up to the key's count: with
        // 11 values, 8 are listed and the last row reads "(3 other values)".
        if (values.size() > kValuesShown) {
            int64_t rest = 0;
            for (size_t i = kValuesShown; i < values.size(); ++i)
                rest += values[i].second;
            add(fmt::format("    {:<38} {:>7}", fmt::format("({} other values)", values.size() - kValuesShown), rest));
        }
    }
    return out;
}

// Returns 0 once the summary is printed and 1 when there is no journal or a file cannot be read.
// Command-line mistakes return what CommandLine decides.
int AnalyticsSummary::Main(int argc, char** argv)
{
    std::string dataDir;
    bool json = false;
    CLI::App app{"Summarises the analytics journal of a data folder (analytics.jsonl and its older "
                 "analytics.jsonl.1): events per key and value, runs, the game funnel, ads shown per network."};
    app.name(kCommand);
    app.set_version_flag("--version", CommandLine::VersionLine(), "Print the game's version and exit");
    app.add_option("DATA_DIR", dataDir, "The data folder (default: the game's own)")->type_name("");
    app.add_flag("--json", json, "Print one JSON object instead of text");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help and --version by throwing a ParseError, so this path is not
        // only for errors.
        return CommandLine::Finish(app, e, kCommand);
    }
    if (dataDir.empty())
        dataDir = Files::DefaultDataDir();
    if (!Files::DirectoryExists(dataDir))
        return CommandLine::UsageError(kCommand, dataDir + " is not a folder");
    const std::vector<std::string> files = JournalFiles(dataDir);
    if (files.empty()) {
        std::cerr << kCommand << ": " << dataDir << " has no analytics journal (" << DesktopAgentJournal::kFileName
                  << ")\n";
        return 1;
    }
    AnalyticsSummary summary;
    for (const std::string& file : files) {
        // The first file that fails ends the command before anything goes to standard output, so a
        // partial summary is never printed.
        if (std::string why; !summary.AddFile(file, why)) {
            std::cerr << kCommand << ": " << why << "\n";
            return 1;
        }
    }
    if (json)
        std::cout << summary.ToJson().dump(1) << std::endl;
    else
        std::cout << summary.ToText() << std::flush;
    return 0;
}

} // namespace bb
