/*
 * Converts between Unix seconds and calendar fields, in UTC or local time. Both Now calls start
 * from UnixSeconds, so a fixed time set for the process governs them too.
 */
#include "engine/Clock.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace bb {

namespace {
std::optional<int64_t> gFixedNow;

DateTime FromTm(const std::tm& tm)
{
    // The C library counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years run from March here, so the leap day falls last. 1970-01-01 becomes year 1969, era 4,
    // year-of-era 369, day-of-year 306: 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives era -1, keeping yoe within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
} // namespace

std::string DateTime::ToString() const
{
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day, hour, minute, second);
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

// Both sides are read as UTC, so two local times give the difference between their clock readings.
int64_t Clock::SecondsBetween(const DateTime& from, const DateTime& to) { return ToUnixUtc(to) - ToUnixUtc(from); }

void Clock::SetFixedNow(std::optional<int64_t> unixSeconds) { gFixedNow = unixSeconds; }

} // namespace bb
