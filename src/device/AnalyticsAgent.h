#pragma once

#include <string>

namespace bb {

// The phone's analytics agent as the game uses it: named events with an optional value.
class AnalyticsAgent {
public:
    virtual ~AnalyticsAgent() = default;
    virtual void OnEvent(const std::string& key, const std::string& value) = 0;
};

} // namespace bb
