#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bb {

// The emulated phone's record of what the game asked of its agents: one JSON line per call,
// appended to analytics.jsonl in the data directory (or a given file),
//   {"agent":"game","call":"onEvent","key":"PlayGame","value":"UMENG_EVENT_UIHOME_PLAY",
//    "frame":412,"utc":"2024-05-01T09:30:12Z","time":1714555812}
// with "value" null for a call that has none. Each line goes out in one write() on an O_APPEND
// file, so lines never interleave or tear and a run that is killed keeps every line written
// before the kill. A file that cannot be written is reported once (and once more when writing
// works again); the game goes on without the record. Main thread only.
class DesktopAgentJournal {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    // `path` "" means kFileName in the data directory as it is at each write.
    explicit DesktopAgentJournal(std::string path = {});
    ~DesktopAgentJournal();
    DesktopAgentJournal(const DesktopAgentJournal&) = delete;
    DesktopAgentJournal& operator=(const DesktopAgentJournal&) = delete;

    void Write(std::string_view agent, std::string_view call, std::string_view key,
               const std::optional<std::string_view>& value);

    // Lines that could not be written since the start.
    int FailedWrites() const { return mFailed; }

private:
    bool Open(const std::string& path);

    std::string mPath;
    std::string mOpenPath;
    int mFd = -1;
    int mFailed = 0;
    bool mFailing = false;
};

} // namespace bb
