/*
 * Checks that a PreferenceStore keeps its keys and values through reopening, awkward bytes, damage
 * to the database file and the sudden death of the writing process. Where a test is about what
 * reached the disk, the first store usually lives in an inner scope, so its destructor runs before
 * a second store opens the same scratch folder. The damage tests run one scenario over several
 * ways of spoiling the file, and compare the store's report with what is found in the folder. The
 * kill test forks a child that saves in a loop and reports each finished flush on a pipe; the
 * parent kills it, reopens the store and rebuilds the expected text from the stored sequence
 * number.
 */
#include "engine/platform/PreferenceStore.h"

#include "engine/TestScratchDir.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

namespace bb {
namespace {

// Returns the full path of the first set-aside database in the folder, or an empty string if there
// is none. The -wal and -shm names are skipped because they share the prefix, and directory order
// is unspecified, so one of them could otherwise be returned instead of the database.
std::string CorruptCopyOf(const test::ScratchDir& dir)
{
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            return entry.path().string();
    }
    return {};
}

TEST(PreferenceStore, StoresReadsAndDeletesAcrossReopen)
{
    test::ScratchDir dir;
    {
        PreferenceStore store(dir.Path());
        ASSERT_TRUE(store.IsPersistent());
        EXPECT_FALSE(store.Has("DataUserSave"));
        EXPECT_EQ(store.Get("DataUserSave"), "");
        store.Set("DataUserSave", R"({"coins":5,"bestScore":9})");
        store.Set("lastDT", "2024-01-01 10:00:00");
        store.Set("gone", "soon");
        EXPECT_TRUE(store.Has("DataUserSave"));
        EXPECT_EQ(store.Get("DataUserSave"), R"({"coins":5,"bestScore":9})");
        ASSERT_TRUE(store.Flush());
        // "gone" was already flushed above, so this delete has to reach the disk through the
        // second flush; it is not enough to drop a pending change. The result tells whether the
        // key existed.
        EXPECT_TRUE(store.Delete("gone"));
        EXPECT_FALSE(store.Delete("never there"));
        store.Set("empty", "");
        ASSERT_TRUE(store.Flush());
    }
    PreferenceStore again(dir.Path());
    EXPECT_EQ(again.Get("DataUserSave"), R"({"coins":5,"bestScore":9})");
    EXPECT_EQ(again.Get("lastDT"), "2024-01-01 10:00:00");
    EXPECT_FALSE(again.Has("gone"));
    EXPECT_TRUE(again.Has("empty")) << "an empty value is still a stored key";
    // The order is by byte value, not by insertion: upper case sorts before lower case, so
    // "DataUserSave" comes first.
    EXPECT_EQ(again.Keys(), (std::vector<std::string>{"DataUserSave", "empty", "lastDT"}));
}

TEST(PreferenceStore, KeysAndValuesAreDataNeverSql)
{
    test::ScratchDir dir;
    // The strings with a NUL inside need explicit lengths (3 + 1 + 3 = 7 and 3 + 1 + 5 = 9), since
    // building them from the literal alone would stop at the NUL. The last case shows that an
    // empty key is a key like the others.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x'); DROP TABLE prefs; --", "'; DELETE FROM prefs; --"},
        {"quote\"key", "value with \"quotes\" and \\ backslash"},
        {std::string("nul\0key", 7), std::string("nul\0value", 9)},
        {"ключ", "значение ✓"},
        {"?1", "?2"},
        {"", "empty key"},
    };
    {
        PreferenceStore store(dir.Path());
        for (const auto& [key, value] : cases)
            store.Set(key, value);
        ASSERT_TRUE(store.Flush());
    }
    PreferenceStore again(dir.Path());
    // The count catches what the lookups below might not explain: rows removed by injected text,
    // or two keys merged into one.
    EXPECT_EQ(again.Keys().size(), cases.size());
    for (const auto& [key, value] : cases)
        EXPECT_EQ(again.Get(key), value) << key;
}

TEST(PreferenceStore, UnflushedChangesAreWrittenWhenTheStoreCloses)
{
    test::ScratchDir dir;
    {
        PreferenceStore store(dir.Path());
        store.Set("k", "v");
        // Shows that Set alone has not saved the value yet, so finding it after the scope ends is
        // the work of the destructor.
        EXPECT_TRUE(store.HasPendingChanges());
    }
    EXPECT_EQ(PreferenceStore(dir.Path()).Get("k"), "v");
}

