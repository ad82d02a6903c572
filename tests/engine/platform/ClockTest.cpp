/*
 * Checks the stored text form of DateTime both ways: what ToIso8601 writes and which strings
 * FromIso8601 accepts. The form has a fixed width with zero padding and no time zone, and other
 * text gives an empty optional.
 */
#include "engine/platform/Clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bb::test {
namespace {

TEST(ClockTest, Iso8601IsWrittenAndReadBackExactly)
{
    // Month, minute and second have one digit, so missing padding would show.
    const DateTime t{2031, 2, 28, 23, 5, 9};
    EXPECT_EQ(t.ToIso8601(), "2031-02-28T23:05:09");
    const std::optional<DateTime> back = DateTime::FromIso8601(t.ToIso8601());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ToString(), t.ToString());
    // Year 1 is the lowest accepted and is padded to four digits; year 0 is refused in the table
    // below.
    const DateTime earliest{1, 1, 1, 0, 0, 0};
    EXPECT_EQ(earliest.ToIso8601(), "0001-01-01T00:00:00");
}

TEST(ClockTest, OnlyARealDateAndTimeInTheWrittenFormReads)
{
    struct Row {
        const char* text;
        bool reads;
    };
    // "+024" fills four places like a year, yet is refused because a sign is not a digit.
    const Row rows[] = {
        {"2024-02-29T12:00:00", true},  // a leap day
        {"2000-02-29T00:00:00", true},  // every 400 years
        {"2023-02-29T12:00:00", false},
        {"1900-02-29T12:00:00", false}, // not every 100 years
        {"2024-04-31T12:00:00", false},
        {"2024-13-01T12:00:00", false},
        {"2024-00-10T12:00:00", false},
        {"2024-01-00T12:00:00", false},
        {"2024-01-10T24:00:00", false},
        {"2024-01-10T23:60:00", false},
        {"2024-01-10T23:59:60", false},
        {"0000-01-10T10:00:00", false},
        {"2024-01-10 10:00:00", false}, // the log form, not the stored one
        {"2024-01-10T10:00", false},
        {"2024-01-10T10:00:00Z", false},
        {"2024-1-10T10:00:00", false},
        {"+024-01-10T10:00:00", false},
        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DateTime::FromIso8601(row.text).has_value(), row.reads) << row.text;
}

} // namespace
} // namespace bb::test
