#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace bb::devserver {

// What the dev server does wrong on purpose for one path.
enum class FaultMode {
    None,         // answer normally (after the delay, if any)
    Status,       // answer with `status` and a short text body
    Stall,        // read the request, then send nothing until the client hangs up (or stallMs)
    Reset,        // send the head and half the body, then reset the connection
    Garbage,      // answer with bytes that are not HTTP
    Endless,      // a chunked body that never ends
    RedirectLoop, // 302 to the same address, for ever
    Drip,         // the normal answer, chunkBytes at a time, one chunk per intervalMs
    WrongType,    // the normal answer labelled as HTML
    Empty,        // 200 with an empty body
    NotModified,  // 304 as a server answers a conditional request: no body, the validators and
                  // the Content-Length a 200 would carry
};

const char* ToString(FaultMode mode);
std::optional<FaultMode> ParseFaultMode(std::string_view name);

struct Fault {
    FaultMode mode = FaultMode::None;
    int status = 500;
    int delayMs = 0;
    int times = -1; // requests it still applies to; -1 for all of them
    int chunkBytes = 1;
    int intervalMs = 50;
    int stallMs = 120000;

    // Faults that need the raw connection rather than an HTTP answer.
    bool IsRaw() const { return mode == FaultMode::Stall || mode == FaultMode::Reset || mode == FaultMode::Garbage ||
                               mode == FaultMode::NotModified; }
    nlohmann::json ToJson() const;
};

// Faults by path: an exact path ("/check"), or a prefix ending in "*" ("/remote_config/pic/*");
// an exact entry wins over prefixes, a longer prefix over a shorter one. Thread-safe: the
// server's worker threads look faults up while the control endpoint or a changed fault file
// replaces the table.
//
// Forms of one fault:
//   JSON object  {"mode": "status", "status": 503, "delay_ms": 0, "times": 2,
//                 "chunk_bytes": 1, "interval_ms": 50, "stall_ms": 120000}
//   text         "MODE[:ARG][,KEY:VALUE...]", e.g. "status:503", "delay:5000", "drip:100,chunk:4",
//                "reset,times:2", "empty,delay:200". ARG is the status of "status", the delay of
//                "delay" (mode none), the interval of "drip" and the limit of "stall".
class FaultTable {
public:
    // Replaces the table with `table` (a JSON object of path -> fault object or text). On error
    // the table is unchanged and `error` says why.
    bool Replace(const nlohmann::json& table, std::string& error);
    // Adds or replaces one "PATH=SPEC" entry (the command-line form).
    bool AddSpec(std::string_view pathAndSpec, std::string& error);
    void Clear();

    // The fault for `path` without using it up.
    std::optional<Fault> Peek(const std::string& path) const;
    // The fault for `path`, counting one use against its "times".
    std::optional<Fault> Take(const std::string& path);

    nlohmann::json ToJson() const;

    static std::optional<Fault> ParseFault(const nlohmann::json& value, std::string& error);
    static std::optional<Fault> ParseSpec(std::string_view spec, std::string& error);

private:
    const std::string* Match(const std::string& path) const;

    mutable std::mutex mMutex;
    std::map<std::string, Fault> mFaults;
};

} // namespace bb::devserver
