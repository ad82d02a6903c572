#include "device/DesktopAgentJournal.h"

#include "engine/core/Log.h"
#include "engine/core/Redact.h"
#include "engine/core/Time.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Files.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bb {

DesktopAgentJournal::DesktopAgentJournal(std::string path) : mPath(std::move(path)) {}

DesktopAgentJournal::~DesktopAgentJournal()
{
    if (mFd >= 0)
        ::close(mFd);
}

bool DesktopAgentJournal::Open(const std::string& path)
{
    if (mFd >= 0 && path == mOpenPath)
        return true;
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mOpenPath.clear();
    if (path.empty())
        return false;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        (void)Files::CreateDirectories(path.substr(0, slash)); // the open below says why it failed
    mFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (mFd < 0)
        return false;
    mOpenPath = path;
    return true;
}

void DesktopAgentJournal::Write(std::string_view agent, std::string_view call, std::string_view key,
                                const std::optional<std::string_view>& value)
{
    const std::string path = mPath.empty() ? Files::DataPath(kFileName) : mPath;
    const int64_t now = Clock::UnixSeconds();
    const DateTime utc = Clock::FromUnixUtc(now);

    nlohmann::ordered_json line;
    // An address in a key or value (the online parameters' source, a parameter naming a server)
    // is kept without its user part and its query's values.
    line["agent"] = agent;
    line["call"] = call;
    line["key"] = Redact::Addresses(key);
    line["value"] = value ? nlohmann::ordered_json(Redact::Addresses(*value)) : nlohmann::ordered_json(nullptr);
    line["frame"] = Time::FrameCount();
    line["utc"] = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.year, utc.month, utc.day, utc.hour,
                              utc.minute, utc.second);
    line["time"] = now;
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

    bool written = Open(path);
    const char* reason = nullptr;
    if (!written) {
        reason = std::strerror(errno);
    } else {
        // One write of the whole line; a short write on a full disk leaves the file as it was up
        // to there, and the next line starts whole again after the newline we add below.
        const ssize_t n = ::write(mFd, text.data(), text.size());
        written = n == static_cast<ssize_t>(text.size());
        if (!written) {
            reason = n < 0 ? std::strerror(errno) : "short write";
            if (n > 0)
                (void)!::write(mFd, "\n", 1);
            // Opened afresh at the next line, in case the folder was replaced or space freed.
            ::close(mFd);
            mFd = -1;
            mOpenPath.clear();
        }
    }
    if (written) {
        if (mFailing)
            Log::Info("DesktopAgentJournal writing to {} again ({} lines were lost)", path, mFailed);
        mFailing = false;
        return;
    }
    ++mFailed;
    if (!mFailing)
        Log::Warn("DesktopAgentJournal cannot write {}: {}; the game goes on without its analytics record", path,
                  reason ? reason : "no data directory");
    mFailing = true;
}

} // namespace bb
