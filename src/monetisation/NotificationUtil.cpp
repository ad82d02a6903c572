#include "monetisation/NotificationUtil.h"

#include "device/DeviceBridge.h"
#include "engine/core/Log.h"

#include <cmath>
#include <limits>

namespace bb {

void NotificationUtil::NotificationMessage(int index, const std::string& ticker, const std::string& title,
                                           const std::string& content, double sec)
{
    ReminderPlugin* plugin = DeviceBridge::GetReminders();
    if (plugin == nullptr)
        return;
    // The plug-in takes whole seconds as a 32-bit number: cut the fraction, keep it in range.
    if (!std::isfinite(sec) || sec < 0 || sec > std::numeric_limits<int>::max()) {
        Log::Warn("NotificationUtil reminder {} after {} seconds cannot be scheduled", index, sec);
        return;
    }
    plugin->StartAlarm(index, ticker, title, content, static_cast<int>(sec));
}

void NotificationUtil::CleanNotification(int index)
{
    if (ReminderPlugin* plugin = DeviceBridge::GetReminders())
        plugin->CleanAlarm(index);
}

} // namespace bb
