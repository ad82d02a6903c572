/*
 * Checks the game's "analytics" command, which reads the journal of reported events in a data
 * folder and sums it up by run, by game and by ad network. The first test writes a journal by
 * hand, so each expected number can be counted from the lines in it; the second gives the command
 * folders and arguments it must refuse, and the last compares its result with the summary of a
 * real autoplay run. The command runs in a child process and is judged by its exit code, its
 * output and its error log.
 */
#include "app/GameChild.h"
#include "app/GameProcess.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace bb::test {
namespace {

// Builds one journal line, ending in the newline that separates it from the next. A null value is
// written as JSON null, not as an empty string, which the summary must list as "(none)".
std::string Line(const std::string& agent, const std::string& call, const std::string& key, const char* value,
                 uint64_t frame)
{
    nlohmann::ordered_json line{{"agent", agent}, {"call", call}, {"key", key},
                                {"value", value ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr)},
                                {"frame", frame}, {"utc", "2027-01-05T02:00:00Z"}, {"time", 1798077600}};
    return line.dump() + "\n";
}

// An event of the "game" agent, the form in which starts, ends, continues and ads appear in the
// journal below.
std::string Event(const std::string& key, const char* value, uint64_t frame)
{
    return Line("game", "onEvent", key, value, frame);
}

// Two runs across the rotated older file and the current one: the first ends at its file's end,
// the second starts with its agent's start (its own frames count again). A torn line and a line
// that is no journal line are counted and skipped.
TEST(AnalyticsSummaryTest, RunsFunnelAdsAndEventsAcrossTheOlderAndTheCurrentFile)
{
    ScratchDir dir;
    // Game 1 ends three times because it is continued twice, at 950 and at 1600; only another
    // "start" opens a new game. The last line has no newline, so it stays cut off in the middle of
    // a word.
    std::string older = Line("game", "init", "com.bounceback.game", nullptr, 0) +
                        Event("UMENG_EVENT_GAME_EVENT_0", "start", 100) +   // game 1
                        Event("UMENG_EVENT_GAME_OVER_0", "ball:0,task%:0", 900) +
                        Event("UMENG_EVENT_GAME_EVENT_0", "gameover", 900) +
                        Event("ShowInterstitial", "admob", 910) +
                        Event("UMENG_EVENT_GAME_EVENT_0", "continue", 950) +
                        Event("UMENG_EVENT_GAME_EVENT_0", "gameover", 1500) +
                        Event("UMENG_EVENT_GAME_EVENT_0", "continuefree", 1600) + // the same game again
                        Event("ShowRewardedVideo", "vg5", 1610) +
                        Event("UMENG_EVENT_GAME_EVENT_0", "gameover", 2000) +
                        Event("UMENG_EVENT_GAME_EVENT_0", "start", 2100) +   // game 2
                        Event("UMENG_EVENT_GAME_EVENT_0", "finish", 2500) +
                        Event("UMENG_EVENT_GAME_EVENT_0", "nextlevel", 2600) +
                        "{\"agent\":\"game\",\"call\":\"onEv";                 // torn by a kill
    // The leading newline adds nothing to the line count: 14 lines in the older file and 9 here
    // give the 23 expected below. The array is valid JSON but no object, so it is the second
    // unreadable line.
    std::string current = "\n" + Line("game", "init", "com.bounceback.game", nullptr, 0) +
                          Line("config", "getConfigParams", "ad_provider", "admob=1", 60) +
                          Event("UmengClickToWatchVideo", "True", 70) +
                          Event("UMENG_EVENT_GAME_EVENT_1", "start", 80) +  // game 3
                          Event("ShowInterstitial", "admob", 90) +
                          Event("ShowInterstitial", "fb", 95) +
                          Event("UMENG_EVENT_GAME_EVENT_1", "continue", 99) +
                          "[1, 2, 3]\n" +
                          Line("event", "onEvent", "PlayGame", nullptr, 120);
    ASSERT_TRUE(Files::WriteAtomic(dir / "analytics.jsonl.1", older));
    ASSERT_TRUE(Files::WriteAtomic(dir / "analytics.jsonl", current));

    const RunResult json = RunGame("analytics " + dir.Path() + " --json");
    ASSERT_EQ(json.exitCode, 0) << json.out;
    // With exceptions turned off, bad output gives a discarded value, which the next check reports
    // together with the text.
    const nlohmann::json s = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(s.is_object()) << json.out;
    EXPECT_EQ(s["files"], (nlohmann::json{dir / "analytics.jsonl.1", dir / "analytics.jsonl"}));
    EXPECT_EQ(s["lines"], 23);
    EXPECT_EQ(s["unreadable_lines"], 2);
    // This must stop the test on failure, since indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(s["runs"].size(), 2u);
    EXPECT_EQ(s["runs"][0]["games"], 2);
    EXPECT_EQ(s["runs"][0]["continues"], 2);
    // Three "gameover" and one "finish". The UMENG_EVENT_GAME_OVER_0 line at frame 900 reports the
    // same end as the "gameover" beside it and is not counted again.
    EXPECT_EQ(s["runs"][0]["game_ends"], 4);
    EXPECT_EQ(s["runs"][0]["ads_shown"], 2);
    EXPECT_EQ(s["runs"][0]["last_frame"], 2600);
    EXPECT_EQ(s["runs"][1]["games"], 1);
    EXPECT_EQ(s["runs"][1]["events"], 6);
    // The agent's start, the parameter read and the six events; the array line belongs to no run's
    // count.
    EXPECT_EQ(s["runs"][1]["lines"], 8);
    // Continues are counted twice over: by kind, two paid (frames 950 and 99) and one after a
    // video, and by game, where game 1 counts once for its two, so games 1 and 3 make 2.
    EXPECT_EQ(s["funnel"], (nlohmann::json{{"started", 3},
                                           {"retried", 0},
                                           {"game_overs", 3},
                                           {"continued_paid", 2},
                                           {"continued_after_video", 1},
                                           {"games_continued", 2},
                                           {"finished", 1},
                                           {"next_level", 1}}));
    EXPECT_EQ(s["ads_shown"], (nlohmann::json{{"admob", {{"interstitials", 2}, {"rewarded_videos", 0}}},
                                              {"fb", {{"interstitials", 1}, {"rewarded_videos", 0}}},
                                              {"vg5", {{"interstitials", 0}, {"rewarded_videos", 1}}}}));
    EXPECT_EQ(s["events"]["UMENG_EVENT_GAME_EVENT_0"]["count"], 9);
    EXPECT_EQ(s["events"]["UMENG_EVENT_GAME_EVENT_0"]["values"]["gameover"], 3);
    EXPECT_EQ(s["events"]["PlayGame"]["values"]["(none)"], 1) << "the second agent's events count too";
    EXPECT_FALSE(s["events"].contains("ad_provider")) << "a parameter read is no event";

    const RunResult text = RunGame("analytics " + dir.Path());
    ASSERT_EQ(text.exitCode, 0);
    // The spaces are part of the check, so a changed column width fails here. 67% is 2 of 3 games,
    // rounded. The last fragment runs over a line break: "gameover", with 3 the most frequent
    // value, must come first under its event.
    for (const char* expected : {"Analytics journal: 23 lines (2 unreadable), 2 runs, 18 events",
                                 "  games started                      3\n",
                                 "  games that continued               2   67% of games started\n",
                                 "  continues                          3  (paid 2, after a video 1)\n",
                                 "  admob                    2               0\n",
                                 "  UMENG_EVENT_GAME_EVENT_0                       9\n    gameover"})
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;
}

