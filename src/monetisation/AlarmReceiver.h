#pragma once

#include "common/ProcessSingleton.h"
#include "engine/core/RandomStream.h"

#include <string>

namespace bb {

// Schedules the local reminders that bring the player back: one per entry of the reminder hours
// of the online configuration (24, 72 and 120 hours unless "notification" says otherwise), each
// with a text picked for its delay and the game's display name as title, through
// NotificationUtil. The same indexes are scheduled again at every start, which moves the
// reminders forward from the latest start. The texts come from a stream of random numbers of its
// own (seeded from the run's seed): the reminders are set when the configuration arrives, which
// can be in the middle of a game, and must not change the game's numbers. Single instance, main
// thread.
class AlarmReceiver : public ProcessSingleton<AlarmReceiver> {
public:
    // The reminder texts for delays under 120 hours; one is picked at random for each.
    static constexpr const char* kShortTexts[4] = {
        "Long time no see, we miss you.",
        "Got tired? Now is the time to relax!",
        "Boring day,let's kill the time!",
        "You got a gift, come to check it out.",
    };
    // The reminder text for 120 hours and more.
    static constexpr const char* kLongText = "There are new game mode unlocked, come to play it!";

    // Schedules every reminder (the configuration load routine calls it once it is ready).
    void SetNotifications();

    // Seconds of a delay of `hours`, computed as the phone does (minutes in integers, then
    // single-precision seconds).
    static double SecondsOf(int hours);

private:
    friend ProcessSingleton;
    AlarmReceiver();

    RandomStream mRandom;
};

} // namespace bb
