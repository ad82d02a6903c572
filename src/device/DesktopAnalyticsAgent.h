#pragma once

#include "device/AnalyticsAgent.h"

#include <string>

namespace bb {

// The emulated analytics agent: every event becomes one JSON line
// {"time":<unix seconds>,"key":"...","value":"..."} appended to a file (analytics.jsonl in the
// data directory by default), so runs and tests can read what the game reported.
class DesktopAnalyticsAgent : public AnalyticsAgent {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    // `path` "" means kFileName in Files::DataDir() at the time of each event.
    explicit DesktopAnalyticsAgent(std::string path = {});
    void OnEvent(const std::string& key, const std::string& value) override;

private:
    std::string mPath;
};

} // namespace bb
