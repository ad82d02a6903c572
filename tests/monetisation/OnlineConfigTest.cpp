/*
 * Puts the ad manager on an emulated phone and checks what its readers return for given online
 * parameters. A test writes the parameters to a file or serves them over HTTP, and Start passes
 * that path or address to the device. Frames are then stepped until the configuration is ready,
 * because a poll fills it some time after Init returns. Two tables cover the parsing rules and the
 * limits on coin amounts, while the single tests cover start order, late arrival and missing
 * parameters. Files the device writes are looked up in the fixture's scratch folder, so they
 * belong to that test alone.
 */
#include "monetisation/ServicesFixture.h"

#include "monetisation/AdConfig.h"

#include "device/DesktopOnlineConfigAgent.h"
#include "device/ParamServer.h"
#include "engine/TestCaseName.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bb::test {
namespace {

using Pairs = Utils::ParamList;

// The cast gives null when no agent is installed or it is of another type, and the callers
// dereference the result unchecked, so call this only after Start.
DesktopOnlineConfigAgent* Agent() { return dynamic_cast<DesktopOnlineConfigAgent*>(DeviceBridge::GetOnlineConfig()); }

class OnlineConfigTest : public ServicesFixture {};

TEST_F(OnlineConfigTest, TheAgentsStartInThePhonesOrderBeforeAnyParameterIsRead)
{
    AdSdk* sdk = Start(WriteParams({{"ad_provider", "own=1"}}));
    ASSERT_TRUE(UntilReady(sdk));
    const auto journal = Journal();
    std::vector<std::string> calls;
    // Each journal line is reduced to a name such as "game.init"; the order of the lines stands
    // for the order of the calls.
    for (const auto& line : journal)
        calls.push_back(line.value("agent", "") + "." + line.value("call", ""));
    const std::vector<std::string> start{"game.init", "game.setDebugMode", "config.getInstance",
                                         "config.updateOnlineConfig", "config.setDebugMode"};
    // Must stop the test here: with fewer calls than expected, begin() + start.size() below would
    // run past the end.
    ASSERT_GE(calls.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + start.size()), start);
    // The indexes 0, 1 and 4 follow the positions in the start list above, so a change to that
    // list has to be carried over here.
    EXPECT_EQ(journal[0]["key"], kPackageId);
    EXPECT_EQ(journal[1]["value"], "true");
    EXPECT_EQ(journal[4]["value"], "true");
    // The five leading calls are already fixed and contain no read, so finding one anywhere means
    // it came after them.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "config.getConfigParams"), calls.end());
}

TEST_F(OnlineConfigTest, WithoutADeviceNoAgentIsStartedAndEveryDefaultHolds)
{
    AdSdk* sdk = AdSdk::Instance();
    // Init is called directly instead of through Start, which would install the device this test
    // has to do without.
    sdk->Init(GameObject::Create("Canvas"));
    // At sixty frames a second this is five seconds, long enough for several of the one-second
    // polls had they been running.
    Frames(300);
    EXPECT_EQ(sdk->GetAdConfig(), nullptr);
    EXPECT_FALSE(Files::Exists(dir / "analytics.jsonl"));
    EXPECT_FALSE(Files::Exists(dir / "reminders.json"));
    EXPECT_EQ(sdk->GetOnlineParam("ad_provider"), "");
}

// One row of the parameter table: the parameters that arrive and what the readers then say.
struct ParamCase {
    const char* name;
    // Written to the file as a JSON object, each parameter name mapped to one unparsed string.
    nlohmann::json params;
    // Runs once the configuration is ready, so a check may dereference GetAdConfig() without
    // testing it.
    std::function<void(const AdSdk&)> check;
};

