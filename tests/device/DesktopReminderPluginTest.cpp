/*
 * Checks the reminder list that StartAlarm and CleanAlarm keep, both in memory and in its JSON
 * file. The clock is fixed for each test, so due times can be compared as exact numbers. Making a
 * plugin reads what an earlier one saved, and each change is written straight back, so a second
 * plugin on the same path plays the next run. The later tests start from a damaged file, leftovers
 * of killed runs, a folder that cannot be written or a link in the file's place.
 */
#include "device/DesktopReminderPlugin.h"

#include "engine/TestScratchDir.h"
#include "engine/core/Log.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

namespace bb {
namespace {

// Reads the file and not the plugin. A document that is no object gives null and one without a
// list gives an empty array; both have size 0, so the size checks in the tests fail cleanly.
nlohmann::json Entries(const std::string& path)
{
    const nlohmann::json doc = nlohmann::json::parse(Files::ReadAll(path).data, nullptr, false);
    return doc.is_object() ? doc.value("reminders", nlohmann::json::array()) : nlohmann::json();
}

class ReminderPluginTest : public ::testing::Test {
protected:
    ReminderPluginTest() { Clock::SetFixedNow(1700000000); } // 2023-11-14T22:13:20Z
    // The fixed time is set through static calls and is not tied to this object, so left in place
    // it would carry over into the tests that follow.
    ~ReminderPluginTest() override { Clock::SetFixedNow(std::nullopt); }
    test::ScratchDir dir;
    std::string path = dir / "reminders.json";
};

TEST_F(ReminderPluginTest, OneEntryPerIndexWithItsDueTimeInUtc)
{
    DesktopReminderPlugin plugin(path);
    plugin.StartAlarm(0, "tick", "BounceBack", "come back", 86400);
    plugin.StartAlarm(1, "tick 1", "BounceBack", "later", 3600);
    // Index 0 is used a second time. The new text and delay take over the entry, which keeps its
    // place in front of index 1.
    plugin.StartAlarm(0, "tick again", "BounceBack", "replaced", 60);

    const nlohmann::json entries = Entries(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["index"], 0);
    EXPECT_EQ(entries[0]["ticker"], "tick again");
    EXPECT_EQ(entries[0]["title"], "BounceBack");
    EXPECT_EQ(entries[0]["content"], "replaced");
    EXPECT_EQ(entries[0]["seconds"], 60);
    EXPECT_EQ(entries[0]["scheduled"], "2023-11-14T22:13:20Z");
    EXPECT_EQ(entries[0]["due"], "2023-11-14T22:14:20Z");
    // 1700000000 plus the 60 seconds of the second call; the 86400 of the first one is gone.
    EXPECT_EQ(entries[0]["dueUnix"], 1700000060);
    EXPECT_EQ(entries[1]["index"], 1);
    EXPECT_EQ(entries[1]["due"], "2023-11-14T23:13:20Z");

    plugin.CleanAlarm(0);
    plugin.CleanAlarm(7); // nothing scheduled under 7: nothing changes
    ASSERT_EQ(Entries(path).size(), 1u);
    EXPECT_EQ(Entries(path)[0]["index"], 1);

    // Written whole under its own name: no temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename(), "reminders.json");
}

TEST_F(ReminderPluginTest, TheNextRunKeepsTheEarlierRemindersUntilTheyAreReplaced)
{
    {
        // The inner scope ends this plugin before the next one is made, as the end of a run would.
        DesktopReminderPlugin first(path);
        first.StartAlarm(0, "a", "T", "a", 10);
        first.StartAlarm(2, "c", "T", "c", 30);
    }
    Clock::SetFixedNow(1700000100);
    DesktopReminderPlugin next(path);
    ASSERT_EQ(next.Reminders().size(), 2u);
    next.StartAlarm(0, "a2", "T", "a2", 10);
    const nlohmann::json entries = Entries(path);
    ASSERT_EQ(entries.size(), 2u);
    // The replaced reminder counts from the new clock, 1700000100 + 10. The untouched one keeps
    // 1700000000 + 30, although that moment has already passed.
    EXPECT_EQ(entries[0]["dueUnix"], 1700000110);
    EXPECT_EQ(entries[1]["dueUnix"], 1700000030);
}

TEST_F(ReminderPluginTest, AnUnreadableFileIsSetAsideAndAFreshListStarted)
{
    // The closing brace is missing, so the text does not parse at all.
    ASSERT_TRUE(Files::WriteAtomic(path, "{\"reminders\": 5"));
    LogCapture log;
    DesktopReminderPlugin plugin(path);
    EXPECT_TRUE(plugin.Reminders().empty());
    EXPECT_TRUE(log.Contains("unreadable"));
    // The damaged text is moved aside unchanged, which leaves it available for a look by hand.
    EXPECT_EQ(Files::ReadAll(path + ".bad").data, "{\"reminders\": 5");
    plugin.StartAlarm(1, "t", "T", "c", 5);
    EXPECT_EQ(Entries(path).size(), 1u);
}

TEST_F(ReminderPluginTest, TemporariesThatKilledRunsLeftBesideTheFileAreRemoved)
{
    // What a run killed between writing and renaming leaves behind; each kill adds one.
    for (const char* name : {"reminders.json.tmp-4242-0", "reminders.json.tmp-17-3"})
        ASSERT_TRUE(Files::WriteAtomic(dir / name, "{\"remi"));
    // Near misses that must survive: another ending after the same name, the same ending after
    // another name, and an unrelated file.
    for (const char* name : {"reminders.json.bak", "other.json.tmp-4242-0", "notes.txt"})
        ASSERT_TRUE(Files::WriteAtomic(dir / name, "keep"));
    DesktopReminderPlugin plugin(path);
    plugin.StartAlarm(0, "t", "T", "c", 5);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    // Comparing the whole set of names catches both a leftover that stayed and a file that should
    // not have been removed.
    EXPECT_EQ(names, (std::set<std::string>{"reminders.json", "reminders.json.bak", "other.json.tmp-4242-0", "notes.txt"}));
}

TEST_F(ReminderPluginTest, AFolderThatCannotBeWrittenKeepsTheRemindersInMemory)
{
    ASSERT_TRUE(Files::WriteAtomic(dir / "file", "x"));
    LogCapture log;
    DesktopReminderPlugin plugin(dir / "file/reminders.json");
    plugin.StartAlarm(0, "t", "T", "c", 5);
    // The failed save does not undo the change: the reminder is still listed for this run.
    EXPECT_EQ(plugin.Reminders().size(), 1u);
    EXPECT_TRUE(log.Contains("not saved"));
}

// A start schedules three reminders, each a save: a folder that stays unwritable is said once.
TEST_F(ReminderPluginTest, AFolderThatCannotBeWrittenIsSaidOnceAStart)
{
    ASSERT_TRUE(Files::WriteAtomic(dir / "file", "x"));
    LogCapture log;
    DesktopReminderPlugin plugin(dir / "file/reminders.json");
    for (int index = 0; index < 3; ++index)
        plugin.StartAlarm(index, "t", "T", "c", 5 + index);
    // A fourth save that fails, after three by StartAlarm. The list in memory still follows, 3 - 1
    // = 2, and the log stays at one line.
    plugin.CleanAlarm(1);
    EXPECT_EQ(plugin.Reminders().size(), 2u);
    EXPECT_EQ(log.Count("reminders not saved"), 1);
}

// A link under the file's name is never followed: the file it points at is neither read nor
// replaced, the link is set aside like an unreadable file, and a fresh list is kept.
TEST_F(ReminderPluginTest, ALinkUnderTheNameIsSetAsideAndNotFollowed)
{
    const std::string outside = dir / "outside.json";
    // A well-formed list, so a plugin that followed the link would show the reminder with index 7.
    const std::string kept = R"({"reminders":[{"index":7,"content":"from outside","seconds":5}]})";
    ASSERT_TRUE(Files::WriteAtomic(outside, kept));
    std::filesystem::create_symlink(outside, path);
    LogCapture log;
    DesktopReminderPlugin plugin(path);
    EXPECT_TRUE(plugin.Reminders().empty()) << "nothing is read through the link";
    EXPECT_TRUE(log.Contains("reminders.json is a symbolic link, which is not followed")) << log.Lines().size();
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".bad"));
    plugin.StartAlarm(1, "t", "T", "c", 5);
    // Saving creates an ordinary file under the name; the outside file is compared with its first
    // content below.
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(Entries(path).size(), 1u);
    EXPECT_EQ(Files::ReadAll(outside).data, kept);
}

} // namespace
} // namespace bb