// A long run saves thousands of times into a store of a few pages: the write-ahead log beside it
// stays a small, fixed size instead of growing towards megabytes for a file of kilobytes.
TEST(PreferenceStore, TheWriteAheadLogStaysSmallOverManySaves)
{
    test::ScratchDir dir;
    PreferenceStore store(dir.Path());
    const std::string wal = dir.Path() + "/prefs.db-wal";
    uintmax_t largest = 0;
    for (int i = 0; i < 1500; ++i) {
        store.Set("DataUserSave", nlohmann::json{{"coins", i}, {"bestScore", 3 * i}, {"pad", std::string(600, 'x')}}.dump());
        // The length cycles through 1500 to 1506, so successive saves differ in size as well as in
        // content.
        store.Set("dataGameTargetName", std::string(1500 + i % 7, 't'));
        ASSERT_TRUE(store.Flush());
        // Measured while the store is open, because SQLite normally deletes the log when the last
        // connection closes.
        if (std::filesystem::exists(wal))
            largest = std::max(largest, std::filesystem::file_size(wal));
    }
    EXPECT_GT(largest, 0u) << "the store writes through its log";
    // The slack above the limit is 4 * 4096 + 1024 = 17408 bytes, so the log may overshoot by a
    // few pages but not grow with the 1500 saves.
    EXPECT_LE(largest, PreferenceStore::kLogLimitBytes + 4 * 4096 + 1024);
    EXPECT_LE(std::filesystem::file_size(dir.Path() + "/prefs.db"), 64u * 1024u);
}

