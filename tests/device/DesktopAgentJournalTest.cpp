/*
 * Drives the desktop agent journal the way the game does, through two agents, and also directly,
 * then reads the file back from disk and compares it line by line. The Lines helper turns the file
 * into parsed JSON and counts what does not parse, so order, completeness and torn lines are all
 * judged from the stored bytes and not from the journal's own state. Numbered values do the
 * bookkeeping: a writer counts upward in the value field, and a gap, a swap or a lost tail shows
 * as a wrong number. The remaining cases put the journal under a kill, a full file, a full disk, a
 * folder that cannot exist and a symbolic link.
 */
#include "device/DesktopAgentJournal.h"

#include "device/DesktopActivity.h"
#include "device/DesktopAnalyticsAgent.h"
#include "device/DesktopEventAgent.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/StoreFileTestUtil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace bb {
namespace {

// Parses without exceptions, so a line that is not JSON comes back discarded and is counted
// instead of ending the test. The count is added to and not reset, which lets a caller pass the
// same counter for two files. A missing file gives an empty result here, so callers check the size
// before they index.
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
    // The folder "sub" does not exist yet, so this also covers its creation. One journal is shared
    // by both agents below, which is why their lines land in a single file in call order.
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
    struct Expected {
        const char* agent;
        const char* call;
        const char* key;
        // Held as JSON and not as a string because a call without a value is stored as null, while
        // an empty value is stored as "". The rows OnlyKey and EmptyValue differ in just that.
        nlohmann::json value;
    };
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
    // Has to be fatal: the loop indexes both lists by the same number.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i]["agent"], expected[i].agent);
        EXPECT_EQ(lines[i]["call"], expected[i].call);
        EXPECT_EQ(lines[i]["key"], expected[i].key);
        EXPECT_EQ(lines[i]["value"], expected[i].value);
        EXPECT_TRUE(lines[i]["frame"].is_number_unsigned());
        EXPECT_TRUE(lines[i]["time"].is_number_integer());
        const std::string utc = lines[i]["utc"];
        // A time such as 2023-11-14T22:13:20Z has 10 characters of date, the T, 8 of time and the
        // Z, which makes 20. Fractions of a second or a numeric offset would change the length.
        EXPECT_EQ(utc.size(), 20u);
        EXPECT_EQ(utc.back(), 'Z');
    }
}

TEST(DesktopAgentJournal, AKilledRunKeepsEveryLineWrittenBeforeTheKill)
{
    test::ScratchDir dir;
    const std::string path = dir / "analytics.jsonl";
    // The child sends one byte through this pipe once its first 500 lines are written, so the
    // parent does not kill it before there is something to count.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    constexpr int kLines = 500;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block, since its second loop has no end. If it did, it would run
    // the rest of the test and remove the scratch folder that the parent still reads.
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
    // The parent has closed its own writing end first. Should the child die early, the read then
    // returns 0 and the assertion fails, where an open end would leave it waiting for ever.
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    // Shows that the child was ended by the signal and did not exit by itself. Having waited for
    // it also means that nothing is appending while the file is read.
    ASSERT_TRUE(WIFSIGNALED(status));

    size_t broken = 0;
    const auto lines = Lines(path, &broken);
    EXPECT_EQ(broken, 0u) << "no torn line";
    // The 500 lines before the ready byte must be there; how many of the later ones made it
    // depends on when the kill landed.
    ASSERT_GE(lines.size(), static_cast<size_t>(kLines));
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i]["value"], std::to_string(i)) << "lines in order, none missing";
}

TEST(DesktopAgentJournal, AFolderThatCannotBeWrittenIsReportedOnceAndTheCallsGoOn)
{
    test::ScratchDir dir;
    // A plain file stands where a folder is needed, so creating the journal fails for any user,
    // even one whom permission bits would not stop.
    ASSERT_TRUE(Files::WriteAtomic(dir / "file", "not a folder"));
    DesktopAgentJournal journal(dir / "file/analytics.jsonl");
    LogCapture log;
    for (int i = 0; i < 5; ++i)
        journal.Write("game", "onEvent", "Lost", {});
    EXPECT_EQ(journal.FailedWrites(), 5);
    EXPECT_EQ(log.Count("cannot write"), 1);
}

