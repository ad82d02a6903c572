/*
 * Checks how the online parameters travel from a source, a file or a web address, into the set
 * that GetConfigParams serves, and from there into a kept file for the next run. Agents made by
 * one test share the scratch folder, the kept file and the journal, so destroying one and making
 * another stands for a restart. A fetch advances while the engine steps frames, which is why the
 * tests wait by running frames until a condition holds. The two parameterised groups first keep a
 * good set, then feed a bad source or answer and expect the good set to survive unchanged.
 */
#include "device/DesktopOnlineConfigAgent.h"

#include "device/DesktopActivity.h"
#include "device/DesktopAgentJournal.h"
#include "engine/TestCaseName.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "support/EngineFrames.h"
#include "support/JsonLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#if defined(BB_TEST_HTTPLIB)
#include "device/ParamServer.h"
#endif

#include <sys/stat.h>

#include <chrono>
#include <functional>

namespace bb {
namespace {

using namespace std::chrono_literals;
using Agent = DesktopOnlineConfigAgent;

// Gives the call names in the order they were journalled. A line without a call becomes "?", so it
// still takes up its position.
std::vector<std::string> Calls(const std::string& path)
{
    std::vector<std::string> calls;
    for (const auto& line : test::JsonLines(path))
        calls.push_back(line.value("call", "?"));
    return calls;
}

// Members are destroyed in reverse order, so the scratch folder, declared first, outlives the
// journal and the engine. Agents are locals of the tests and are gone before any of these.
class OnlineConfigAgentTest : public ::testing::Test {
protected:
    // Hands each agent the same kept file and journal. A test that needs another place for the
    // kept file has to build its Agent directly.
    std::unique_ptr<Agent> MakeAgent(const std::string& source, Agent::Options options = {})
    {
        return std::make_unique<Agent>(source, Cache(), journal, options);
    }
    std::string Cache() const { return dir / Agent::kCacheFileName; }
    // Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    std::string Write(const std::string& name, const std::string& text)
    {
        EXPECT_TRUE(Files::WriteAtomic(dir / name, text));
        return dir / name;
    }
    // Steps frames (waiting for the network or the disk between them) until `done`; false when
    // it never happens within a generous bound.
    bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s)
    {
        return test::FramesUntil(engine, done, limit);
    }
    // True means that the fetch has ended, not that it succeeded. Tests of bad sources rely on
    // this and look at the served parameters and the log for the outcome.
    bool Fetch(Agent& agent)
    {
        agent.UpdateOnlineConfig(activity);
        return FramesUntil([&] { return !agent.IsFetching(); });
    }

    test::ScratchDir dir;
    std::shared_ptr<DesktopAgentJournal> journal = std::make_shared<DesktopAgentJournal>(dir / "analytics.jsonl");
    DesktopActivity activity{"com.bounceback.test", "Test", {}};
    Engine engine;
};

TEST_F(OnlineConfigAgentTest, AFileSetIsReadInTheBackgroundAndKeptForTheNextRun)
{
    const std::string file = Write("params.json", R"({"ad_provider":"admob=1;own=1","app_opts":"rate_pop=2"})");
    auto agent = MakeAgent(file);
    EXPECT_EQ(agent->GetConfigParams(activity, "ad_provider"), "") << "nothing before the agent is told to fetch";
    agent->UpdateOnlineConfig(activity);
    // The condition itself calls GetConfigParams once a frame, and each call is journalled. That
    // is why the journal is checked below for at least 3 lines and searched for "fetched" without
    // a fixed position.
    ASSERT_TRUE(FramesUntil([&] { return agent->GetConfigParams(activity, "ad_provider") == "admob=1;own=1"; }));
    EXPECT_EQ(agent->GetConfigParams(activity, "app_opts"), "rate_pop=2");
    EXPECT_EQ(agent->GetConfigParams(activity, "missing"), "");

    const std::vector<std::string> calls = Calls(dir / "analytics.jsonl");
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "getConfigParams");
    EXPECT_EQ(calls[1], "updateOnlineConfig");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "fetched"), calls.end());

    // The next run serves the kept set from its start, before (and without) any fetch.
    agent.reset();
    // The source does not exist and no update is asked for, so the value can come from the kept
    // file alone.
    auto next = MakeAgent(dir / "gone.json");
    EXPECT_EQ(next->GetConfigParams(activity, "ad_provider"), "admob=1;own=1");
}

