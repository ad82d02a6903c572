#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/platform/Clock.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bb {

class RawImage;

// Small services used across the game: random integers, Unix time, integer parsing with a
// default, the parser of the online parameter strings ("key=value;key=value"), MD5 of a text,
// file writing and existence checks in the data directory, and the installed-packages check of
// the promotion system. None of them throws; bad input gets a log line and a safe result.
class Utils {
public:
    using ParamList = std::vector<std::pair<std::string, std::string>>;

    // Uniform in [0, max); 0 when max <= 0.
    static int GetRandomInt(int max);
    // Whole seconds since 1970-01-01 00:00 UTC (startTime), as a 32-bit number.
    static int32_t GetUnixTime();

    // The decimal integer in `text` (blanks around it and one leading sign allowed), or defVal
    // when the text is none, empty, not an integer or outside the 32-bit range.
    static int ParserInt(std::string_view text, int defVal);
    static int ParserInt(const char* text, int defVal);

    // "a=1;;b=2" -> (a, 1), (b, 2). Entries are split at ";" and then at "="; an entry that does
    // not split into exactly two parts is skipped; keys and values are kept exactly as written
    // (no trimming, empty allowed, duplicates kept in order).
    static ParamList ParseUmengParam(std::string_view paramStr);
    static ParamList ParseUmengParam(const char* paramStr);

    // MD5 of the UTF-8 bytes of the text: 32 lower-case hexadecimal digits.
    static std::string Md5Sum(std::string_view strToEncrypt);

    // Writes `content` to `filePath` (replacing the file whole), creating its folder first.
    // Only paths inside the data directory are written. False (with a log line) on failure.
    static bool CreateFile(const std::string& filePath, std::span<const uint8_t> content);
    static bool CreateFile(const std::string& filePath, std::string_view content);
    static bool CreateFolder(const std::string& path);
    static bool isFileExists(const std::string& path);
    // Deletes the file if it exists (inside the data directory only).
    static bool DeleteFile(const std::string& fileName);
    static std::string GetDataPath();
    // Whether `path` lies below the data directory (and no ".." step climbs back out).
    static bool IsInsideDataDir(const std::string& path);

    // Timed routine: loads a downloaded picture file (a local path, or a "file:///" address)
    // into `uiImage` over the next frames. Only files inside the data directory are read, and
    // only after ImageCheck has passed them (a PNG or JPEG of sane size and dimensions); any
    // failure is logged and leaves the image as it was. Start it on the component that owns the
    // image, or await it from one of its routines.
    static Routine SetTexture(Ref<RawImage> uiImage, std::string textureLocalUrl);
    // The file address of a local path: "/data/x" -> "file:///data/x"; a relative path is taken
    // from the working folder; a text that already holds "file:///" is used unchanged. A "%" in the path is escaped so that the
    // address names the same file.
    static std::string FileUrlOf(const std::string& textureLocalUrl);

    // Refreshes allInstalledPackages from the device and returns it (empty without a device).
    static const std::vector<std::string>& GetAllPackages();
    // Whether the package was in the list at the last GetAllPackages.
    static bool IsPackageInstalled(std::string_view packageName);

    // "{0:D2}:{1:D2}" with time / 60 and time % 60: 125 -> "02:05", 6000 -> "100:00".
    static std::string FormatTime(int time);
    // The text split at ","; none for the empty text.
    static std::optional<std::vector<std::string>> SplitStr(std::string_view str);
    // Sends an analytics event straight to the device's second analytics agent (the game sends
    // its events through the ad manager instead). Off the phone it does nothing.
    static void UmengOnEvnet(const std::string& eventKey, const std::string& eventValue);

    static const DateTime startTime;

    // Forgets the installed-packages list (tests).
    static void ResetForTests();

};

} // namespace bb
