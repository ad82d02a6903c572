/*
 * Tests whether the ad networks start, given the parameters the phone loads and the reply of the
 * check server. A run writes the parameters to a file, starts a dev server on it, initialises the
 * ad manager against that server and steps frames until configuration, check and ad start have had
 * their time. The outcome is read from the server's request log, the analytics journal and the
 * captured log. The server must be stopped before its requests are counted. A table covers answers
 * and faults, and a single passing run is then examined for content and timing.
 */
#include "monetisation/ServicesFixture.h"

#include "promotion/AssetDownloader.h"

#include "engine/TestCaseName.h"
#include "engine/core/Log.h"
#include "engine/platform/Clock.h"
#include "support/DevServerProcess.h"

#include <gtest/gtest.h>

#include <optional>
#include <algorithm>

namespace bb::test {
namespace {

// Six entries, each set to 1. The six "InitAds" lines expected below and the order list in the
// last test both follow from this string, so change them together.
constexpr const char* kProviders = "admob=1;fb=1;vg=1;u3d=1;ironsrc=1;own=1";

// One row of the gate table: what "ip_filter" says and how the check server answers, and what
// the run then does.
struct GateCase {
    const char* name;
    // With nullopt the key is left out of the parameters altogether, which is a different case
    // from a filter that has entries.
    std::optional<std::string> ipFilter; // {{base}} stands for the dev server
    std::vector<std::string> serverArgs;
    // Also decides what IsCheckRequested() must say: true for a count above 0. A check that keeps
    // failing shows 4 requests, the first attempt and three more.
    size_t checks;                       // requests the check server gets
    std::optional<std::string> event;    // the "GetCheckUrl" value, when one is sent
    bool initAds;
};

// The reply is judged as a number: "00" is reported as "0" and starts the ads, while "ok" and the
// empty reply are reported as "-1" and do not. Five thousand zeros would also be zero, but the
// body is too long, so it counts as a failed attempt and is asked for 4 times with no event. A
// missing "exe" entry behaves like exe=1.
const GateCase kGateCases[] = {
    {"answer_0", "exe=1;check={{base}}/check", {"--check-answer", "0"}, 1, "0", true},
    {"answer_00", "exe=1;check={{base}}/check", {"--check-answer", "00"}, 1, "0", true},
    {"answer_1", "exe=1;check={{base}}/check", {"--check-answer", "1"}, 1, "1", false},
    {"answer_ok", "exe=1;check={{base}}/check", {"--check-answer", "ok"}, 1, "-1", false},
    {"answer_empty", "exe=1;check={{base}}/check", {"--check-answer", ""}, 1, "-1", false},
    {"no_exe_entry", "check={{base}}/check", {}, 1, "0", true},
    {"exe_0", "exe=0;check={{base}}/check", {}, 0, std::nullopt, false},
    {"no_check", "exe=1", {}, 0, std::nullopt, false},
    {"no_ip_filter", std::nullopt, {}, 0, std::nullopt, false},
    {"server_always_fails", "exe=1;check={{base}}/check", {"--fault", "/check=status:500"}, 4, std::nullopt, false},
    {"server_stalls", "exe=1;check={{base}}/check", {"--fault", "/check=stall"}, 4, std::nullopt, false},
    {"server_resets", "exe=1;check={{base}}/check", {"--fault", "/check=reset"}, 4, std::nullopt, false},
    {"answer_too_long", "exe=1;check={{base}}/check", {"--check-answer", std::string(5000, '0')}, 4, std::nullopt, false},
    {"not_a_web_address", "exe=1;check=file:///etc/passwd", {}, 0, std::nullopt, false},
};

class ServerGateTest : public ServicesFixture, public ::testing::WithParamInterface<GateCase> {
protected:
    // Runs the configuration load routine to its end and the gate's answer (if any) through.
    void RunUntilSettled(AdSdk* sdk)
    {
        ASSERT_TRUE(UntilReady(sdk));
        // Rows with 0 checks have no request to wait for and go straight to the closing frames.
        if (sdk->IsCheckRequested()) {
            AssetDownloader* downloader = AssetDownloader::Instance();
            ASSERT_NE(downloader, nullptr);
            // The limit is twice the fixture's usual 30 s, because a failing row goes through four
            // attempts one after the other.
            ASSERT_TRUE(FramesUntil([downloader] { return downloader->QueuedCount() == 0 && !downloader->IsRunning(); },
                                    std::chrono::seconds(60)));
        }
        // At 1/60 s a frame this is 2 s, well past the 0.6 s, so a late or surplus key would still
        // be logged before the counts are taken.
        Frames(120); // InitAds, if started, names all six keys within 0.6 s
    }
};

TEST_P(ServerGateTest, OnlyAnAnswerOfZeroStartsTheAdNetworks)
{
    const GateCase& c = GetParam();
    nlohmann::json params{{"ad_provider", kProviders}};
    if (c.ipFilter)
        params["ip_filter"] = *c.ipFilter;
    WriteParams(params, "served.json");
    // The lambda is called on the spot, so that the common arguments and the row's own are joined
    // before the server process is constructed.
    DevServerProcess server(dir / "requests.jsonl", [&] {
        std::vector<std::string> args{"--params", dir / "served.json"};
        args.insert(args.end(), c.serverArgs.begin(), c.serverArgs.end());
        return args;
    }());
    ASSERT_TRUE(server.Ok());

    // Capturing begins before Start, so that lines logged during initialisation are counted too.
    LogCapture log;
    AdSdk* sdk = Start(server.Base() + "/params");
    // A stalled server is given up on by the downloader's time-out, not after half a minute.
    if (AssetDownloader* downloader = AssetDownloader::Instance())
        downloader->SetTimeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(1000));
    RunUntilSettled(sdk);
    server.Stop(); // its log is complete once it has ended

