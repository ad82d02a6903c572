#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bb {

// `bounceback analytics [DATA_DIR] [--json]`: what the analytics journal of a data folder says,
// for a studio reading a player's folder or a test run's. It reads the older file
// (analytics.jsonl.1, when there is one) and then analytics.jsonl, line by line, and counts:
// events per key and value; each run (a run begins where the game's agent is started, or where
// the frame count starts again); the game funnel (games started, game overs, continues paid and
// after a video, games that continued, targets finished); and the ads shown per network. Lines
// that are not journal lines are counted and skipped. Printed as text, or as one JSON object.
class AnalyticsSummary {
public:
    // The journal's files in a data folder, oldest first: those that exist of
    // analytics.jsonl.1 and analytics.jsonl.
    static std::vector<std::string> JournalFiles(const std::string& dataDir);

    // Reads one journal file. False, with the reason, when it is not a regular file that can be
    // read; a line longer than kMaxLineBytes counts as unreadable.
    bool AddFile(const std::string& path, std::string& why);
    // One journal line (without its newline).
    void AddLine(std::string_view line);

    nlohmann::ordered_json ToJson() const;
    std::string ToText() const;

    static int Main(int argc, char** argv);

    static constexpr size_t kMaxLineBytes = 64 * 1024;

    struct Run {
        std::string started;  // "utc" of its first line
        uint64_t lastFrame = 0; // the frame of its last journal line
        int64_t lines = 0;
        int64_t events = 0;
        int64_t games = 0;
        int64_t continues = 0;
        int64_t gameEnds = 0; // game overs and finished targets
        int64_t adsShown = 0;
    };
    struct Counted {
        int64_t count = 0;
        std::map<std::string, int64_t> values; // "(none)" for an event without a value
    };
    struct Funnel {
        int64_t started = 0;         // "start"
        int64_t retried = 0;         // "retry"
        int64_t gameOvers = 0;       // "gameover" (each time the balls ran out)
        int64_t finished = 0;        // "finish" (the target reached)
        int64_t continuedPaid = 0;   // "continue"
        int64_t continuedVideo = 0;  // "continuefree"
        int64_t gamesContinued = 0;  // games with at least one continue
        int64_t nextLevel = 0;       // "nextlevel"
    };
    struct AdsShown {
        int64_t interstitials = 0;
        int64_t videos = 0;
    };

    const std::vector<Run>& Runs() const { return mRuns; }
    const Funnel& GameFunnel() const { return mFunnel; }
    const std::map<std::string, Counted>& Events() const { return mEvents; }
    const std::map<std::string, AdsShown>& Ads() const { return mAds; }
    int64_t Lines() const { return mLines; }
    int64_t Unreadable() const { return mUnreadable; }

private:
    void OnGameEvent(std::string_view value);

    std::vector<std::string> mFiles;
    std::vector<Run> mRuns;
    std::map<std::string, Counted> mEvents;
    std::map<std::string, AdsShown> mAds;
    Funnel mFunnel;
    int64_t mLines = 0;
    int64_t mUnreadable = 0;
    bool mGameOpen = false;      // a game has started and not been followed by another start
    bool mGameContinued = false; // ... and it has continued
};

} // namespace bb
