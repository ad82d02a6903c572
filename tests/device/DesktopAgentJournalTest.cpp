/*
 * Checks the journal that agents share: each call becomes one JSON object on its own line, in call
 * order. The first test drives two agents over one journal and compares each line, the second
 * kills a writing process to show that finished lines survive, and the third writes to a path that
 * cannot exist. The first two read the file back through Lines, which parses it line by line.
 */
#include "device/DesktopAgentJournal.h"

#include "device/DesktopActivity.h"
#include "device/DesktopAnalyticsAgent.h"
#include "device/DesktopEventAgent.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace bb {
namespace {

// Parsing runs with exceptions off, so a bad line gives a discarded value that is counted in
// broken, if the caller passed it, and then skipped. The last piece is read even without a closing
// newline, so a line cut short by a kill is counted too.
std::vector<nlohmann::json> Lines(const std::string& path, size_t* broken = nullptr)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(Files::ReadAll(path).data);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_discarded()) {
            if (broken)
                ++*broken;
            continue;
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

TEST(DesktopAgentJournal, EveryAgentCallIsOneLineWithItsCallKeyValueFrameAndTime)
{
    test::ScratchDir dir;
    // Both agents hold the same journal, so their lines land in one file in the order of the
    // calls.
    auto journal = std::make_shared<DesktopAgentJournal>(dir / "sub/analytics.jsonl");
    DesktopAnalyticsAgent game(journal);
    DesktopEventAgent second(journal);
    DesktopActivity activity("com.bounceback.test", "Test", {});
    AnalyticsAgent& agent = game;
    agent.Init(activity);
    agent.SetDebugMode(true);
    agent.OnPause(activity);
    agent.OnResume(activity);
    agent.OnEvent("ShowInterstitial", "admob");
    agent.OnEvent("OnlyKey");
    agent.OnEvent("EmptyValue", "");
    agent.OnEvent("quote\"key", "line\nbreak");
    agent.StartLevel("1");
    agent.FinishLevel("2");
    agent.FailLevel("3");
    second.OnEvent("UmengClickToWatchVideo", "False");

    const auto lines = Lines(dir / "sub/analytics.jsonl");
    // The value is JSON rather than text so that null and "" stay distinct: an event without a
    // value is written as null, one with an empty value as "".
    struct Expected {
        const char* agent;
        const char* call;
        const char* key;
        nlohmann::json value;
    };
    // Activity calls put the package id in the key and level calls put the level there, while the
    // debug flag goes into the value as the text "true".
    const std::vector<Expected> expected{
        {"game", "init", "com.bounceback.test", nullptr},
        {"game", "setDebugMode", "", "true"},
        {"game", "onPause", "com.bounceback.test", nullptr},
        {"game", "onResume", "com.bounceback.test", nullptr},
        {"game", "onEvent", "ShowInterstitial", "admob"},
        {"game", "onEvent", "OnlyKey", nullptr},
        {"game", "onEvent", "EmptyValue", ""},
        {"game", "onEvent", "quote\"key", "line\nbreak"},
        {"game", "startLevel", "1", nullptr},
        {"game", "finishLevel", "2", nullptr},
        {"game", "failLevel", "3", nullptr},
        {"event", "onEvent", "UmengClickToWatchVideo", "False"},
    };
    // The loop indexes both lists with the same counter, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i]["agent"], expected[i].agent);
        EXPECT_EQ(lines[i]["call"], expected[i].call);
        EXPECT_EQ(lines[i]["key"], expected[i].key);
        EXPECT_EQ(lines[i]["value"], expected[i].value);
        EXPECT_TRUE(lines[i]["frame"].is_number_unsigned());
        EXPECT_TRUE(lines[i]["time"].is_number_integer());
        // Twenty characters ending in Z fit a UTC date and time given to the whole second.
        const std::string utc = lines[i]["utc"];
        EXPECT_EQ(utc.size(), 20u);
        EXPECT_EQ(utc.back(), 'Z');
    }
}

TEST(DesktopAgentJournal, AKilledRunKeepsEveryLineWrittenBeforeTheKill)
{
    test::ScratchDir dir;
    const std::string path = dir / "analytics.jsonl";
    // The child sends one byte through this pipe once its first 500 lines are written, so the
    // parent kills it at a known point instead of after a guessed delay.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    constexpr int kLines = 500;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block: its second loop has no exit, so it cannot run on into the
    // parent's checks.
    if (child == 0) {
        DesktopAgentJournal journal(path);
        for (int i = 0; i < kLines; ++i)
            journal.Write("game", "onEvent", "Count", std::to_string(i));
        (void)!::write(ready[1], "x", 1);
        // Keep writing until killed, so the kill lands in the middle of the work.
        for (int i = kLines;; ++i)
            journal.Write("game", "onEvent", "Count", std::to_string(i));
    }
    ::close(ready[1]);
    // The parent has closed its own write end, so if the child dies early the read returns 0 and
    // the test fails instead of waiting forever.
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    // Waiting for the child makes sure nothing is still being written when the file is read.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    size_t broken = 0;
    const auto lines = Lines(path, &broken);
    EXPECT_EQ(broken, 0u) << "no torn line";
    // The child goes on writing until the kill arrives, so 500 is a lower bound. Its counter runs
    // on from one loop to the next, so line i must hold the value i.
    ASSERT_GE(lines.size(), static_cast<size_t>(kLines));
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i]["value"], std::to_string(i)) << "lines in order, none missing";
}

TEST(DesktopAgentJournal, AFolderThatCannotBeWrittenIsReportedOnceAndTheCallsGoOn)
{
    test::ScratchDir dir;
    // A regular file stands where the journal needs a folder, which fails whatever permissions the
    // user has.
    ASSERT_TRUE(Files::WriteAtomic(dir / "file", "not a folder"));
    DesktopAgentJournal journal(dir / "file/analytics.jsonl");
    LogCapture log;
    for (int i = 0; i < 5; ++i)
        journal.Write("game", "onEvent", "Lost", {});
    // Each lost write is counted, but only the first one is logged, so a lasting failure does not
    // flood the log.
    EXPECT_EQ(journal.FailedWrites(), 5);
    EXPECT_EQ(log.Count("cannot write"), 1);
}

} // namespace
} // namespace bb
