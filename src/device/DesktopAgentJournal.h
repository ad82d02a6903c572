#pragma once

#include <cstdint>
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
// before the kill; a write cut short (a full disk) is cut back off, so the file always ends
// with a whole line. The journal is capped: when a line would take the file past kMaxFileBytes
// the file becomes kFileName + ".1" (replacing the older one) and a new one is started, so the
// two never hold more than 2 x kMaxFileBytes. A symbolic link under the name is never followed
// (it is set aside as kFileName + ".bad" and a new file started). A file that cannot be written
// is reported once (and once more when writing works again); the game goes on without the
// record. Main thread only.
class DesktopAgentJournal {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr const char* kOlderSuffix = ".1";
    // Each of the two files stays below this: 8 MiB in all.
    static constexpr int64_t kMaxFileBytes = 4 * 1024 * 1024;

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
    void Close();
    // Moves a full file to the older name; false (and the line is not written) when it cannot.
    bool Rotate(const std::string& path);

    std::string mPath;
    std::string mOpenPath;
    int mFd = -1;
    int64_t mSize = 0; // of the open file
    int mFailed = 0;
    bool mFailing = false;
};

} // namespace bb
