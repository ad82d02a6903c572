#include "device/DesktopAnalyticsAgent.h"

#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bb {

DesktopAnalyticsAgent::DesktopAnalyticsAgent(std::string path) : mPath(std::move(path)) {}

void DesktopAnalyticsAgent::OnEvent(const std::string& key, const std::string& value)
{
    const std::string path = mPath.empty() ? Files::DataPath(kFileName) : mPath;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (FileResult made = Files::CreateDirectories(path.substr(0, slash)); !made)
            Log::Warn("DesktopAnalyticsAgent {}", made.message);

    nlohmann::ordered_json line;
    line["time"] = Clock::UnixSeconds();
    line["key"] = key;
    line["value"] = value;
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

    // One write of a whole line on an O_APPEND file: lines never interleave or split.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Warn("DesktopAnalyticsAgent cannot open {}: {}", path, std::strerror(errno));
        return;
    }
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        Log::Warn("DesktopAnalyticsAgent write to {} failed: {}", path, std::strerror(errno));
    ::close(fd);
}

} // namespace bb
