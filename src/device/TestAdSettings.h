#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bb {

// The look of a full-screen test ad: a still page with a close control, or a video with a
// countdown, a skip control and a close control at its end.
enum class TestAdFormat { Interstitial, Video };

// How one ad unit (or placement) of the test networks behaves.
struct TestAdUnit {
    double fillRate = 1.0;    // share of loads that find an ad, 0 to 1
    double loadLatency = 1.0; // seconds from a load request to its result
    double videoLength = 15;  // seconds a test video plays before it can be closed
    std::optional<TestAdFormat> format; // unset: the network's usual format
    std::string clickUrl;     // where a click on the ad goes (http, https, market); empty: nowhere
};

// The behaviour of the emulated phone's test ad networks (`--test-ads FILE`), a JSON object:
//
//   { "fill_rate": 1, "load_latency": 1, "video_length": 15, "click_url": "",
//     "skip_after": 0, "banner_refresh": 60, "retry_delay": 30, "init_latency": 0.5,
//     "units": { "<unit or placement id>": { "fill_rate": 0, "load_latency": 3,
//                "video_length": 5, "format": "video", "click_url": "https://..." } } }
//
// Every key is optional. skip_after: seconds before a video's skip control appears;
// banner_refresh: seconds between a shown banner's own reloads (0: never); retry_delay: seconds
// before a network that loads by itself tries again after finding no ad; init_latency: seconds an
// SDK takes to initialise. The file is outside input: it is read up to kMaxFileBytes, every value
// is type- and range-checked, and a bad value is logged and left at its default; an unreadable
// or malformed file is logged and gives the defaults. A unit id beginning with "fail" always
// fails to load, whatever the file says (TestAdRunner).
class TestAdSettings {
public:
    static constexpr size_t kMaxFileBytes = 64 * 1024;
    static constexpr size_t kMaxUnits = 256;
    static constexpr size_t kMaxIdLength = 200;
    static constexpr size_t kMaxUrlLength = 2048;

    // The defaults: every load fills after 1 s, videos last 15 s and can be skipped at once.
    TestAdSettings() = default;
    // The settings in `path`; an empty path gives the defaults.
    static TestAdSettings Load(const std::string& path);
    // The settings in `text`; `source` names it in log lines.
    static TestAdSettings Parse(std::string_view text, const std::string& source);

    // What a unit does: its override where the file has one, else the defaults.
    TestAdUnit ForUnit(const std::string& unitId) const;
    // The ids the file names, in its order.
    std::vector<std::string> UnitIds() const;
    const TestAdUnit& Defaults() const { return mDefaults; }

    double skipAfter = 0;
    double bannerRefresh = 60;
    double retryDelay = 30;
    double initLatency = 0.5;

    // One line for the log: the defaults and how many units have their own.
    std::string Describe() const;

private:
    TestAdUnit mDefaults;
    std::vector<std::pair<std::string, TestAdUnit>> mUnits;
};

} // namespace bb
