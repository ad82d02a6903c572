/*
 * Converts between Unix seconds and calendar fields, reads and writes ISO 8601 text, and supplies
 * the current time. UtcNow and LocalNow take their instant from UnixSeconds, so a value pinned in
 * gFixedNow reaches both. The C library turns seconds into fields, while the way back from UTC
 * fields is plain arithmetic through DaysFromCivil. ParseInstant lets FromIso8601 check the date
 * and time first and then applies the zone that follows.
 */
#include "engine/platform/Clock.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace bb {

namespace {
std::optional<int64_t> gFixedNow;

DateTime FromTm(const std::tm& tm)
{
    // std::tm counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so a leap day falls at its end: January 1970 becomes month
    // 10 of 1969.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // belongs to era -1 with yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01 the era is 4, yoe 369, doy 306 and doe
    // 135080, so 584388 + 135080 - 719468 gives 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
} // namespace

std::string DateTime::ToString() const
{
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day, hour, minute, second);
}

std::string DateTime::ToIso8601() const
{
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day, hour, minute, second);
}

std::optional<DateTime> DateTime::FromIso8601(std::string_view text)
{
    // Positions of the digits and separators of "YYYY-MM-DDTHH:MM:SS".
    constexpr std::string_view kForm = "0000-00-00T00:00:00";
    // The exact length keeps the fixed positions used below inside the text.
    if (text.size() != kForm.size())
        return std::nullopt;
    for (size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A '0' in the form stands for any digit; the other characters must match as they are.
        if (kForm[i] == '0' ? !digit : text[i] != kForm[i])
            return std::nullopt;
    }
    auto number = [text](size_t at, size_t digits) {
        int n = 0;
        for (size_t i = at; i < at + digits; ++i)
            n = n * 10 + (text[i] - '0');
        return n;
    };
    DateTime t{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1)
        return std::nullopt;
    // The month was checked above, so the index is in range. February 2024 allows 29 days,
    // February 1900 only 28.
    if (t.day > kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0))
        return std::nullopt;
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

int64_t Clock::UnixSeconds()
{
    if (gFixedNow)
        return *gFixedNow;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

DateTime Clock::FromUnixUtc(int64_t seconds)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return FromTm(tm);
}

DateTime Clock::FromUnixLocal(int64_t seconds)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return FromTm(tm);
}

DateTime Clock::UtcNow() { return FromUnixUtc(UnixSeconds()); }
DateTime Clock::LocalNow() { return FromUnixLocal(UnixSeconds()); }

int64_t Clock::ToUnixUtc(const DateTime& utc)
{
    return DaysFromCivil(utc.year, static_cast<unsigned>(utc.month), static_cast<unsigned>(utc.day)) * 86400 +
           utc.hour * 3600 + utc.minute * 60 + utc.second;
}

int Clock::LocalOffsetSeconds(int64_t unixSeconds)
{
    const DateTime local = FromUnixLocal(unixSeconds);
    // Local fields read as if they were UTC differ from the true instant by exactly the zone's
    // offset.
    return static_cast<int>(ToUnixUtc(local) - unixSeconds);
}

std::string Clock::LocalIso8601WithOffset(int64_t unixSeconds)
{
    const int offset = LocalOffsetSeconds(unixSeconds);
    // The sign is written separately, so the division works on a positive number: -19800 gives 330
    // minutes and "-05:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return fmt::format("{}{}{:02}:{:02}", FromUnixLocal(unixSeconds).ToIso8601(), offset < 0 ? '-' : '+', minutes / 60,
                       minutes % 60);
}

std::optional<int64_t> Clock::ParseInstant(std::string_view text)
{
    constexpr size_t kLocal = 19; // "YYYY-MM-DDTHH:MM:SS"
    if (text.size() < kLocal)
        return std::nullopt;
    const std::optional<DateTime> at = DateTime::FromIso8601(text.substr(0, kLocal));
    if (!at)
        return std::nullopt;
    const std::string_view zone = text.substr(kLocal);
    if (zone.empty()) {
        // A local time: the instant whose local reading it is. mktime settles the daylight-saving
        // side itself; an hour that a change skips comes out an hour on, which is near enough.
        std::tm tm{};
        tm.tm_year = at->year - 1900;
        tm.tm_mon = at->month - 1;
        tm.tm_mday = at->day;
        tm.tm_hour = at->hour;
        tm.tm_min = at->minute;
        tm.tm_sec = at->second;
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        if (t == static_cast<std::time_t>(-1))
            return std::nullopt;
        return static_cast<int64_t>(t);
    }
    if (zone == "Z")
        return ToUnixUtc(*at);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digit(zone[1]) || !digit(zone[2]) ||
        zone[3] != ':' || !digit(zone[4]) || !digit(zone[5]))
        return std::nullopt;
    const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
    const int minutes = (zone[4] - '0') * 10 + (zone[5] - '0');
    if (hours > 18 || minutes > 59)
        return std::nullopt;
    // An offset east of UTC is ahead of it and is therefore subtracted: 12:00:00+01:00 is 11:00:00
    // UTC.
    const int offset = (hours * 3600 + minutes * 60) * (zone[0] == '-' ? -1 : 1);
    return ToUnixUtc(*at) - offset;
}

int64_t Clock::SecondsBetween(const DateTime& from, const DateTime& to) { return ToUnixUtc(to) - ToUnixUtc(from); }

void Clock::SetFixedNow(std::optional<int64_t> unixSeconds) { gFixedNow = unixSeconds; }

} // namespace bb
