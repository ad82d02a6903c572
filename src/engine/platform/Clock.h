#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bb {

// A calendar date and time of day (local or UTC as the call says).
struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::string ToString() const; // "YYYY-MM-DD HH:MM:SS"
    // ISO 8601 without a zone: "YYYY-MM-DDTHH:MM:SS" (a local time stays local).
    std::string ToIso8601() const;
    // Exactly that form, with a real calendar date (leap years included) and a time of day of
    // 00:00:00 to 23:59:59; anything else is none.
    static std::optional<DateTime> FromIso8601(std::string_view text);
};

// The wall clock. Tests can pin it to a fixed instant; the game never scales it.
class Clock {
public:
    static int64_t UnixSeconds();
    static DateTime UtcNow();
    static DateTime LocalNow();
    // Seconds from `from` to `to`, both read as the same zone.
    static int64_t SecondsBetween(const DateTime& from, const DateTime& to);
    static DateTime FromUnixUtc(int64_t seconds);
    static DateTime FromUnixLocal(int64_t seconds);
    static int64_t ToUnixUtc(const DateTime& utc);
    // Seconds east of UTC of the local zone at that instant (daylight saving included).
    static int LocalOffsetSeconds(int64_t unixSeconds);
    // The local time of the instant with its offset: "2027-03-01T12:00:00+01:00".
    static std::string LocalIso8601WithOffset(int64_t unixSeconds);
    // The instant a stored time names: "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM" /
    // "-HH:MM" exactly, or without a zone, read as a local time of the current zone (the form
    // older versions wrote). Anything else is none.
    static std::optional<int64_t> ParseInstant(std::string_view text);

    // Pins the clock at `unixSeconds` (tests); nullopt returns to the real clock.
    static void SetFixedNow(std::optional<int64_t> unixSeconds);
};

} // namespace bb
