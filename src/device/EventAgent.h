#pragma once

#include <string>

namespace bb {

// The phone's second analytics agent: plain keyed events with a value. Only Utils offers it; the
// game sends its own events through the game analytics agent (AnalyticsAgent).
class EventAgent {
public:
    virtual ~EventAgent() = default;
    virtual void OnEvent(const std::string& key, const std::string& value) = 0;
};

} // namespace bb
