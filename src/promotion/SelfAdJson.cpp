/*
 * Turns the catalogue's text into plain structs without trusting its size, shape or types. Read
 * passes the text through a row of gates, each ending in an error and no result, and then copies
 * the members out with the Take helpers. Past the gates nothing is fatal: a bad member or entry
 * costs just itself and, apart from an app's bad priority, leaves a line in the warnings. What the
 * values mean, such as the parts of an icon entry, is left to the caller.
 */
#include "promotion/SelfAdJson.h"

#include "promotion/CatalogueText.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace bb {

namespace {

using nlohmann::json;

// Leaves `out` untouched when the member is missing, null or of the wrong type, so the struct's
// default stands; just the wrong type is reported. `where` prefixes the warning: a numeric id in
// the second app gives: app 2: "id" is not a string; taken as missing.
void TakeString(const json& object, const char* name, std::string& out, std::vector<std::string>& warnings,
                const std::string& where)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return;
    if (!it->is_string()) {
        warnings.push_back(fmt::format("{}\"{}\" is not a string; taken as missing", where, name));
        return;
    }
    out = it->get<std::string>();
}

// An integer member; false when it is there but no integer.
bool TakeInt(const json& object, const char* name, int& out)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return true;
    // Unsigned values are tested first because is_number_integer is true for them too, and one
    // above the int64_t range would turn negative if read as signed. Values outside int are
    // clamped, so 3000000000 becomes 2147483647. A float such as 5.0 matches neither test and
    // counts as no integer.
    if (it->is_number_unsigned()) {
        out = static_cast<int>(std::min<uint64_t>(it->get<uint64_t>(), std::numeric_limits<int>::max()));
        return true;
    }
    if (it->is_number_integer()) {
        out = static_cast<int>(std::clamp<int64_t>(it->get<int64_t>(), std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
        return true;
    }
    return false;
}

void TakeStrings(const json& object, const char* name, size_t cap, std::vector<std::string>& out,
                 std::vector<std::string>& warnings, const std::string& where)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return;
    if (!it->is_array()) {
        warnings.push_back(fmt::format("{}\"{}\" is not a list; taken as empty", where, name));
        return;
    }
    size_t skipped = 0;
    for (const json& entry : *it) {
        if (!entry.is_string()) {
            ++skipped;
            continue;
        }
        // Tested after the string check, so skipped entries use up no room: with a cap of 8 the
        // ninth string ends the loop, however many non-strings came before it. Entries past that
        // point are not looked at and so not counted in `skipped`.
        if (out.size() == cap) {
            warnings.push_back(fmt::format("{}\"{}\" has more than {} entries; the rest are ignored", where, name, cap));
            break;
        }
        out.push_back(entry.get<std::string>());
    }
    if (skipped > 0)
        warnings.push_back(fmt::format("{}{} entr{} of \"{}\" not a string, skipped", where, skipped,
                                       skipped == 1 ? "y is" : "ies are", name));
}

} // namespace

// Scans the raw text, so the depth is known before the parser sees it. For {"icon":["[x"]} the
// result is 2: the brace makes 1, the list makes 2, and the bracket inside the string is passed
// over.
int SelfAdJson::NestingDepth(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string and turn the
            // brackets after it into structure.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

std::optional<JsonSelfAd> SelfAdJson::Read(std::string_view content, std::string& error,
                                           std::vector<std::string>& warnings)
{
    if (content.empty()) {
        error = "the catalogue is empty";
        return std::nullopt;
    }
    // The size is tested before the depth scan and the parse, which bounds the work of both. The
    // limits are inclusive: exactly kMaxBytes or a depth of exactly kMaxDepth still passes.
    if (content.size() > kMaxBytes) {
        error = fmt::format("the catalogue is {} bytes, more than {}", content.size(), kMaxBytes);
        return std::nullopt;
    }
    if (NestingDepth(content) > kMaxDepth) {
        error = fmt::format("the catalogue is nested more than {} deep", kMaxDepth);
        return std::nullopt;
    }
    // With exceptions off, malformed text comes back as a discarded value, which the next test
    // catches.
    const json root = json::parse(content.begin(), content.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        error = "the catalogue is not JSON";
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = "the catalogue is not a JSON object";
        return std::nullopt;
    }
    JsonSelfAd out;
    TakeString(root, "show", out.show, warnings, "");
    TakeStrings(root, "icon", kMaxIcons, out.icon, warnings, "");
    const auto apps = root.find("app");
    if (apps != root.end() && !apps->is_null()) {
        if (!apps->is_array()) {
            warnings.push_back("\"app\" is not a list; taken as empty");
        } else {
            size_t skipped = 0;
            for (const json& object : *apps) {
                if (!object.is_object()) {
                    ++skipped;
                    continue;
                }
                if (out.app.size() == kMaxApps) {
                    warnings.push_back(fmt::format("\"app\" has more than {} apps; the rest are ignored", kMaxApps));
                    break;
                }
                JsonSelfAdJsonApp app;
                // Numbers the apps that are kept, not the positions in the list: after one skipped
                // non-object, the second entry is reported as "app 1".
                const std::string where = fmt::format("app {}: ", out.app.size() + 1);
                TakeString(object, "id", app.id, warnings, where);
                TakeString(object, "url", app.url, warnings, where);
                TakeString(object, "title", app.title, warnings, where);
                TakeString(object, "desc", app.desc, warnings, where);
                TakeStrings(object, "portrait_pic", kMaxPicturesPerApp, app.portrait_pic, warnings, where);
                // The app is kept with its flag and no warning is written, so the caller must test
                // priorityBad before using priority, which is still 0 then.
                app.priorityBad = !TakeInt(object, "priority", app.priority);
                if (!TakeInt(object, "reward", app.reward)) {
                    warnings.push_back(where + "\"reward\" is not an integer; taken as 0");
                    app.reward = 0;
                }
                out.app.push_back(std::move(app));
            }
            if (skipped > 0)
                warnings.push_back(fmt::format("{} entr{} of \"app\" not an object, skipped", skipped,
                                               skipped == 1 ? "y is" : "ies are"));
        }
    }
    return out;
}

} // namespace bb