TEST_F(OnlineConfigAgentTest, AFreshSetReplacesTheKeptOneWhole)
{
    Write("old.json", R"({"a":"1","b":"2"})");
    // Leaves a and b in the kept file, so the second agent starts with both.
    auto first = MakeAgent(dir / "old.json");
    ASSERT_TRUE(Fetch(*first));
    first.reset();
    auto second = MakeAgent(Write("new.json", R"({"a":"3"})"));
    EXPECT_EQ(second->GetConfigParams(activity, "b"), "2") << "kept set until the fresh one arrives";
    ASSERT_TRUE(Fetch(*second));
    EXPECT_EQ(second->GetConfigParams(activity, "a"), "3");
    EXPECT_EQ(second->GetConfigParams(activity, "b"), "") << "a parameter the fresh set lacks is gone";
    second.reset();
    // The kept file holds a=3 at this point, yet an agent with an empty source does not serve it.
    EXPECT_EQ(MakeAgent("")->GetConfigParams(activity, "a"), "") << "without a source nothing kept is served";
}

// Every kind of bad fetch is logged and leaves the set being served as it was.
struct BadSource {
    const char* name;
    // Run inside the test and not when the table is built, since the scratch folder exists just
    // for the length of a test.
    std::function<std::string(test::ScratchDir&)> make;
};

// 2u << 20 is 2 * 1048576, or 2097152 bytes.
const std::string kTwoMegabytes(2u << 20, ' ');

// The entries fail at different steps: opening, reading, parsing, the shape of the document, or
// the address itself. Two would hang a plain reader: opening a pipe for reading waits for a
// writer, and /dev/zero has no end. The too large file is well-formed JSON with a string value, so
// its size is the one thing against it.
const BadSource kBadFiles[] = {
    {"missing", [](test::ScratchDir& d) { return d / "missing.json"; }},
    {"directory", [](test::ScratchDir& d) { return d.Path(); }},
    {"pipe_without_writer",
     [](test::ScratchDir& d) {
         ::mkfifo((d / "fifo").c_str(), 0600);
         return d / "fifo";
     }},
    {"too_large",
     [](test::ScratchDir& d) {
         (void)Files::WriteAtomic(d / "big.json", "{\"a\":\"" + kTwoMegabytes + "\"}");
         return d / "big.json";
     }},
    {"array",
     [](test::ScratchDir& d) {
         (void)Files::WriteAtomic(d / "x.json", R"(["ad_provider","own=1"])");
         return d / "x.json";
     }},
    {"number_value",
     [](test::ScratchDir& d) {
         (void)Files::WriteAtomic(d / "x.json", R"({"ad_provider":"own=1","times":3})");
         return d / "x.json";
     }},
    {"not_json",
     [](test::ScratchDir& d) {
         (void)Files::WriteAtomic(d / "x.json", "ad_provider=own=1");
         return d / "x.json";
     }},
    {"nested_deeply",
     [](test::ScratchDir& d) {
         (void)Files::WriteAtomic(d / "x.json", std::string(200000, '[') + std::string(200000, ']'));
         // Balanced brackets 200000 deep, 400000 bytes in all; a reader that calls itself once per
         // level could run out of stack on this.
         return d / "x.json";
     }},
    {"unknown_scheme", [](test::ScratchDir&) { return std::string("ftp://127.0.0.1/params.json"); }},
    {"no_host", [](test::ScratchDir&) { return std::string("http://"); }},
    {"port_zero_no_host", [](test::ScratchDir&) { return std::string("https://:0/x"); }},
    {"broken_host", [](test::ScratchDir&) { return std::string("http://exa[mple/"); }},
    {"device", [](test::ScratchDir&) { return std::string("/dev/zero"); }},
};