// The rows share one grammar: a value is split at ";" into entries, and an entry counts only if
// "=" splits it into exactly two parts. Whether the first or the last duplicate wins differs
// between parameters, so each has its own row.
const ParamCase kParamCases[] = {
    {"providers_in_order", {{"ad_provider", "admob=1;fb=0;own=1"}},
     [](const AdSdk& sdk) {
         // Order follows the string and only the value 1 admits a provider: "admob=1;fb=0;own=1"
         // leaves admob and own.
         EXPECT_EQ(sdk.GetAdConfig()->providers, (std::vector<std::string>{"admob", "own"}));
         EXPECT_TRUE(sdk.IsShowProvider("own"));
         EXPECT_FALSE(sdk.IsShowProvider("fb"));
         EXPECT_FALSE(sdk.IsShowProvider("Admob")) << "exact and case-sensitive";
     }},
    {"empty_entry_and_no_equals", {{"ad_provider", "admob=1;;fb"}},
     [](const AdSdk& sdk) { EXPECT_EQ(sdk.GetAdConfig()->providers, (std::vector<std::string>{"admob"})); }},
    {"two_equals_gives_no_pair", {{"ad_provider", "a=b=c"}},
     [](const AdSdk& sdk) {
         EXPECT_TRUE(sdk.IsAdConfInited()) << "a non-empty value makes the configuration ready";
         EXPECT_TRUE(sdk.GetAdConfig()->providers.empty());
     }},
    {"leading_space_is_part_of_the_key", {{"ad_provider", " admob=1"}},
     [](const AdSdk& sdk) {
         // Keys are not trimmed, so " admob" and "admob" are different providers.
         EXPECT_EQ(sdk.GetAdConfig()->providers, (std::vector<std::string>{" admob"}));
         EXPECT_FALSE(sdk.IsShowProvider("admob"));
     }},
    {"duplicates_stay", {{"ad_provider", "own=1;own=1;fb=yes"}},
     [](const AdSdk& sdk) { EXPECT_EQ(sdk.GetAdConfig()->providers, (std::vector<std::string>{"own", "own"})); }},
    {"ad_opts_last_wins", {{"ad_provider", "own=1"}, {"ad_opts", "banner_on=1;full_on=0;rewardedvideo_on=1;banner_on=2"}},
     [](const AdSdk& sdk) {
         // The later banner_on=2 replaces banner_on=1, and 2 does not count as on.
         EXPECT_FALSE(sdk.GetAdConfig()->showBanner);
         EXPECT_FALSE(sdk.GetAdConfig()->showInterstitial);
         EXPECT_TRUE(sdk.GetAdConfig()->showRewardedVideo);
     }},
    {"full_opts_extra_absent", {{"ad_provider", "own=1"}},
     [](const AdSdk& sdk) {
         const AdConfig& c = *sdk.GetAdConfig();
         // With the whole parameter absent the numbers stay 0; the fallbacks 3, 100 and 10 in the
         // next row apply when the parameter is present but its values are unusable.
         EXPECT_EQ(c.showInterval, 0);
         EXPECT_EQ(c.showVideoTimes, 0);
         EXPECT_EQ(c.menuVideoInterval, 0);
         EXPECT_EQ(c.delay, 0);
         EXPECT_FALSE(c.showBanner);
     }},
    {"full_opts_extra_not_integers",
     {{"ad_provider", "own=1"}, {"full_opts_extra", "times=x;video_cap=x;video_menu=4.5;delay=x"}},
     [](const AdSdk& sdk) {
         const AdConfig& c = *sdk.GetAdConfig();
         EXPECT_EQ(c.showInterval, 3);
         EXPECT_EQ(c.showVideoTimes, 100);
         // 4.5 is refused as a whole and not cut down to 4, so the fallback 10 applies.
         EXPECT_EQ(c.menuVideoInterval, 10);
         EXPECT_EQ(c.delay, 0);
     }},
    {"full_opts_extra_values", {{"ad_provider", "own=1"}, {"full_opts_extra", "times=5;times=7;video_cap= 2 ;delay=4"}},
     [](const AdSdk& sdk) {
         EXPECT_EQ(sdk.GetAdConfig()->showInterval, 7) << "last wins";
         // Spaces around a number are accepted, unlike spaces in a key: " 2 " reads as 2.
         EXPECT_EQ(sdk.GetAdConfig()->showVideoTimes, 2);
         EXPECT_EQ(sdk.GetAdConfig()->delay, 4);
     }},
    {"app_opts_first_wins",
     {{"ad_provider", "own=1"},
      {"app_opts", "rate_pop=2;rate_pop=5;ad_reward=25;download_reward=x;force_redirect=1;redirect_url=http://r/"}},
     [](const AdSdk& sdk) {
         // Here the first duplicate wins, giving 2 and not 5, the opposite of full_opts_extra.
         EXPECT_EQ(sdk.GetRatePopTimes(), 2);
         EXPECT_EQ(sdk.GetAdRewardNum(), 25);
         EXPECT_EQ(sdk.GetDownloadRewardNum(), 5);
         EXPECT_TRUE(sdk.IsForceRedirect());
         EXPECT_EQ(sdk.GetRedirectUrl(), "http://r/");
         // The row names neither switch, so these are their starting values: the video switch on,
         // ads after rating off.
         EXPECT_TRUE(sdk.GetVideoSwitch());
         EXPECT_FALSE(sdk.GetAdAfterRated());
     }},
    {"app_opts_defaults", {{"ad_provider", "own=1"}, {"app_opts", "ad_reward=x;force_redirect=2;rate_pop=x"}},
     [](const AdSdk& sdk) {
         EXPECT_EQ(sdk.GetRatePopTimes(), 0);
         EXPECT_EQ(sdk.GetAdRewardNum(), 10);
         EXPECT_EQ(sdk.GetDownloadRewardNum(), 5);
         // Only 1 turns the redirect on; the 2 sent here counts as off.
         EXPECT_FALSE(sdk.IsForceRedirect());
         EXPECT_EQ(sdk.GetRedirectUrl(), "");
     }},
    {"app_opts_read_once_switches", {{"ad_provider", "own=1"}, {"app_opts", "switch_menu=0;ad_after_rate=1"}},
     [](const AdSdk& sdk) {
         EXPECT_FALSE(sdk.GetVideoSwitch());
         EXPECT_TRUE(sdk.GetAdAfterRated());
     }},
    {"app_opts_switch_not_integer_keeps_current", {{"ad_provider", "own=1"}, {"app_opts", "switch_menu=off;ad_after_rate=x"}},
     [](const AdSdk& sdk) {
         // The same values as with no switch sent at all: text that is no integer leaves the
         // switch alone instead of turning it off.
         EXPECT_TRUE(sdk.GetVideoSwitch());
         EXPECT_FALSE(sdk.GetAdAfterRated());
     }},
    {"fb_share_last_wins", {{"ad_provider", "own=1"}, {"fb_share", "url=a;url=b"}},
     [](const AdSdk& sdk) { EXPECT_EQ(sdk.GetFbShareUrl(), "b"); }},
    {"fb_share_absent", {{"ad_provider", "own=1"}},
     [](const AdSdk& sdk) { EXPECT_EQ(sdk.GetFbShareUrl(), AdSdk::kDefaultShareUrl); }},
    {"ip_filter_absent_gate_on_no_check", {{"ad_provider", "own=1"}},
     [](const AdSdk& sdk) {
         // The gate is closed by default, and without an address there is no request that could
         // open it.
         EXPECT_TRUE(sdk.IsFilterIp());
         EXPECT_EQ(sdk.GetCheckUrl(), "");
         EXPECT_FALSE(sdk.IsCheckRequested());
     }},
    {"ip_filter_exe_0", {{"ad_provider", "own=1"}, {"ip_filter", "exe=0;check=http://127.0.0.1:9/check"}},
     [](const AdSdk& sdk) {
         EXPECT_FALSE(sdk.IsFilterIp());
         // With the gate off no request is made, even though an address was supplied.
         EXPECT_FALSE(sdk.IsCheckRequested());
     }},
    {"ip_filter_first_wins", {{"ad_provider", "own=1"}, {"ip_filter", "check=http://c;exe=1;exe=0;check=http://d"}},
     [](const AdSdk& sdk) {
         EXPECT_TRUE(sdk.IsFilterIp());
         EXPECT_EQ(sdk.GetCheckUrl(), "http://c");
     }},
    {"ip_filter_exe_other", {{"ad_provider", "own=1"}, {"ip_filter", "exe=2"}},
     [](const AdSdk& sdk) { EXPECT_FALSE(sdk.IsFilterIp()); }},
    {"url_with_equals_is_skipped",
     {{"ad_provider", "own=1"}, {"own_opts", "conf=http://a/x?b=c;icon_url=http://i/;pic_url=http://p/"}},
     [](const AdSdk& sdk) {
         // The conf address holds a second "=", so it splits into three parts and is dropped; the
         // entries after it survive in their order.
         EXPECT_EQ(sdk.GetAdConfig()->GetOwnOpts(), (Pairs{{"icon_url", "http://i/"}, {"pic_url", "http://p/"}}));
     }},
    {"getters_read_their_parameter",
     {{"ad_provider", "own=1"},
      {"banner_opts", "admob_b=3"},
      {"full_opts", "fb_f=2"},
      {"video_opts", "own2_v=1"},
      {"admob_ids", "admob_b=x;app_key=k"},
      {"notification", "exe=1"},
      {"app_opts", "k=v"}},
     [](const AdSdk& sdk) {
         const AdConfig& c = *sdk.GetAdConfig();
         EXPECT_EQ(c.GetBannerOpts(), (Pairs{{"admob_b", "3"}}));
         EXPECT_EQ(c.GetInterstitialOpts(), (Pairs{{"fb_f", "2"}}));
         EXPECT_EQ(c.GetVideoOpts(), (Pairs{{"own2_v", "1"}}));
         EXPECT_EQ(c.GetAdConfiguration("admob_ids"), (Pairs{{"admob_b", "x"}, {"app_key", "k"}}));
         EXPECT_EQ(c.GetNotification(), (Pairs{{"exe", "1"}}));
         EXPECT_EQ(sdk.GetRemoteConfig("app_opts"), (Pairs{{"k", "v"}}));
         // This row sends neither fb_share nor ip_filter, and a missing parameter reads as an
         // empty list.
         EXPECT_TRUE(c.GetFBShareOpts().empty());
         EXPECT_TRUE(c.GetIpFilterOpts().empty());
     }},
};

