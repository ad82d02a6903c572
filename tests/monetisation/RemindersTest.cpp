/*
 * Checks which reminders the "notification" parameter leads to and what they say. A test starts
 * the SDK with a parameter set, waits until the configuration is ready, which is what triggers the
 * scheduling, and reads the stored reminders back. Hours from the timespan list become seconds and
 * a due time, and the delay also chooses between the long text and a random short one. The
 * remaining tests cover scheduling again, the separation from the game's random numbers, and
 * running without a device.
 */
#include "monetisation/ServicesFixture.h"

#include "monetisation/AlarmReceiver.h"
#include "engine/core/Random.h"
#include "monetisation/NotificationUtil.h"

#include "engine/TestCaseName.h"
#include "engine/core/Log.h"
#include "engine/platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace bb::test {
namespace {

bool IsShortText(const std::string& text)
{
    return std::any_of(std::begin(AlarmReceiver::kShortTexts), std::end(AlarmReceiver::kShortTexts),
                       [&](const char* t) { return text == t; });
}

// One row: the "notification" parameter (none: not set) and the reminders it gives.
struct ReminderCase {
    const char* name;
    std::optional<std::string> notification;
    // Expected delays in order; the position of each is also the index of its reminder.
    std::vector<int> seconds;
    bool invalid; // the list is refused (logged) and the defaults stay
};

// The default hours 24, 72 and 120, each times 3600.
const std::vector<int> kDefaultSeconds{86400, 259200, 432000};

// Entries are read from left to right, and a timespan counts only while the last exe before it is
// 1. In "exe=1;timespan=1,2;exe=0;timespan=5" the second list is skipped and the first stays.
// Whole hours from 0 to 8760 are allowed, and one bad piece refuses the whole list: "1,,2" gives
// the defaults, not 1 and 2.
const ReminderCase kReminderCases[] = {
    {"defaults", std::nullopt, kDefaultSeconds, false},
    {"one_and_two_hundred_hours", "exe=1;timespan=1,200", {3600, 720000}, false},
    {"just_under_and_at_120", "exe=1;timespan=119,120", {428400, 432000}, false},
    {"exe_after_timespan", "timespan=1,2;exe=1", kDefaultSeconds, false},
    {"exe_other_than_1", "exe=yes;timespan=1", kDefaultSeconds, false},
    {"later_exe_0_disables_later_timespan", "exe=1;timespan=1,2;exe=0;timespan=5", {3600, 7200}, false},
    {"last_allowed_timespan_wins", "exe=1;timespan=1;timespan=3", {10800}, false},
    {"zero_and_a_year", "exe=1;timespan=0,8760", {0, 31536000}, false},
    {"empty_piece", "exe=1;timespan=1,,2", kDefaultSeconds, true},
    {"empty_value", "exe=1;timespan=", kDefaultSeconds, true},
    {"trailing_comma", "exe=1;timespan=24,", kDefaultSeconds, true},
    {"not_a_number", "exe=1;timespan=a", kDefaultSeconds, true},
    {"blank_inside", "exe=1;timespan=1, 2", kDefaultSeconds, true},
    {"decimal", "exe=1;timespan=1.5", kDefaultSeconds, true},
    {"plus_sign", "exe=1;timespan=+5", kDefaultSeconds, true},
    {"negative", "exe=1;timespan=-5", kDefaultSeconds, true},
    {"over_a_year", "exe=1;timespan=8761", kDefaultSeconds, true},
    {"beyond_32_bits", "exe=1;timespan=99999999999", kDefaultSeconds, true},
    {"too_many", "exe=1;timespan=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", kDefaultSeconds, true},
};

class ReminderTableTest : public ServicesFixture, public ::testing::WithParamInterface<ReminderCase> {};

TEST_P(ReminderTableTest, ScheduledWhenTheConfigurationIsReady)
{
    const ReminderCase& c = GetParam();
    nlohmann::json params{{"ad_provider", "own=1"}};
    // A row without a value leaves the key out altogether, which is not the same as sending an
    // empty text.
    if (c.notification)
        params["notification"] = *c.notification;
    // Set before the start, because due times are worked out when the reminders are scheduled,
    // somewhere inside the wait below.
    Clock::SetFixedNow(1700000000);
    LogCapture log;
    AdSdk* sdk = Start(WriteParams(params));
    ASSERT_TRUE(UntilReady(sdk));
    Clock::SetFixedNow(std::nullopt);

    const nlohmann::json reminders = Reminders();
    // Must stop the test on a mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ(reminders.size(), c.seconds.size());
    for (size_t i = 0; i < reminders.size(); ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& r = reminders[i];
        EXPECT_EQ(r["index"], static_cast<int>(i));
        EXPECT_EQ(r["seconds"], c.seconds[i]);
        // For one hour the due time is 1700000000 + 3600 = 1700003600.
        EXPECT_EQ(r["dueUnix"], 1700000000 + c.seconds[i]);
        EXPECT_EQ(r["title"], kDisplayName);
        EXPECT_EQ(r["ticker"], r["content"]);
        const std::string text = r["content"];
        // The long text begins at exactly 120 hours: 119 hours, 428400 seconds, still gets a short
        // one and 432000 does not.
        if (c.seconds[i] < 120 * 3600)
            EXPECT_TRUE(IsShortText(text)) << text;
        else
            EXPECT_EQ(text, AlarmReceiver::kLongText);
    }
    // A count of one also shows that becoming ready schedules a single time.
    EXPECT_EQ(log.Count("SetNotifications timespan count: " + std::to_string(c.seconds.size())), 1);
    EXPECT_EQ(log.Count("is not a list of hours"), c.invalid ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Notification, ReminderTableTest, ::testing::ValuesIn(kReminderCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

class RemindersTest : public ServicesFixture {};

TEST_F(RemindersTest, EveryShortTextComesUpAndEachStartReschedulesTheSameIndexes)
{
    AdSdk* sdk = Start(WriteParams({{"ad_provider", "own=1"}, {"notification", "exe=1;timespan=1,2,3,4,5,6,7,8"}}));
    ASSERT_TRUE(UntilReady(sdk));
    std::set<std::string> texts;
    for (const auto& r : Reminders())
        texts.insert(r["content"].get<std::string>());
    // The start gives eight picks and each round eight more, at most 168 in all, so missing one of
    // four texts by chance is very unlikely. The loop ends as soon as all four have been seen.
    for (int run = 0; run < 20 && texts.size() < 4; ++run) {
        AlarmReceiver::Instance()->SetNotifications();
        for (const auto& r : Reminders())
            texts.insert(r["content"].get<std::string>());
    }
    EXPECT_EQ(texts.size(), 4u) << "the four short texts are picked at random";
    EXPECT_EQ(Reminders().size(), 8u) << "scheduling again replaces the same indexes";
}

// The reminders are scheduled when the configuration arrives, at a moment the network decides
// (in the middle of a game when the server is slow): their texts are picked from a stream of
// their own, so the game's next random numbers stay those of its seed. They used to come from
// the game's stream.
TEST_F(RemindersTest, PickingTheTextsLeavesTheGamesRandomNumbersAlone)
{
    AdSdk* sdk = Start(WriteParams({{"ad_provider", "own=1"}, {"notification", "exe=1;timespan=1,2,3,4,5,6,7,8"}}));
    ASSERT_TRUE(UntilReady(sdk));
    Random::Seed(91);
    const uint64_t gameFirst = Random::NextU64();
    // Seeding again puts the game's stream back to its start. If the scheduling drew even one
    // number from it, the value compared below would be a later one.
    Random::Seed(91);
    AlarmReceiver::Instance()->SetNotifications();
    EXPECT_EQ(Reminders().size(), 8u);
    EXPECT_EQ(Random::NextU64(), gameFirst) << "the texts were drawn from the game's stream";
}

TEST_F(RemindersTest, OffThePhoneNothingIsScheduled)
{
    // Both ways in are tried without a device, the single message and the whole schedule, and
    // neither may write the file.
    NotificationUtil::Instance()->NotificationMessage(0, "t", "T", "c", 60);
    AlarmReceiver::Instance()->SetNotifications();
    EXPECT_FALSE(Files::Exists(dir / "reminders.json"));
}

TEST(AlarmReceiverSeconds, HoursBecomeWholeSeconds)
{
    EXPECT_EQ(AlarmReceiver::SecondsOf(24), 86400.0);
    EXPECT_EQ(AlarmReceiver::SecondsOf(0), 0.0);
    // 8760 hours are 365 days, the longest delay a timespan may ask for.
    EXPECT_EQ(AlarmReceiver::SecondsOf(8760), 31536000.0);
}

} // namespace
} // namespace bb::test
