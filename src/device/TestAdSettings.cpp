/*
 * Turns the JSON text that configures the test ad networks into a TestAdSettings value. Load reads
 * a bounded amount of the file and hands it to Parse, which first fills the top-level defaults and
 * then builds each unit from a copy of them, so that order matters. Reader does the checking for
 * both levels: a refused value is logged and its target is left untouched, so one bad entry never
 * costs the rest of the file. Nothing is reported to the caller as an error; the log is the only
 * sign that something was ignored.
 */
#include "device/TestAdSettings.h"

#include "engine/core/Log.h"
#include "engine/platform/WebAddress.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace bb {

namespace {

using Json = nlohmann::ordered_json;

// One object of the file (the top level or a unit) and where it sits, for the log.
struct Reader {
    // References, not copies: the parsed document and the source name must outlive the Reader.
    const Json& object;
    const std::string& source;
    // Put straight before the key in log lines, so it is empty at the top level and otherwise
    // brings its own colon and space.
    std::string where;

    void Bad(const std::string& key, const std::string& why) const
    {
        Log::Warn("TestAds: {}: {}{} {}; keeping the default", source, where, key, why);
    }

    // Both bounds are inclusive. An absent key is silent, and `out` is written only after every
    // check has passed, so it keeps whatever the caller put there.
    void Number(const char* key, double min, double max, double& out) const
    {
        auto it = object.find(key);
        if (it == object.end())
            return;
        if (!it->is_number()) {
            Bad(key, "is not a number");
            return;
        }
        const double v = it->get<double>();
        if (!(v >= min && v <= max)) { // also false for NaN
            Bad(key, fmt::format("= {} is outside {} to {}", v, min, max));
            return;
        }
        out = v;
    }

    void Format(std::optional<TestAdFormat>& out) const
    {
        auto it = object.find("format");
        if (it == object.end())
            return;
        // A value of another type takes the same refusal as an unknown name, without a throwing
        // conversion.
        const std::string text = it->is_string() ? it->get<std::string>() : std::string();
        if (text == "interstitial")
            out = TestAdFormat::Interstitial;
        else if (text == "video")
            out = TestAdFormat::Video;
        else
            Bad("format", "is neither \"interstitial\" nor \"video\"");
    }

    void Url(std::string& out) const
    {
        auto it = object.find("click_url");
        if (it == object.end())
            return;
        if (!it->is_string()) {
            Bad("click_url", "is not a string");
            return;
        }
        const std::string url = it->get<std::string>();
        // An empty address is accepted on purpose of the check: it lets a unit turn off a click
        // address inherited from the top level.
        const bool allowed =
            url.empty() || IsWebAddress(url, TestAdSettings::kMaxUrlLength) || url.starts_with("market://");
        if (url.size() > TestAdSettings::kMaxUrlLength || !allowed) {
            Bad("click_url", "is not an http, https or market address of a sensible length");
            return;
        }
        out = url;
    }

    void Unit(TestAdUnit& unit) const
    {
        Number("fill_rate", 0, 1, unit.fillRate);
        Number("load_latency", 0, 300, unit.loadLatency);
        Number("video_length", 1, 600, unit.videoLength);
        Format(unit.format);
        Url(unit.clickUrl);
    }

    // Only logs. A newly supported key must also be added to the list at the call, or it is read
    // and still reported as unknown.
    void WarnUnknown(std::initializer_list<const char*> known) const
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool found = false;
            for (const char* k : known)
                found = found || it.key() == k;
            if (!found)
                Log::Warn("TestAds: {}: {}unknown key \"{}\" ignored", source, where, it.key());
        }
    }
};

std::string FormatName(const std::optional<TestAdFormat>& f)
{
    if (!f)
        return "usual";
    return *f == TestAdFormat::Video ? "video" : "interstitial";
}

} // namespace

TestAdSettings TestAdSettings::Load(const std::string& path)
{
    if (path.empty())
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warn("TestAds: cannot read {}; every test network uses the defaults", path);
        return {};
    }
    std::string text;
    // The one extra byte tells a full file from an oversized one: 65536 bytes are accepted, while
    // 65537 fill the buffer and are refused, however much more follows.
    text.resize(kMaxFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early, so the count of bytes read gives the
    // real length.
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
        Log::Warn("TestAds: {} is larger than {} bytes; every test network uses the defaults", path, kMaxFileBytes);
        return {};
    }
    return Parse(text, path);
}