class BadFileTest : public OnlineConfigAgentTest, public ::testing::WithParamInterface<BadSource> {};

TEST_P(BadFileTest, IsLoggedAndChangesNothing)
{
    Write("good.json", R"({"ad_provider":"own=1"})");
    auto good = MakeAgent(dir / "good.json");
    // Puts ad_provider=own=1 into the kept file, which the agent under test then starts from.
    ASSERT_TRUE(Fetch(*good));
    good.reset();

    // Built before the log capture starts, so the capture holds what the agent says and nothing
    // from the setup.
    const std::string source = GetParam().make(dir);
    LogCapture log;
    auto agent = MakeAgent(source);
    ASSERT_TRUE(Fetch(*agent)) << "a bad source never holds the fetch (or a frame) for long";
    EXPECT_EQ(agent->GetConfigParams(activity, "ad_provider"), "own=1");
    EXPECT_EQ(agent->CurrentParams().size(), 1u);
    // Two wordings are accepted, because a source can fail during a fetch or be turned down as one
    // that is never fetched.
    EXPECT_TRUE(log.Contains("failed") || log.Contains("never fetched")) << source;
    agent.reset();
    // Nothing is served without a source, but the kept file stays: the next agent, which has not
    // fetched either, still reads own=1 from it.
    EXPECT_EQ(MakeAgent("")->CurrentParams().size(), 0u);
    EXPECT_EQ(MakeAgent(dir / "good.json")->GetConfigParams(activity, "ad_provider"), "own=1")
        << "the kept set is untouched";
}

INSTANTIATE_TEST_SUITE_P(Sources, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& i) { return test::CaseName(i.index, i.param.name); });

TEST_F(OnlineConfigAgentTest, ParametersOverTheLimitsAreLeftOutOfAGoodSet)
{
    // Four parameters go in and one comes out. A value one byte over its limit, a name one byte
    // over its limit and an empty name are each dropped alone, without refusing the set.
    nlohmann::json set;
    set["ok"] = "1";
    set["huge"] = std::string(Agent::kMaxValueBytes + 1, 'x');
    set[std::string(Agent::kMaxNameBytes + 1, 'n')] = "1";
    set[""] = "1";
    LogCapture log;
    auto agent = MakeAgent(Write("p.json", set.dump()));
    ASSERT_TRUE(Fetch(*agent));
    EXPECT_EQ(agent->GetConfigParams(activity, "ok"), "1");
    EXPECT_EQ(agent->GetConfigParams(activity, "huge"), "");
    EXPECT_EQ(agent->CurrentParams().size(), 1u);
    EXPECT_TRUE(log.Contains("\"huge\"")) << "the log names what was left out";
}

TEST_F(OnlineConfigAgentTest, ASetThatCannotBeKeptIsStillServed)
{
    ASSERT_TRUE(Files::WriteAtomic(dir / "file", "x"));
    LogCapture log;
    // Built directly because MakeAgent fixes the place of the kept file. Here its folder is a
    // plain file, so saving fails while the fetched set stays usable in memory.
    Agent agent(Write("p.json", R"({"a":"1"})"), dir / "file/online_params.json", journal);
    ASSERT_TRUE(Fetch(agent));
    EXPECT_EQ(agent.GetConfigParams(activity, "a"), "1");
    EXPECT_TRUE(log.Contains("not kept for the next run"));
}

TEST_F(OnlineConfigAgentTest, TemporariesThatKilledRunsLeftBesideTheKeptSetAreRemoved)
{
    // What counts is the kept file's own name in front of the suffix. The same suffix after
    // params.json belongs to something else and must stay.
    const std::string left = Cache() + ".tmp-4242-0";
    ASSERT_TRUE(Files::WriteAtomic(left, "{\"par"));
    ASSERT_TRUE(Files::WriteAtomic(dir / "params.json.tmp-4242-0", "not ours"));
    auto agent = MakeAgent(Write("p.json", R"({"a":"1"})"));
    // Checked before any fetch, so making the agent is enough to clear the leftover away.
    EXPECT_FALSE(Files::Exists(left));
    EXPECT_TRUE(Files::Exists(dir / "params.json.tmp-4242-0"));
}

