#include "device/DesktopAgentJournal.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Files.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bb {

DesktopAgentJournal::DesktopAgentJournal(std::string path) : mPath(std::move(path)) {}

DesktopAgentJournal::~DesktopAgentJournal() { Close(); }

void DesktopAgentJournal::Close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mOpenPath.clear();
    mSize = 0;
}

bool DesktopAgentJournal::Open(const std::string& path)
{
    if (mFd >= 0 && path == mOpenPath)
        return true;
    Close();
    if (path.empty())
        return false;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        (void)Files::CreateDirectories(path.substr(0, slash)); // the open below says why it failed
    constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    mFd = ::open(path.c_str(), kFlags, 0644);
    if (mFd < 0 && errno == ELOOP) {
        // Whatever the link points at is not the journal: it is never appended to.
        const std::string aside = path + ".bad";
        Log::Warn("DesktopAgentJournal {} is a symbolic link, which is not followed; kept as {} and started afresh",
                  path, aside);
        if (FileResult moved = Files::Rename(path, aside); !moved) {
            Log::Warn("DesktopAgentJournal {}", moved.message);
            errno = ELOOP;
            return false;
        }
        mFd = ::open(path.c_str(), kFlags, 0644);
    }
    if (mFd < 0)
        return false;
    struct stat st {};
    if (::fstat(mFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        errno = EINVAL;
        return false;
    }
    mSize = static_cast<int64_t>(st.st_size);
    mOpenPath = path;
    return true;
}

bool DesktopAgentJournal::Rotate(const std::string& path)
{
    Close();
    // rename() replaces the older file, or a link in its place, never what a link points at.
    if (FileResult moved = Files::Rename(path, path + kOlderSuffix); !moved) {
        Log::Warn("DesktopAgentJournal {}", moved.message);
        return false;
    }
    return Open(path);
}

void DesktopAgentJournal::Write(std::string_view agent, std::string_view call, std::string_view key,
                                const std::optional<std::string_view>& value)
{
    const std::string path = mPath.empty() ? Files::DataPath(kFileName) : mPath;
    const int64_t now = Clock::UnixSeconds();
    const DateTime utc = Clock::FromUnixUtc(now);

    nlohmann::ordered_json line;
    line["agent"] = agent;
    line["call"] = call;
    line["key"] = key;
    line["value"] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    line["frame"] = Time::FrameCount();
    line["utc"] = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.year, utc.month, utc.day, utc.hour,
                              utc.minute, utc.second);
    line["time"] = now;
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

    bool written = Open(path);
    const char* reason = nullptr;
    if (written && mSize > 0 && mSize + static_cast<int64_t>(text.size()) > kMaxFileBytes) {
        written = Rotate(path);
        if (!written)
            reason = "the full journal could not be moved to its older name";
    }
    if (!written) {
        if (reason == nullptr)
            reason = std::strerror(errno);
    } else {
        // One write of the whole line. A write cut short (a full disk) is cut back off, so the
        // file ends with a whole line and the next one starts on a line of its own.
        const ssize_t n = ::write(mFd, text.data(), text.size());
        written = n == static_cast<ssize_t>(text.size());
        if (written) {
            mSize += n;
        } else {
            reason = n < 0 ? std::strerror(errno) : "short write";
            if (n > 0 && ::ftruncate(mFd, mSize) != 0)
                Log::Warn("DesktopAgentJournal cannot cut {} back to its last whole line: {}", path,
                          std::strerror(errno));
            // Opened afresh at the next line, in case the folder was replaced or space freed.
            Close();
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
