#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bb {

// One "app" object of the catalogue as read, before its entries are checked.
struct JsonSelfAdJsonApp {
    std::vector<std::string> portrait_pic;
    std::string url;
    int priority = 0;
    // "priority" was there but not an integer: the catalogue stops at this app, as it does at an
    // entry whose weight is no number.
    bool priorityBad = false;
    std::string id;
    std::string title;
    std::string desc;
    int reward = 0;
};

// The catalogue ("normal.conf") as read: {"show": "true", "icon": ["a.png,5,com.x.y", ...],
// "app": [{...}, ...]}. Members that are missing stay empty; members not listed are ignored;
// "lanscape_pic" is accepted and ignored.
struct JsonSelfAd {
    std::string show;
    std::vector<std::string> icon;
    std::vector<JsonSelfAdJsonApp> app;
};

// Reads a catalogue from outside. The text must be one JSON object of at most kMaxBytes, nested
// at most kMaxDepth deep; the lists are cut at kMaxIcons icons, kMaxApps apps and
// kMaxPicturesPerApp pictures an app. A member of the wrong type counts as missing (an entry of
// a list that is no string is skipped), except an app's "priority", which marks the app as bad.
// Everything it drops is reported in `warnings`, one line each; a catalogue that cannot be read
// at all gives none and the reason in `error`.
class SelfAdJson {
public:
    static constexpr size_t kMaxBytes = 256u << 10;
    static constexpr int kMaxDepth = 8;
    static constexpr size_t kMaxIcons = 64;
    static constexpr size_t kMaxApps = 64;
    static constexpr size_t kMaxPicturesPerApp = 8;

    static std::optional<JsonSelfAd> Read(std::string_view content, std::string& error,
                                          std::vector<std::string>& warnings);

    // The deepest nesting of arrays and objects in the text (strings skipped).
    static int NestingDepth(std::string_view text);
};

} // namespace bb