// What cannot be summarised says why: no folder (a usage error), no journal, a journal that is
// a pipe (never waited on).
TEST(AnalyticsSummaryTest, AFolderWithoutAReadableJournalSaysWhy)
{
    ScratchDir dir;
    std::string log;
    RunResult r = RunGameKeepingLog("analytics " + (dir / "missing"), log);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(log.find("bounceback analytics: " + (dir / "missing") +
                       " is not a folder\nRun 'bounceback analytics --help' for usage.\n"),
              std::string::npos)
        << log;
    r = RunGameKeepingLog("analytics " + dir.Path(), log);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(log.find("has no analytics journal (analytics.jsonl)"), std::string::npos) << log;
    // Opening a pipe for reading blocks until something opens it for writing, and nothing here
    // does. The command is therefore started as a child with a limited wait, so that a hang
    // becomes a failure.
    ASSERT_EQ(::mkfifo((dir / "analytics.jsonl").c_str(), 0600), 0);
    GameChild pipe({"analytics", dir.Path()}, dir / "out", dir / "err");
    ASSERT_TRUE(pipe.Wait(30)) << "waited on a pipe";
    EXPECT_EQ(pipe.ExitCode(), 1);
    EXPECT_NE(pipe.Err().find("is not a regular file"), std::string::npos) << pipe.Err();
    r = RunGameKeepingLog("analytics --no-such-option", log);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(log.find("bounceback analytics: The following argument was not expected: --no-such-option"),
              std::string::npos)
        << log;
}

// The summary of a real run's journal agrees with the run's own count of its games.
TEST(AnalyticsSummaryTest, ARealAutoplayRunsJournalCountsItsGames)
{
    ScratchDir dir;
    const std::string data = dir / "data";
    const RunResult run = RunGame("--headless --autoplay --frames 60000 --summary --data-dir " + data);
    ASSERT_EQ(run.exitCode, 0);
    const nlohmann::json summary = LastJsonLine(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    ASSERT_GE(summary["games"].get<int>(), 1);
    const RunResult json = RunGame("analytics " + data + " --json");
    ASSERT_EQ(json.exitCode, 0);
    const nlohmann::json s = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(s.is_object()) << json.out;
    EXPECT_EQ(s["unreadable_lines"], 0);
    ASSERT_EQ(s["runs"].size(), 1u);
    EXPECT_LE(s["runs"][0]["last_frame"].get<uint64_t>(), 60000u);
    // A continued game can end more than once, so this sum may exceed the number of games and only
    // a lower bound is checked; the minus one allows for a game still in play when the frames run
    // out.
    const int ends = s["funnel"]["game_overs"].get<int>() + s["funnel"]["finished"].get<int>();
    EXPECT_EQ(s["funnel"]["started"], summary["games"]) << json.out;
    EXPECT_GE(ends, summary["games"].get<int>() - 1) << "every game but the last one has ended";
}

} // namespace
} // namespace bb::test
