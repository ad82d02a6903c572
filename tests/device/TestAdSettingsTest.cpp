/*
 * Feeds JSON text to TestAdSettings::Parse and files to TestAdSettings::Load, then checks the
 * resulting values together with the log lines LogCapture picked up. Refused input is expected to
 * cost a warning and fall back to a default, not to fail the load. The capture object is made
 * before the parse or load it watches, and a narrow scope keeps one case's lines out of the next.
 */
#include "device/TestAdSettings.h"

#include "engine/TestScratchDir.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace bb {
namespace {

// What a settings text gives, and the log line it must leave (empty: none at warning level).
struct SettingsCase {
    const char* name;
    std::string text;
    // Expected from Defaults() after the parse. The values 1, 1 and 15 are what an empty object
    // gives, so a row with other numbers shows that the key was taken.
    double fillRate, loadLatency, videoLength;
    std::string clickUrl;
    std::string logged;
};

TEST(TestAdSettingsTest, EveryKeyIsCheckedAndABadOneKeepsItsDefault)
{
    // Rows may mix good and bad keys: with fill_rate 2 and load_latency 3 the first falls back to
    // 1 while the second is kept. The script row uses the R"x( delimiter because its text contains
    // a bracket followed by a quote, which would end a plain raw string early.
    const SettingsCase cases[] = {
        {"empty object", "{}", 1, 1, 15, "", ""},
        {"all set", R"({"fill_rate": 0.25, "load_latency": 0.5, "video_length": 5, "click_url": "https://example.com/ad"})",
         0.25, 0.5, 5, "https://example.com/ad", ""},
        {"not JSON", "fill_rate = 0", 1, 1, 15, "", "is not a JSON object"},
        {"an array", "[0.5]", 1, 1, 15, "", "is not a JSON object"},
        {"fill above 1", R"({"fill_rate": 2, "load_latency": 3})", 1, 3, 15, "", "fill_rate = 2 is outside 0 to 1"},
        {"fill as text", R"({"fill_rate": "half"})", 1, 1, 15, "", "fill_rate is not a number"},
        {"negative latency", R"({"load_latency": -1})", 1, 1, 15, "", "load_latency = -1 is outside"},
        {"zero-length video", R"({"video_length": 0})", 1, 1, 15, "", "video_length = 0 is outside"},
        {"file address", R"({"click_url": "file:///etc/passwd"})", 1, 1, 15, "", "click_url is not an http"},
        {"script address", R"x({"click_url": "javascript:alert(1)"})x", 1, 1, 15, "", "click_url is not an http"},
        {"store address", R"({"click_url": "market://details?id=com.example.app"})", 1, 1, 15,
         "market://details?id=com.example.app", ""},
        {"unknown key", R"({"fillrate": 0})", 1, 1, 15, "", "unknown key \"fillrate\""},
        {"units not an object", R"({"units": [1, 2]})", 1, 1, 15, "", "\"units\" is not an object"},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The text is passed directly; the second argument is the name that warnings must mention,
        // as checked below.
        const TestAdSettings s = TestAdSettings::Parse(c.text, "ads.json");
        EXPECT_EQ(s.Defaults().fillRate, c.fillRate);
        EXPECT_EQ(s.Defaults().loadLatency, c.loadLatency);
        EXPECT_EQ(s.Defaults().videoLength, c.videoLength);
        EXPECT_EQ(s.Defaults().clickUrl, c.clickUrl);
        int warnings = 0;
        // Counts lines of every level except Info, so a row that expects silence still tolerates
        // informational lines.
        for (const auto& line : log.Lines())
            warnings += line.level != LogLevel::Info;
        if (c.logged.empty()) {
            EXPECT_EQ(warnings, 0);
        } else {
            EXPECT_TRUE(log.Contains(c.logged)) << "expected a line with: " << c.logged;
            EXPECT_TRUE(log.Contains("ads.json"));
        }
    }
}

TEST(TestAdSettingsTest, AUnitOverridesWhatItNamesAndInheritsTheRest)
{
    // A single capture spans the whole parse, so both complaints about the unit "odd" can be
    // looked up after the values are checked.
    LogCapture log;
    const TestAdSettings s = TestAdSettings::Parse(R"({
        "fill_rate": 0.5, "load_latency": 2, "skip_after": 3, "banner_refresh": 0, "retry_delay": 5,
        "init_latency": 0,
        "units": {
            "vg-video": {"video_length": 4, "format": "video"},
            "banner-1": {"fill_rate": 0, "load_latency": 0.1},
            "odd": {"format": "movie", "fill_rate": 7},
            "empty-is-ok": {}
        }
    })", "ads.json");
    EXPECT_EQ(s.skipAfter, 3);
    // Zero is a legal value here and for init_latency, unlike video_length, where the table above
    // expects it to be refused.
    EXPECT_EQ(s.bannerRefresh, 0);
    EXPECT_EQ(s.retryDelay, 5);
    EXPECT_EQ(s.initLatency, 0);

    const TestAdUnit video = s.ForUnit("vg-video");
    EXPECT_EQ(video.videoLength, 4);
    EXPECT_EQ(video.format, TestAdFormat::Video);
    EXPECT_EQ(video.fillRate, 0.5) << "inherited from the top";
    EXPECT_EQ(video.loadLatency, 2);

    const TestAdUnit banner = s.ForUnit("banner-1");
    EXPECT_EQ(banner.fillRate, 0);
    // Exact comparison holds as long as the parser rounds 0.1 to the same double as the C++
    // literal does.
    EXPECT_EQ(banner.loadLatency, 0.1);
    EXPECT_FALSE(banner.format.has_value());

    const TestAdUnit odd = s.ForUnit("odd");
    EXPECT_FALSE(odd.format.has_value());
    // The refused 7 falls back to the top-level 0.5, not to the built-in 1. A bad format likewise
    // leaves the unit without one and does not discard the unit.
    EXPECT_EQ(odd.fillRate, 0.5);
    EXPECT_TRUE(log.Contains("unit \"odd\": format is neither"));
    EXPECT_TRUE(log.Contains("unit \"odd\": fill_rate = 7 is outside"));

    // An id the file does not list gets the top-level values; video_length was not set there, so
    // it stays at the built-in 15.
    const TestAdUnit other = s.ForUnit("never-named");
    EXPECT_EQ(other.fillRate, 0.5);
    EXPECT_EQ(other.videoLength, 15);
    // Sorting by name would put banner-1 first, so this fails if the ids pass through an ordered
    // map. A unit with no keys is still listed.
    EXPECT_EQ(s.UnitIds(), (std::vector<std::string>{"vg-video", "banner-1", "odd", "empty-is-ok"}))
        << "in the file's order";
}

TEST(TestAdSettingsTest, TheFileIsCappedInSizeAndInUnits)
{
    test::ScratchDir dir;
    {
        LogCapture log;
        EXPECT_EQ(TestAdSettings::Load("").Defaults().fillRate, 1);
        EXPECT_TRUE(log.Lines().empty()) << "no file given: the defaults, silently";
    }
    {
        LogCapture log;
        // The files written below ask for a fill rate of 0, so in this test a result of 1 means
        // the defaults were used.
        EXPECT_EQ(TestAdSettings::Load(dir / "missing.json").Defaults().fillRate, 1);
        EXPECT_TRUE(log.Contains("cannot read"));
    }
    {
        // A valid object padded past the cap is refused whole.
        std::ofstream(dir / "big.json") << R"({"fill_rate": 0, "pad": ")"
                                        << std::string(TestAdSettings::kMaxFileBytes, 'x') << "\"}";
        // The temporary stream above is destroyed at the end of its statement, which flushes and
        // closes the file before Load reads it.
        LogCapture log;
        EXPECT_EQ(TestAdSettings::Load(dir / "big.json").Defaults().fillRate, 1);
        EXPECT_TRUE(log.Contains("is larger than"));
    }
    {
        std::string units;
        // Writes ten units more than the cap, u0 first and with no comma before it.
        for (size_t i = 0; i < TestAdSettings::kMaxUnits + 10; ++i)
            units += (i ? "," : "") + std::string("\"u") + std::to_string(i) + "\": {\"fill_rate\": 0}";
        std::ofstream(dir / "many.json") << "{\"units\": {" << units << "}}";
        LogCapture log;
        const TestAdSettings s = TestAdSettings::Load(dir / "many.json");
        EXPECT_EQ(s.UnitIds().size(), TestAdSettings::kMaxUnits);
        EXPECT_TRUE(log.Contains("the rest are ignored"));
        EXPECT_EQ(s.ForUnit("u0").fillRate, 0);
        // Index kMaxUnits + 5 falls among the ten surplus units, so its fill_rate of 0 must not
        // show.
        EXPECT_EQ(s.ForUnit("u" + std::to_string(TestAdSettings::kMaxUnits + 5)).fillRate, 1);
    }
    {
        // One character over the limit, the shortest id that has to be dropped.
        const std::string longId(TestAdSettings::kMaxIdLength + 1, 'a');
        LogCapture log;
        const TestAdSettings s = TestAdSettings::Parse("{\"units\": {\"" + longId + "\": {\"fill_rate\": 0}}}", "x");
        EXPECT_TRUE(s.UnitIds().empty());
        EXPECT_TRUE(log.Contains("longer than"));
    }
}

} // namespace
} // namespace bb