    EXPECT_EQ(server.LoggedRequests("/check").size(), c.checks);
    EXPECT_EQ(sdk->IsCheckRequested(), c.checks > 0);
    const std::vector<std::string> events = EventValues("GetCheckUrl");
    if (c.event) {
        EXPECT_EQ(events, (std::vector<std::string>{*c.event}));
        EXPECT_EQ(log.Count("DelayInitAdConf chekcUrl resp: "), 1);
    } else {
        EXPECT_TRUE(events.empty());
    }
    EXPECT_EQ(sdk->IsInitAdsStarted(), c.initAds);
    // Six lines or none: a start that broke off halfway would fail here even though
    // IsInitAdsStarted() was true.
    EXPECT_EQ(log.Count("AdSdk InitAds ad = "), c.initAds ? 6 : 0);
    // The reminders come before the gate, whatever it says.
    EXPECT_EQ(Reminders().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Gate, ServerGateTest, ::testing::ValuesIn(kGateCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

class ServerGateRunTest : public ServicesFixture {};

TEST_F(ServerGateRunTest, TheCheckCarriesThePackageAndTheTimeAndInitAdsNamesEachKeyATenthOfASecondApart)
{
    WriteParams({{"ad_provider", kProviders}, {"ip_filter", "exe=1;check={{base}}/check"}}, "served.json");
    DevServerProcess server(dir / "requests.jsonl", {"--params", dir / "served.json"});
    ASSERT_TRUE(server.Ok());
    LogCapture log;
    // Taken before the ad manager starts; together with the reading after the last key it brackets
    // the moment at which the request was stamped.
    const int64_t before = Clock::UnixSeconds();
    AdSdk* sdk = Start(server.Base() + "/params");
    ASSERT_TRUE(UntilReady(sdk));
    ASSERT_TRUE(sdk->IsCheckRequested());

    // Note the game time at which each key is named.
    std::vector<std::pair<std::string, double>> named;
    // Kept outside the lambda so that each log line is looked at once and gets the game time of
    // the pass that first finds it.
    size_t seen = 0;
    const std::string prefix = "AdSdk InitAds ad = ";
    ASSERT_TRUE(FramesUntil([&] {
        for (; seen < log.Lines().size(); ++seen) {
            const std::string& text = log.Lines()[seen].text;
            if (text.rfind(prefix, 0) == 0)
                named.emplace_back(text.substr(prefix.size()), Time::Now());
        }
        return named.size() == 6;
    }));
    const int64_t after = Clock::UnixSeconds();
    server.Stop();

    const auto checks = server.LoggedRequests("/check");
    ASSERT_EQ(checks.size(), 1u);
    const std::string query = checks[0]["query"];
    const std::string form = "req=com.bounceback.game&t=";
    ASSERT_EQ(query.rfind(form, 0), 0u) << query;
    const std::string seconds = query.substr(form.size());
    ASSERT_FALSE(seconds.empty());
    // std::stoll would accept a sign or stop at trailing text, so the digits are checked first.
    ASSERT_TRUE(std::all_of(seconds.begin(), seconds.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) << query;
    const int64_t t = std::stoll(seconds);
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);

    const std::vector<std::string> order{"admob", "fb", "vg", "u3d", "ironsrc", "own"};
    for (size_t i = 0; i < named.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(named[i].first, order[i]);
        if (i > 0) {
            const double gap = named[i].second - named[i - 1].second;
            // The wait ends on the first frame at or after 0.1 s, so a gap may overshoot by less
            // than one frame, up to about 0.1167 s. The 1e-6 allows for rounding.
            EXPECT_GE(gap, 0.1 - 1e-6);
            EXPECT_LT(gap, 0.1 + 1.0 / 60.0);
        }
    }
    EXPECT_EQ(EventValues("GetCheckUrl"), (std::vector<std::string>{"0"}));
}

} // namespace
} // namespace bb::test