TestAdSettings TestAdSettings::Parse(std::string_view text, const std::string& source)
{
    TestAdSettings settings;
    // Repeated from Load because Parse can be called directly with any text.
    if (text.size() > kMaxFileBytes) {
        Log::Warn("TestAds: {} is larger than {} bytes; every test network uses the defaults", source, kMaxFileBytes);
        return settings;
    }
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches.
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Log::Warn("TestAds: {} is not a JSON object; every test network uses the defaults", source);
        return settings;
    }
    const Reader top{root, source, ""};
    top.WarnUnknown({"fill_rate", "load_latency", "video_length", "click_url", "skip_after", "banner_refresh",
                     "retry_delay", "init_latency", "units"});
    // Must run before the units are read, since each one starts as a copy of these defaults.
    top.Unit(settings.mDefaults);
    if (settings.mDefaults.format) {
        Log::Warn("TestAds: {}: \"format\" is a unit's setting; ignored at the top", source);
        // Without the reset every unit would inherit this format through its copy.
        settings.mDefaults.format.reset();
    }
    top.Number("skip_after", 0, 600, settings.skipAfter);
    top.Number("banner_refresh", 0, 3600, settings.bannerRefresh);
    top.Number("retry_delay", 1, 3600, settings.retryDelay);
    top.Number("init_latency", 0, 300, settings.initLatency);

    auto units = root.find("units");
    if (units != root.end()) {
        if (!units->is_object()) {
            Log::Warn("TestAds: {}: \"units\" is not an object; no unit has its own settings", source);
        } else {
            for (auto it = units->begin(); it != units->end(); ++it) {
                const std::string& id = it.key();
                // Counts accepted units only, so refused entries use up no room. Once 256 are
                // stored, the next entry logs a single warning and ends the loop.
                if (settings.mUnits.size() >= kMaxUnits) {
                    Log::Warn("TestAds: {}: more than {} units; the rest are ignored", source, kMaxUnits);
                    break;
                }
                if (id.empty() || id.size() > kMaxIdLength) {
                    Log::Warn("TestAds: {}: a unit id is empty or longer than {} characters; ignored", source,
                              kMaxIdLength);
                    continue;
                }
                if (!it->is_object()) {
                    Log::Warn("TestAds: {}: unit \"{}\" is not an object; ignored", source, id);
                    continue;
                }
                const Reader reader{*it, source, "unit \"" + id + "\": "};
                reader.WarnUnknown({"fill_rate", "load_latency", "video_length", "format", "click_url"});
                // With a top-level fill_rate of 0.5 and a unit that sets only video_length to 5,
                // the unit gets 0.5 and 5. A bad value in a unit likewise falls back to the top
                // level's value, not the built-in one.
                TestAdUnit unit = settings.mDefaults;
                reader.Unit(unit);
                settings.mUnits.emplace_back(id, unit);
            }
        }
    }
    Log::Info("TestAds: {}: {}", source, settings.Describe());
    return settings;
}

// Ids are compared exactly. Stored units already include the defaults, so no merging is needed
// here.
TestAdUnit TestAdSettings::ForUnit(const std::string& unitId) const
{
    for (const auto& [id, unit] : mUnits)
        if (id == unitId)
            return unit;
    return mDefaults;
}

// Refused entries are absent. The order is the file's because ordered_json keeps keys as they were
// written.
std::vector<std::string> TestAdSettings::UnitIds() const
{
    std::vector<std::string> ids;
    ids.reserve(mUnits.size());
    for (const auto& entry : mUnits)
        ids.push_back(entry.first);
    return ids;
}

// Also appends each unit's merged values; click addresses are left out.
std::string TestAdSettings::Describe() const
{
    std::string line = fmt::format("fill rate {}, load latency {} s, video {} s, skip after {} s, banner refresh {} s, "
                                   "retry after {} s, initialisation {} s, {} unit(s) of their own",
                                   mDefaults.fillRate, mDefaults.loadLatency, mDefaults.videoLength, skipAfter,
                                   bannerRefresh, retryDelay, initLatency, mUnits.size());
    for (const auto& [id, unit] : mUnits)
        line += fmt::format("; {}: fill {}, latency {} s, video {} s, {} format", id, unit.fillRate, unit.loadLatency,
                            unit.videoLength, FormatName(unit.format));
    return line;
}

} // namespace bb
