#include "RequestLog.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace bb::devserver {

// The in-memory copy stops growing here (the file keeps everything); an endless test loop must
// not eat the machine.
constexpr size_t kMaxRemembered = 100000;

nlohmann::json LoggedRequest::ToJson() const
{
    return {{"time", time}, {"method", method}, {"path", path}, {"query", query},
            {"status", status}, {"bytes", bytes}, {"fault", fault}};
}

RequestLog::~RequestLog()
{
    if (mFile != nullptr)
        std::fclose(mFile);
}

bool RequestLog::Open(const std::string& path, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "ae");
    if (file == nullptr) {
        error = "cannot open the request log " + path + ": " + std::strerror(errno);
        return false;
    }
    std::lock_guard lock(mMutex);
    if (mFile != nullptr)
        std::fclose(mFile);
    mFile = file;
    return true;
}

void RequestLog::Add(LoggedRequest entry)
{
    // Paths and queries come from the client: dump() escapes them, and bytes that are not
    // UTF-8 are replaced rather than making the line unreadable.
    const std::string line =
        entry.ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mMutex);
    if (mFile != nullptr) {
        std::fwrite(line.data(), 1, line.size(), mFile);
        std::fflush(mFile);
    }
    if (mEntries.size() < kMaxRemembered)
        mEntries.push_back(std::move(entry));
}

nlohmann::json RequestLog::ToJson() const
{
    std::lock_guard lock(mMutex);
    nlohmann::json out = nlohmann::json::array();
    for (const LoggedRequest& entry : mEntries)
        out.push_back(entry.ToJson());
    return out;
}

void RequestLog::ClearMemory()
{
    std::lock_guard lock(mMutex);
    mEntries.clear();
}

std::string RequestLog::UtcNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

} // namespace bb::devserver