TEST(PreferenceStore, DumpJsonListsEveryKeyWithItsText)
{
    test::ScratchDir dir;
    PreferenceStore store(dir.Path());
    EXPECT_EQ(store.DumpJson(), "{}");
    store.Set("b", R"({"coins":0,"bestScore":0})");
    store.Set("a", "7");
    // These two bytes are not valid UTF-8. Each one must come out as its own replacement character
    // (EF BF BD), so that the dump stays valid JSON.
    store.Set("bad", std::string("\xff\xfe", 2));
    const std::string dump = store.DumpJson();
    // Keys are sorted although "b" was set first, and values that are JSON themselves appear as
    // escaped strings, not as nested objects. The expected text is split because hex escapes do
    // not work inside a raw literal.
    EXPECT_EQ(dump, R"({"a":"7","b":"{\"coins\":0,\"bestScore\":0}","bad":")"
                    "\xEF\xBF\xBD\xEF\xBF\xBD\"}");
    EXPECT_TRUE(nlohmann::json::accept(dump));
}

// Writes the bytes of a file, which must already exist, at `offset`.
void Overwrite(const std::string& path, long offset, const std::string& bytes)
{
    // "r+b" keeps the existing contents and fails if the file is missing; "wb" would truncate it
    // and leave nothing around the damaged range.
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, offset, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// One way to spoil a database. `damage` runs after the store has closed, and `name` becomes part
// of the test name, so it may hold only letters, digits and underscores.
struct DamageCase {
    const char* name;
    std::function<void(const std::string& dbPath)> damage;
};

class PreferenceStoreDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PreferenceStoreDamage, IsReportedKeptAsideAndReplaced)
{
    test::ScratchDir dir;
    const std::string db = dir / PreferenceStore::kFileName;
    {
        PreferenceStore store(dir.Path());
        // The values alone take 300 * 100 = 30000 bytes, so the 8192 bytes that one case
        // overwrites from offset 4096 land inside the file and not past its end.
        for (int i = 0; i < 300; ++i)
            store.Set("key" + std::to_string(i), std::string(100, 'v'));
        ASSERT_TRUE(store.Flush());
    }
    GetParam().damage(db);
    const bool wasFile = Files::FileExists(db);
    // Must be read before the next store opens, because opening moves the damaged file away and
    // puts a new one in its place.
    const std::string damagedBytes = wasFile ? Files::ReadAll(db).data : "";

    LogCapture log;
    Log::SetQuiet(true);
    {
        PreferenceStore store(dir.Path());
        Log::SetQuiet(false);
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_TRUE(log.Contains("Prefs: database")) << GetParam().name;
        EXPECT_TRUE(log.Contains("kept as"));
        EXPECT_EQ(store.MovedAsidePath(), CorruptCopyOf(dir));
        store.Set("DataUserSave", R"({"coins":1,"bestScore":2})");
        ASSERT_TRUE(store.Flush());
    }
    // Looked up again after the store has closed, so the copy must also survive a flush and a
    // shutdown of its replacement.
    const std::string aside = CorruptCopyOf(dir);
    ASSERT_FALSE(aside.empty()) << "the damaged database is kept";
    if (wasFile) {
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary files.
        EXPECT_TRUE(Files::ReadAll(aside).data == damagedBytes) << "kept byte for byte";
    }
    PreferenceStore reopened(dir.Path());
    // Only the key written after the damage is present: none of the 300 old ones are carried over
    // into the new database.
    EXPECT_EQ(reopened.Keys(), std::vector<std::string>{"DataUserSave"});
    EXPECT_EQ(reopened.MovedAsidePath(), "") << "the new database is healthy";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceStoreDamage,
    ::testing::Values(
        DamageCase{"garbage",
                   [](const std::string& db) { ASSERT_TRUE(Files::WriteAtomic(db, std::string_view("not a db at all, just text"))); }},
        DamageCase{"damaged_pages",
                   [](const std::string& db) { Overwrite(db, 4096, std::string(8192, '\xa5')); }},
        DamageCase{"truncated_header", [](const std::string& db) { Overwrite(db, 0, std::string(100, '\0')); }},
        DamageCase{"directory",
                   [](const std::string& db) {
                       ASSERT_TRUE(Files::Remove(db));
                       ASSERT_TRUE(Files::CreateDirectories(db));
                   }},
        DamageCase{"foreign_table", [](const std::string& db) {
                       ASSERT_TRUE(Files::Remove(db));
                       sqlite3* raw = nullptr;
                       ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
                       // The file is a well-formed SQLite database and its table has the expected
                       // name, but the columns are different. This covers a wrong schema, not
                       // broken bytes.
                       sqlite3_exec(raw, "CREATE TABLE prefs (id INTEGER, blob BLOB)", nullptr, nullptr, nullptr);
                       sqlite3_close(raw);
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return std::string(param.param.name); });

TEST(PreferenceStore, UnusableFolderFallsBackToMemoryWithoutStopping)
{
    test::ScratchDir dir;
    ASSERT_TRUE(Files::WriteAtomic(dir / "file", std::string_view("x")));
    LogCapture log;
    Log::SetQuiet(true);
    // "file" is a regular file, so no folder can be created below it. Unlike removed permissions,
    // this also fails when the tests run as root.
    PreferenceStore store(dir / "file/sub");
    Log::SetQuiet(false);
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_TRUE(log.Contains("memory only"));
    store.Set("k", "v");
    EXPECT_EQ(store.Get("k"), "v");
    const PrefsResult flushed = store.Flush();
    EXPECT_FALSE(flushed.ok);
    EXPECT_EQ(flushed.message.rfind("Prefs: ", 0), 0u);
    EXPECT_EQ(Files::ReadAll(dir / "file").data, "x") << "nothing outside the data folder is touched";
}

// The value every child writes under `key` for flush number `seq`: long enough to span pages,
// with the sequence number in it so the parent can tell which flush it came from.
std::string ValueFor(const std::string& key, long seq)
{
    std::string value = "{\"key\":\"" + key + "\",\"seq\":" + std::to_string(seq) + ",\"pad\":\"";
    // Length and letter both follow from `seq`: 100 gives 500 + 3700 % 3000 = 1200 times 'w' (100
    // % 26 = 22). Neighbouring flushes therefore differ in size and filling, and a mix of two
    // would not match.
    value.append(static_cast<size_t>(500 + (seq * 37) % 3000), static_cast<char>('a' + seq % 26));
    return value + "\"}";
}

long SeqOf(const std::string& value)
{
    // With exceptions turned off, broken text gives a discarded value that is not an object, so it
    // ends as -1. The writer's numbers start at 1, so -1 can't match a real flush.
    const auto parsed = nlohmann::json::parse(value, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("seq") || !parsed["seq"].is_number_integer())
        return -1;
    return parsed["seq"].get<long>();
}

// Keeps saving until it is killed: every flush writes all five keys with the next sequence
// number and then reports that number on the pipe.
[[noreturn]] void SaveUntilKilled(const std::string& dir, int reportFd)
{
    PreferenceStore store(dir);
    // Continues from the stored counter, so numbers keep rising over all the kills and the parent
    // can compare them between rounds.
    long seq = store.Has("counter") ? std::stol(store.Get("counter")) : 0;
    for (;;) {
        ++seq;
        for (int k = 0; k < 5; ++k) {
            const std::string key = "key" + std::to_string(k);
            store.Set(key, ValueFor(key, seq));
        }
        // The counter goes into the same flush as the five keys, which lets the parent demand that
        // all six agree.
        store.Set("counter", std::to_string(seq));
        // The number is sent only after a successful flush, so whatever the parent reads is a
        // promise that must hold. The _exit calls skip the cleanup inherited from the parent
        // process, and a normal exit is told apart from SIGKILL by the WIFSIGNALED check.
        if (!store.Flush())
            ::_exit(3);
        if (::write(reportFd, &seq, sizeof seq) != static_cast<ssize_t>(sizeof seq))
            ::_exit(4);
    }
}

TEST(PreferenceStore, KilledWriterNeverLeavesATornOrLostValue)
{
    test::ScratchDir dir;
    constexpr int kKills = 120;
    // The fixed seed repeats the same series of delays in every run, though scheduling still
    // varies.
    std::mt19937 rng(20240601);
    long lastAcked = 0;
    long lastSeen = 0;
    int killsMidBurst = 0;
    const auto started = std::chrono::steady_clock::now();

    for (int kill = 0; kill < kKills; ++kill) {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            SaveUntilKilled(dir.Path(), fds[1]);
        }
        ::close(fds[1]);
        // Kill at a random moment once the burst is under way, however slow the start-up is
        // (sanitizer builds start much slower).
        pollfd ready{fds[0], POLLIN, 0};
        // Returns 1 for a report and also when the child dies early and the pipe hangs up; the
        // second case is caught by the status check after waitpid.
        ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the writer never saved";
        ::usleep(std::uniform_int_distribution<unsigned>(0, 4000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting ensures that the child is gone before its store is reopened. With the parent's
        // own write end closed too, the read loop below then meets end of file instead of
        // blocking.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own, status " << status;

        long acked = 0;
        long reported = 0;
        while (::read(fds[0], &reported, sizeof reported) == static_cast<ssize_t>(sizeof reported))
            acked = reported;
        ::close(fds[0]);
        if (acked > 0) {
            ++killsMidBurst;
            lastAcked = acked;
        }

        // Lives only for this round, so no open database connection is carried into the next fork.
        PreferenceStore store(dir.Path());
        ASSERT_TRUE(store.IsPersistent());
        ASSERT_EQ(store.MovedAsidePath(), "") << "kill " << kill << " damaged the database";
        if (!store.Has("counter")) {
            ASSERT_EQ(lastAcked, 0) << "a reported flush was lost";
            continue;
        }
        const long seq = std::stol(store.Get("counter"));
        // The stored number may be ahead of the reported one: a kill between the flush and the
        // pipe write can leave 42 stored with 41 reported. It may never be behind.
        ASSERT_GE(seq, lastAcked) << "a reported flush was lost at kill " << kill;
        ASSERT_GE(seq, lastSeen);
        for (int k = 0; k < 5; ++k) {
            const std::string key = "key" + std::to_string(k);
            const std::string value = store.Get(key);
            ASSERT_EQ(SeqOf(value), seq) << "keys of one flush disagree at kill " << kill;
            // Equal sequence numbers are not enough, since the padding could still be damaged, so
            // the whole text is compared.
            ASSERT_EQ(value, ValueFor(key, seq)) << "torn value at kill " << kill;
        }
        lastSeen = seq;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("kill test: %d kills, %d during a save burst, %ld flushes committed, %.2f s\n", kKills,
                killsMidBurst, lastSeen, seconds);
    // Holds because each round waits for a first report before it kills, so at least one number is
    // there to read.
    EXPECT_EQ(killsMidBurst, kKills) << "every kill lands while the writer is saving";
}

} // namespace
} // namespace bb
