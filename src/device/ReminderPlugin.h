#pragma once

#include <string>

namespace bb {

// The phone's notification plug-in: a reminder with its texts is shown once `seconds` have
// passed, also when the game is not running. The index names the reminder; scheduling an index
// again replaces it. Failures are not reported back.
class ReminderPlugin {
public:
    virtual ~ReminderPlugin() = default;
    virtual void StartAlarm(int index, const std::string& ticker, const std::string& title, const std::string& content,
                            int seconds) = 0;
    virtual void CleanAlarm(int index) = 0;
};

} // namespace bb
