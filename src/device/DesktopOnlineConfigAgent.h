#pragma once

#include "device/DesktopAgentJournal.h"
#include "device/OnlineConfigAgent.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bb {

// The emulated online-configuration agent. Its parameters come from the launcher's
// --online-params: a JSON object of parameter name -> string value, in a local file or behind an
// http(s) address. UpdateOnlineConfig starts one fetch in the background, as the phone's agent
// does: an address through the engine's HTTP client (polled by the frame loop), a file on a
// worker thread, and the parameters are checked and the last good set stored on a worker thread
// too, so no frame ever waits for a disk or a server. The fetched set replaces the current one
// at the start of the first frame after it arrived; until then GetConfigParams answers from the
// current set.
//
// The last good set is kept in the data directory (online_params.json) and served from the start
// of the next run until a fresh one arrives, as the phone's agent keeps its own. A fetch that
// fails, times out, is too large or is not a JSON object of strings is logged and changes
// nothing. Parameters with an empty name, a name over kMaxNameBytes or a value over
// kMaxValueBytes are dropped from a set (logged), so they read as not set. Without a source there
// are no parameters at all (every default of the game applies) and nothing kept is served.
//
// Every call is recorded in the agents' journal (agent "config"), with the answers of
// GetConfigParams shortened, and so is each fetch's outcome ("fetched" / "fetchFailed").
// Main thread only.
class DesktopOnlineConfigAgent : public OnlineConfigAgent {
public:
    static constexpr const char* kCacheFileName = "online_params.json";
    static constexpr size_t kMaxSetBytes = 1u << 20;
    static constexpr size_t kMaxValueBytes = 64u << 10;
    static constexpr size_t kMaxNameBytes = 128;
    static constexpr size_t kMaxParams = 512;

    using Params = std::map<std::string, std::string, std::less<>>;

    struct Options {
        std::chrono::milliseconds connectTimeout{5000};
        // The whole exchange with a parameter server; a slower answer counts as failed.
        std::chrono::milliseconds timeout{30000};
    };

    // source: "" (no parameters), an http:// or https:// address, or a file path. cachePath: where
    // the last good set is kept ("" keeps none).
    DesktopOnlineConfigAgent(std::string source, std::string cachePath, std::shared_ptr<DesktopAgentJournal> journal,
                             Options options);
    DesktopOnlineConfigAgent(std::string source, std::string cachePath, std::shared_ptr<DesktopAgentJournal> journal);
    ~DesktopOnlineConfigAgent() override;
    DesktopOnlineConfigAgent(const DesktopOnlineConfigAgent&) = delete;
    DesktopOnlineConfigAgent& operator=(const DesktopOnlineConfigAgent&) = delete;

    void UpdateOnlineConfig(Activity& activity) override;
    void SetDebugMode(bool on) override;
    std::string GetConfigParams(Activity& activity, const std::string& name) override;

    // The set being served, and whether a fetch is under way.
    const Params& CurrentParams();
    bool IsFetching() const;

    // A parameter set as this agent takes it. nullopt, with the reason in `why`, when the text
    // is not a JSON object of strings or too large; `dropped` lists what was left out and why.
    static std::optional<Params> ParseParams(std::string_view text, std::string& why, std::string& dropped);

    struct State;

protected:
    void OnInstanceTaken() override;

private:
    std::shared_ptr<State> mState;
};

} // namespace bb