// An absent file counts as 0. On an error file_size returns the largest possible number, which
// would pass for an enormous file if the error code were not looked at.
uintmax_t SizeOf(const std::string& path)
{
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// A journal that fills up is moved to its older name and a new one started; the older one
// before it is dropped, so the two never hold more than twice the cap, every line whole, and
// the newest events are always the ones kept.
TEST(DesktopAgentJournal, AFullJournalBecomesTheOlderFileAndTheTwoStayUnderTheirCap)
{
    test::ScratchDir dir;
    const std::string path = dir / "analytics.jsonl";
    const std::string older = path + DesktopAgentJournal::kOlderSuffix;
    constexpr uintmax_t kCap = DesktopAgentJournal::kMaxFileBytes;
    DesktopAgentJournal journal(path);
    // Makes each line more than 100 bytes long, so the cap is reached in fewer writes.
    const std::string padding(100, 'p');
    int written = 0;
    int rotations = 0;
    uintmax_t before = 0;
    // Three files' worth: the journal is moved aside twice.
    while (rotations < 2) {
        journal.Write("game", "onEvent", padding, std::to_string(written++));
        const uintmax_t size = SizeOf(path);
        // The file just grows between moves, so a size below the previous one means a new file was
        // started by this write.
        rotations += size < before ? 1 : 0;
        before = size;
        ASSERT_LE(size, kCap);
        ASSERT_LT(written, 200000) << "never moved aside";
    }
    // Puts some more lines in the newest file, so the join between the two files is checked with
    // lines on both sides.
    for (int i = 0; i < 10; ++i)
        journal.Write("game", "onEvent", padding, std::to_string(written++));
    EXPECT_EQ(journal.FailedWrites(), 0);
    size_t broken = 0;
    const auto old = Lines(older, &broken);
    const auto current = Lines(path, &broken);
    EXPECT_EQ(broken, 0u);
    EXPECT_LE(SizeOf(older), kCap);
    EXPECT_LE(SizeOf(path) + SizeOf(older), 2 * kCap);
    // The allowance of 1000 bytes is larger than one of these lines, so it covers the space left
    // over when the next line does not fit.
    EXPECT_GT(SizeOf(older), kCap - 1000) << "moved aside only when full";
    ASSERT_FALSE(old.empty());
    ASSERT_FALSE(current.empty());
    // The older file holds the lines just before the current ones, in order, up to the last.
    const int first = std::stoi(old.front()["value"].get<std::string>());
    EXPECT_GT(first, 0) << "the first file was dropped";
    std::vector<nlohmann::json> all = old;
    all.insert(all.end(), current.begin(), current.end());
    // Both files are read as one sequence. If the older one starts at 5000, entry 3 must hold
    // 5003, and the first line of the current file must follow the last of the older one without a
    // gap.
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i]["value"], std::to_string(first + static_cast<int>(i)));
    EXPECT_EQ(current.back()["value"], std::to_string(written - 1));
}

// On a disk that fills to its last bytes a line is cut short; it is cut back off, so the file
// stays whole lines, and writing goes on once there is room again.
TEST(DesktopAgentJournal, OnADiskFilledToItsLastBytesEveryLineStaysWhole)
{
    test::ScratchDir dir;
    // Declared after the scratch folder and so destroyed before it, because the mount point lies
    // inside that folder.
    test::TestMount disk;
    if (!disk.Tmpfs(dir / "disk", "1m"))
        GTEST_SKIP() << "no tmpfs: " << disk.Reason();
    const std::string room = dir / "disk/room";
    // Takes up 64 KiB in advance. Removing this file later is what gives the full disk room again.
    ASSERT_TRUE(Files::WriteAtomic(room, std::string(64 * 1024, 'r')));
    const std::string path = dir / "disk/analytics.jsonl";
    DesktopAgentJournal journal(path);
    LogCapture log;
    int sent = 0;
    // Until the disk is full, and on: the last line that fit only in part, then nothing.
    while (journal.FailedWrites() < 50) {
        journal.Write("game", "onEvent", "Fill", std::to_string(sent++));
        ASSERT_LT(sent, 100000) << "the 1 MB disk never filled";
    }
    const uintmax_t full = SizeOf(path);
    // A 1 MiB disk less the 64 KiB leaves 960 KiB; the lower bound allows for what the file system
    // itself uses.
    EXPECT_GT(full, 700u * 1024);
    EXPECT_EQ(log.Count("cannot write"), 1) << "a disk that stays full is said once";
    ASSERT_TRUE(Files::Remove(room));
    for (int i = 0; i < 20; ++i)
        journal.Write("game", "onEvent", "Fill", std::to_string(sent++));
    // The count is a running total: the 20 writes after the removal add nothing to it, and it does
    // not go back to 0 either.
    EXPECT_EQ(journal.FailedWrites(), 50) << "written again once there is room";
    EXPECT_TRUE(log.Contains("writing to")) << "and says so";

    size_t broken = 0;
    const auto lines = Lines(path, &broken);
    EXPECT_EQ(broken, 0u) << "no cut or glued line";
    const std::string text = Files::ReadAll(path).data;
    ASSERT_FALSE(text.empty());
    // Checked on the raw text, since Lines accepts a last line that has no line end.
    EXPECT_EQ(text.back(), '\n');
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines.back()["value"], std::to_string(sent - 1));
    // Numbers must rise but may skip, because the writes that failed on the full disk are lost for
    // good.
    for (size_t i = 1; i < lines.size(); ++i)
        ASSERT_LT(std::stoi(lines[i - 1]["value"].get<std::string>()), std::stoi(lines[i]["value"].get<std::string>()));
}

// A link under the journal's name is never appended to: it is set aside and a journal of the
// game's own started, and the file it pointed at is unchanged.
TEST(DesktopAgentJournal, ALinkUnderItsNameIsSetAsideAndNeverAppendedTo)
{
    test::ScratchDir dir;
    const std::string outside = dir / "outside.txt";
    ASSERT_TRUE(Files::WriteAtomic(outside, "keep\n"));
    const std::string path = dir / "data/analytics.jsonl";
    ASSERT_TRUE(Files::CreateDirectories(dir / "data"));
    // The target exists and can be written, so an ordinary open for appending would succeed and
    // change the outside file.
    std::filesystem::create_symlink(outside, path);
    LogCapture log;
    DesktopAgentJournal journal(path);
    journal.Write("game", "onEvent", "One", {});
    journal.Write("game", "onEvent", "Two", {});
    EXPECT_EQ(Files::ReadAll(outside).data, "keep\n");
    EXPECT_TRUE(log.Contains("analytics.jsonl is a symbolic link, which is not followed; kept as"));
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".bad"));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(Lines(path).size(), 2u);
    EXPECT_EQ(journal.FailedWrites(), 0);
}

} // namespace
} // namespace bb
