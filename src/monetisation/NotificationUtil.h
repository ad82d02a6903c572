#pragma once

#include "common/ProcessSingleton.h"

#include <string>

namespace bb {

// Hands local reminders to the phone's notification plug-in (on the device bridge). Off the
// phone, or on a phone without the plug-in, every call does nothing. Single instance, main
// thread.
class NotificationUtil : public ProcessSingleton<NotificationUtil> {
public:
    // The phone's plug-in class the bridge forwards to.
    static constexpr const char* notificationClassName = "com.brenlo.notification.AlarmReceiver";

    // Schedules reminder `index` after `sec` seconds (cut to whole seconds) with its texts.
    void NotificationMessage(int index, const std::string& ticker, const std::string& title,
                             const std::string& content, double sec);
    // Cancels reminder `index`.
    void CleanNotification(int index);

private:
    friend ProcessSingleton;
    NotificationUtil() = default;
};

} // namespace bb
