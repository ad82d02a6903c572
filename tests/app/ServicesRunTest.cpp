/*
 * Plays the real game headless in scratch folders and checks how its online parameters, reminders,
 * journal and ball tables hold up when the server is gone, the tables come from an earlier run, or
 * the service files cannot be written. A test first writes the parameter files, then runs the game
 * with its log kept, and only then reads the evidence: phrases counted in the log, the JSON
 * summary on the output, and files left in the data folder. What passes from one run to the next
 * goes through that data folder, so runs meant to share state must be given the same one.
 */
#include "app/GameProcess.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"
#include "support/DevServerProcess.h"
#include "support/JsonLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <regex>
#include <string>

namespace bb::test {
namespace {

// Counts occurrences rather than lines: the search resumes one character after each hit, so a
// phrase found twice on one line counts as 2. A fragment that ends in "\n" is tied to the end of
// its line, so "selected num: 1\n" does not match "selected num: 12".
int CountLines(const std::string& text, const std::string& fragment)
{
    int n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++n;
    return n;
}

TEST(ServicesRunTest, ASecondRunWithoutTheServerStillHasTheLastGoodParameters)
{
    ScratchDir dir;
    // The four entries here are the 4 that both runs must report in their logs, so adding one
    // means changing those expected texts too.
    const nlohmann::json params{{"ad_provider", "admob=1;own=1"},
                                {"notification", "exe=1;timespan=1,200"},
                                {"app_opts", "rate_pop=4"},
                                {"ip_filter", "exe=1;check={{base}}/check"}};
    ASSERT_TRUE(Files::WriteAtomic(dir / "served.json", params.dump()));
    DevServerProcess server(dir / "requests.jsonl", {"--params", dir / "served.json"});
    ASSERT_TRUE(server.Ok());
    const std::string data = dir / "data";
    // Built once, while the server is up, so the second run uses the same data folder and asks the
    // same address, which by then no longer answers.
    const std::string run = "--headless --frames 60000 --summary --data-dir " + data + " --online-params " +
                            server.Base() + "/params";

    const RunResult first = RunGameLogged(run, dir / "first.log");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const std::string firstLog = Files::ReadAll(dir / "first.log").data;
    ASSERT_EQ(CountLines(firstLog, "DesktopOnlineConfigAgent 4 parameters from"), 1) << firstLog;
    EXPECT_EQ(CountLines(firstLog, "DelayInitAdConf chekcUrl resp: 0"), 1);
    // The journal carries on across runs in one data folder, so this count is the index of the
    // second run's first line.
    const size_t firstJournal = JsonLines(data + "/analytics.jsonl").size();
    // The server must be gone before the second run, or that run would fetch the parameters
    // instead of falling back on the kept ones.
    server.Stop();

    const RunResult second = RunGameLogged(run, dir / "second.log");
    ASSERT_EQ(second.exitCode, 0) << second.out;
    const std::string log = Files::ReadAll(dir / "second.log").data;
    EXPECT_EQ(CountLines(log, "serving 4 parameters kept from an earlier run"), 1) << log;
    EXPECT_EQ(CountLines(log, "DesktopOnlineConfigAgent fetch from"), 1) << "the fetch fails and is logged";
    EXPECT_EQ(CountLines(log, "ParseProvider providerStr = admob=1;own=1"), 1);
    // The line break straight after "= " picks out a poll that found no value yet.
    EXPECT_EQ(CountLines(log, "ParseProvider providerStr = \n"), 0) << "ready at the very first poll";
    EXPECT_EQ(CountLines(log, "SetNotifications timespan count: 2"), 1);
    EXPECT_EQ(CountLines(log, "DelayInitAdConf chekcUrl resp:"), 0) << "no check server: no answer";

    // The second run's own journal lines: its first parameter read already has the value, and no
    // check answer was reported.
    const auto journal = JsonLines(data + "/analytics.jsonl");
    ASSERT_GT(journal.size(), firstJournal);
    // Stays true until a read of "ad_provider" turns up, so the check after the loop fails if the
    // second run never asked for it. Later reads of the key are not compared.
    bool firstRead = true;
    for (size_t i = firstJournal; i < journal.size(); ++i) {
        const auto& line = journal[i];
        if (line["call"] == "getConfigParams" && line["key"] == "ad_provider" && firstRead) {
            EXPECT_EQ(line["value"], "admob=1;own=1");
            firstRead = false;
        }
        EXPECT_NE(line["key"], "GetCheckUrl");
    }
    EXPECT_FALSE(firstRead);
    // The "timespan=1,200" parameter gives two reminders, counted in hours: 1 * 3600 = 3600
    // seconds and 200 * 3600 = 720000 seconds.
    const auto reminders = nlohmann::json::parse(Files::ReadAll(data + "/reminders.json").data)["reminders"];
    ASSERT_EQ(reminders.size(), 2u);
    EXPECT_EQ(reminders[0]["seconds"], 3600);
    EXPECT_EQ(reminders[1]["seconds"], 720000);
}

TEST(ServicesRunTest, OnlineBallTablesOfSingleBallsShootOnlySingleBalls)
{
    ScratchDir dir;
    const nlohmann::json single{{"ad_provider", "own=1"},
                                {"game_ball_opts", "ball=1/100/100/100/0;shoot=45/100/1.7/2.5/3.8/4.3/90/30/-5"}};
    ASSERT_TRUE(Files::WriteAtomic(dir / "single.json", single.dump()));
    const std::string common = "--headless --autoplay --frames 20000 --seed 3 --summary ";
    // The tables are kept from an earlier run, as on a phone that fetched them before: the file
    // is read again on a worker thread, which a busy machine can hold past the first volley.
    std::filesystem::create_directories(dir / "a");
    // The recorded source is the same path that the run passes to --online-params, and the two
    // parameters are the 2 that the log must say were kept.
    ASSERT_TRUE(Files::WriteAtomic(dir / "a/online_params.json",
                                   nlohmann::json{{"source", std::string(dir / "single.json")}, {"params", single}}.dump()));

    // The / of the scratch folder binds tighter than +, so each path is complete before it is
    // joined to the text around it.
    const RunResult run = RunGameLogged(common + "--data-dir " + dir / "a" + " --online-params " + dir / "single.json",
                                        dir / "single.log");
    ASSERT_EQ(run.exitCode, 0);
    const nlohmann::json summary = LastJsonLine(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_GE(summary["games"].get<int>(), 1);
    EXPECT_GT(summary["shots"].get<int>(), 20);
    const std::string log = Files::ReadAll(dir / "single.log").data;
    const int draws = CountLines(log, "Strategy FillBalls");
    // Without a draw the next check would hold as 0 == 0 and prove nothing.
    EXPECT_GT(draws, 0);
    EXPECT_EQ(CountLines(log, "selected num: 1\n"), draws) << "every volley drawn is a single ball";
    EXPECT_EQ(CountLines(log, "Strategy online tables incomplete"), 0) << "the online tables were used";
    EXPECT_EQ(CountLines(log, "serving 2 parameters kept from an earlier run"), 1);

    // The same run without the tables draws volleys of several balls.
    const RunResult plain = RunGameLogged(common + "--data-dir " + dir / "b", dir / "plain.log");
    // Same seed and frames in a folder of its own, so no kept tables reach it. At least one draw
    // must select something other than one ball, which shows that the count above can tell the two
    // apart.
    ASSERT_EQ(plain.exitCode, 0);
    const std::string plainLog = Files::ReadAll(dir / "plain.log").data;
    EXPECT_LT(CountLines(plainLog, "selected num: 1\n"), CountLines(plainLog, "Strategy FillBalls"));
}

TEST(ServicesRunTest, TheGamePlaysOnWhenItsServiceFilesCannotBeWritten)
{
    ScratchDir dir;
    const std::string data = dir / "data";
    // A folder standing where a file should go makes every write to that name fail, whatever
    // rights the user running the test has. This also creates the data folder itself.
    for (const char* name : {"analytics.jsonl", "reminders.json", "online_params.json"})
        std::filesystem::create_directories(data + "/" + name);
    ASSERT_TRUE(Files::WriteAtomic(dir / "params.json", R"({"ad_provider":"own=1"})"));
    const RunResult run = RunGameLogged("--headless --autoplay --frames 6000 --seed 5 --summary --data-dir " + data +
                                            " --online-params " + dir / "params.json",
                                        dir / "run.log");
    ASSERT_EQ(run.exitCode, 0);
    const nlohmann::json summary = LastJsonLine(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_GT(summary["shots"].get<int>(), 0);
    const std::string log = Files::ReadAll(dir / "run.log").data;
    EXPECT_EQ(CountLines(log, "DesktopAgentJournal cannot write"), 1) << "said once, not on every call";
    // No "notification" parameter is served here, yet three timespans are still set; saving them
    // is what fails next.
    EXPECT_EQ(CountLines(log, "SetNotifications timespan count: 3"), 1);
    EXPECT_GE(CountLines(log, "DesktopReminderPlugin reminders not saved"), 1);
    EXPECT_EQ(CountLines(log, "not kept for the next run"), 1);
}

} // namespace
} // namespace bb::test