class ParamTableTest : public ServicesFixture, public ::testing::WithParamInterface<ParamCase> {};

TEST_P(ParamTableTest, ReadersFollowTheTable)
{
    AdSdk* sdk = Start(WriteParams(GetParam().params));
    ASSERT_TRUE(UntilReady(sdk));
    GetParam().check(*sdk);
}

INSTANTIATE_TEST_SUITE_P(Params, ParamTableTest, ::testing::ValuesIn(kParamCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

// One hostile coin amount of "app_opts" and what the game then pays: an amount from 1 to 1,000
// is paid as it is; anything else gets the built-in amount and one log line, however often the
// amount is read.
struct CoinCase {
    const char* name;
    const char* appOpts;
    // Expected even when the row does not name the amount: an absent ad_reward pays 10 and an
    // absent download_reward pays 5.
    int adReward;
    int downloadReward;
    const char* line; // "" for none
};

// Covers both ends of the range, the first values outside it and the limits of a 32-bit integer.
const CoinCase kCoinCases[] = {
    {"least", "ad_reward=1;download_reward=1", 1, 1, ""},
    {"most", "ad_reward=1000;download_reward=1000", 1000, 1000, ""},
    {"int_min", "ad_reward=-2147483648", 10, 5,
     "AdSdk \"ad_reward\" = -2147483648 is not a coin amount from 1 to 1000; using 10"},
    {"int_max", "ad_reward=2147483647", 10, 5,
     "AdSdk \"ad_reward\" = 2147483647 is not a coin amount from 1 to 1000; using 10"},
    {"zero", "download_reward=0", 10, 5, "AdSdk \"download_reward\" = 0 is not a coin amount from 1 to 1000; using 5"},
    {"one_past_the_most", "download_reward=1001", 10, 5,
     "AdSdk \"download_reward\" = 1001 is not a coin amount from 1 to 1000; using 5"},
    {"negative", "ad_reward=-5;download_reward=-1", 10, 5,
     "AdSdk \"ad_reward\" = -5 is not a coin amount from 1 to 1000; using 10"},
};

class CoinRewardTest : public ServicesFixture, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(CoinRewardTest, AmountsOutsideOneToAThousandGetTheBuiltInAmountAndOneLine)
{
    const CoinCase c = GetParam();
    AdSdk* sdk = Start(WriteParams({{"ad_provider", "own=1"}, {"app_opts", c.appOpts}}));
    ASSERT_TRUE(UntilReady(sdk));
    // Capturing starts after readiness, so the lines counted below come from the reads in the
    // loop.
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sdk->GetAdRewardNum(), c.adReward);
        EXPECT_EQ(sdk->GetDownloadRewardNum(), c.downloadReward);
    }
    int refused = 0;
    for (const LogCapture::Line& line : log.Lines())
        refused += line.text.find("is not a coin amount") != std::string::npos ? 1 : 0;
    // The view compares the text; comparing the bare pointers would not tell whether the line is
    // empty.
    if (std::string_view(c.line).empty()) {
        EXPECT_EQ(refused, 0);
        return;
    }
    EXPECT_TRUE(log.Contains(c.line)) << (log.Lines().empty() ? std::string() : log.Lines().front().text);
    // Counts the entries by their separator: "ad_reward=-5;download_reward=-1" has one ";" and so
    // expects two lines. This holds because a row that expects a line has all its amounts refused;
    // a row mixing a good and a bad amount would need another count.
    const int amounts = std::string_view(c.appOpts).find(';') == std::string_view::npos ? 1 : 2;
    EXPECT_EQ(refused, amounts) << "each refused amount is said once, not at every read";
}