TEST_F(OnlineConfigAgentTest, ABrokenKeptFileIsIgnored)
{
    // This is valid JSON, but 7 is not a string. The whole kept set is then ignored, not just the
    // one parameter.
    ASSERT_TRUE(Files::WriteAtomic(Cache(), R"({"params":{"a":7}})"));
    LogCapture log;
    auto agent = MakeAgent(dir / "none.json");
    EXPECT_TRUE(agent->CurrentParams().empty());
    EXPECT_TRUE(log.Contains("unusable"));
}

#if defined(BB_TEST_HTTPLIB)

TEST_F(OnlineConfigAgentTest, AnAddressIsFetchedThroughTheFrameLoop)
{
    test::ParamServer server;
    server.Answer(R"({"ad_provider":"fb=1"})");
    // With the answer held back, the 30 frames below show that a fetch in progress does not block
    // the frame loop.
    server.Hold();
    auto agent = MakeAgent(server.Url());
    agent->UpdateOnlineConfig(activity);
    test::StepFrames(engine, 30, 1ms);
    EXPECT_TRUE(agent->IsFetching()) << "the server holds its answer; the frames go on";
    EXPECT_EQ(agent->GetConfigParams(activity, "ad_provider"), "");
    agent->UpdateOnlineConfig(activity); // a second update while one is under way starts nothing
    server.Release();
    ASSERT_TRUE(FramesUntil([&] { return !agent->IsFetching(); }));
    EXPECT_EQ(agent->GetConfigParams(activity, "ad_provider"), "fb=1");
    // One request for two updates: the second call came while the first fetch was still under way.
    EXPECT_EQ(server.Requests(), 1);
}

struct BadAnswer {
    const char* name;
    int status;
    std::string body;
    // When set, the server keeps the answer back until the fetch is over, so the time-out has to
    // end it.
    bool held;
};

class BadAnswerTest : public OnlineConfigAgentTest, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(BadAnswerTest, IsLoggedAndChangesNothing)
{
    test::ParamServer server;
    server.Answer(R"({"a":"good"})");
    auto first = MakeAgent(server.Url());
    ASSERT_TRUE(Fetch(*first));
    first.reset();

    server.Answer(GetParam().body, GetParam().status);
    if (GetParam().held)
        server.Hold();
    LogCapture log;
    Agent::Options quick;
    // Short enough that the stalled case ends well within the 20 seconds that Fetch allows.
    quick.timeout = 400ms;
    auto agent = MakeAgent(server.Url(), quick);
    ASSERT_TRUE(Fetch(*agent));
    // Comes after the fetch has ended. Released earlier, the held answer could arrive in time and
    // be taken as a good one.
    server.Release();
    EXPECT_EQ(agent->GetConfigParams(activity, "a"), "good");
    EXPECT_TRUE(log.Contains("failed"));
    const std::vector<std::string> calls = Calls(dir / "analytics.jsonl");
    // The GetConfigParams call above may have added the last line; in that case the line before it
    // is the one to look at.
    EXPECT_EQ(calls.back() == "getConfigParams" ? calls[calls.size() - 2] : calls.back(), "fetchFailed");
}

// The body sent with status 500 is a proper set, so the status alone must refuse it. The answer
// "a" is valid JSON but no object, and 3u << 20 makes a body of 3145728 bytes.
INSTANTIATE_TEST_SUITE_P(Answers, BadAnswerTest,
                         ::testing::Values(BadAnswer{"not_found", 404, "{}", false},
                                           BadAnswer{"server_error", 500, R"({"a":"bad"})", false},
                                           BadAnswer{"garbage", 200, "\x01\x02<html>", false},
                                           BadAnswer{"string", 200, R"("a")", false},
                                           BadAnswer{"over_the_cap", 200, std::string(3u << 20, 'z'), false},
                                           BadAnswer{"stalls_past_the_time_out", 200, R"({"a":"late"})", true}),
                         [](const auto& i) { return test::CaseName(i.index, i.param.name); });

#endif

} // namespace
} // namespace bb
