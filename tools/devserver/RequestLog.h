#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace bb::devserver {

// One answered request as the log keeps it.
struct LoggedRequest {
    std::string time; // UTC, "2024-05-01T12:00:00.123Z"
    std::string method;
    std::string path;
    std::string query; // as sent, without the "?"
    int status = 0;    // 0 when no HTTP status was sent (stall, garbage)
    uint64_t bytes = 0; // body bytes sent
    std::string fault; // the fault mode applied, "" for none

    nlohmann::json ToJson() const;
};

// The request log: one JSON line per request, appended to a file (flushed line by line, so a
// test or a person can follow it while the server runs) and kept in memory for /__requests.
// Thread-safe.
class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Appends to `path`; false (and `error`) when it cannot be opened.
    bool Open(const std::string& path, std::string& error);
    void Add(LoggedRequest entry);
    nlohmann::json ToJson() const;
    void ClearMemory();

    static std::string UtcNow();

private:
    mutable std::mutex mMutex;
    std::FILE* mFile = nullptr;
    std::vector<LoggedRequest> mEntries;
};

} // namespace bb::devserver