INSTANTIATE_TEST_SUITE_P(Coins, CoinRewardTest, ::testing::ValuesIn(kCoinCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

TEST_F(OnlineConfigTest, ParametersThatArriveLateMakeItReadyAtTheNextPollAndAreNotReadAgain)
{
    ParamServer server;
    server.Answer(R"({"ad_provider":"fb=1;own=1","full_opts_extra":"times=4"})");
    // The answer is held before Start, so the first fetch cannot finish before the polls have been
    // counted.
    server.Hold();
    LogCapture log;
    AdSdk* sdk = Start(server.Url());
    const double started = Time::Now();
    // Ending at 5.5 seconds falls halfway between the fifth and the sixth poll, so the count of 5
    // does not hang on a single frame.
    while (Time::Now() - started < 5.5)
        engine.Frame();
    EXPECT_FALSE(sdk->IsAdConfInited());
    EXPECT_EQ(sdk->GetAdConfig()->parseCount, 5) << "one poll a second, the first one second in";
    // The waiting is said once, not at every poll.
    EXPECT_EQ(log.Count("ParseProvider: the online parameter \"ad_provider\" has not arrived"), 1);
    EXPECT_EQ(log.Count("ParseProvider providerStr = "), 0);
    EXPECT_EQ(log.Count("ParseAdOpts"), 0);

    server.Release();
    ASSERT_TRUE(FramesUntil([] { return !Agent()->IsFetching(); }));
    const double arrived = Time::Now();
    // The live parameter is readable as soon as the fetch ends, while the parsed configuration
    // still waits for its next poll.
    ASSERT_EQ(sdk->GetOnlineParam("ad_provider"), "fb=1;own=1");
    ASSERT_TRUE(UntilReady(sdk));
    const double ready = Time::Now();
    const double frame = 1.0 / 60.0;
    EXPECT_GT(ready, arrived);
    EXPECT_LE(ready - arrived, 1.0 + frame) << "at the first poll after the parameters arrived";
    // Taken from the run and not fixed at 6, since the number of frames the released answer needs
    // can vary.
    const int polls = sdk->GetAdConfig()->parseCount;
    EXPECT_EQ(log.Count("ParseProvider providerStr = fb=1;own=1"), 1);
    EXPECT_EQ(log.Count("ParseAdOpts adOptStr = "), 1);
    EXPECT_EQ(log.Count("ParseAdOpts adOptExtraStr = times=4"), 1);
    // Six polls, for instance, must mean six seconds, give or take 0.025.
    EXPECT_NEAR(ready - started, polls * 1.0, 1.5 * frame) << "ready at a poll, not between polls";
    EXPECT_EQ(sdk->GetAdConfig()->showInterval, 4);

    // A later set changes the live parameters but not what was read once.
    server.Answer(R"({"ad_provider":"admob=1","full_opts_extra":"times=9"})");
    Agent()->UpdateOnlineConfig(*DeviceBridge::GetActivity());
    ASSERT_TRUE(FramesUntil([] { return !Agent()->IsFetching(); }));
    // Three seconds, time for three more polls if polling had not stopped.
    Frames(180);
    EXPECT_EQ(sdk->GetOnlineParam("ad_provider"), "admob=1");
    EXPECT_EQ(sdk->GetAdConfig()->providers, (std::vector<std::string>{"fb", "own"}));
    EXPECT_FALSE(sdk->IsShowProvider("admob"));
    EXPECT_EQ(sdk->GetAdConfig()->showInterval, 4);
    EXPECT_EQ(sdk->GetAdConfig()->parseCount, polls) << "no poll after ready";
    EXPECT_EQ(log.Count("ParseProvider providerStr = "), 1);
}

TEST_F(OnlineConfigTest, NothingIsReadyAndNoReminderIsSetWithoutAdProvider)
{
    AdSdk* sdk = Start(WriteParams({{"app_opts", "rate_pop=3"}, {"notification", "exe=1;timespan=1"}}));
    // Waiting for the fetch to end makes this a case of a missing ad_provider and not of a late
    // one.
    ASSERT_TRUE(FramesUntil([] { return !Agent()->IsFetching(); }));
    const double started = Time::Now();
    while (Time::Now() - started < 5.5)
        engine.Frame();
    EXPECT_FALSE(sdk->IsAdConfInited());
    EXPECT_EQ(sdk->GetRatePopTimes(), 3) << "the other parameters are live all the same";
    // The notification parameter has arrived with exe=1, yet the reminder still depends on the
    // configuration becoming ready.
    EXPECT_FALSE(Files::Exists(dir / "reminders.json"));
}

} // namespace
} // namespace bb::test
