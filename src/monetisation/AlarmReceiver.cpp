/*
 * Turns the reminder hours into local notifications, with the list index as the id, so setting
 * them again reuses the same ids. Without an AdSdk the built-in three delays are used, and without
 * an activity the title is empty.
 */
#include "monetisation/AlarmReceiver.h"

#include "monetisation/AdSdk.h"
#include "monetisation/NotificationUtil.h"

#include "device/DeviceBridge.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

#include <cstdint>

namespace bb {

AlarmReceiver::AlarmReceiver() : mRandom(Random::LastSeed() ^ 0xA1A83EC5ull) {}

double AlarmReceiver::SecondsOf(int hours)
{
    // Wide enough that no hour count can overflow; the same value as 32-bit minutes for every
    // delay the configuration lets through.
    const int64_t minutes = static_cast<int64_t>(hours) * 60;
    // For 24 hours this gives 1440 minutes, then 86400 seconds.
    const float seconds = static_cast<float>(minutes) * 60.0f;
    return static_cast<double>(seconds);
}

void AlarmReceiver::SetNotifications()
{
    const AdSdk* sdk = AdSdk::Instance();
    const std::vector<int> hours = sdk ? sdk->GetNotificationContent() : std::vector<int>{24, 72, 120};
    Log::Info("SetNotifications timespan count: {}", hours.size());
    const Activity* activity = DeviceBridge::GetActivity();
    const std::string title = activity ? activity->DisplayName() : std::string();
    NotificationUtil* util = NotificationUtil::Instance();
    if (util == nullptr)
        return;
    for (size_t i = 0; i < hours.size(); ++i) {
        const int h = hours[i];
        // A number is drawn only for a short delay: with 24, 72 and 120 hours the first two draw
        // and the third takes kLongText.
        const char* text = h < 120 ? kShortTexts[mRandom.Range(4)] : kLongText;
        util->NotificationMessage(static_cast<int>(i), text, title, text, SecondsOf(h));
    }
}

} // namespace bb
