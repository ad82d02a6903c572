// The preference store on storage that fails: a full disk, a write error, a read-only folder,
// damaged pages. A healthy store is never set aside for an error of the disk around it, and a
// damaged one gives up only the rows that cannot be read any more.

#include "engine/platform/PreferenceStore.h"

#include "engine/TestScratchDir.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/StoreFileTestUtil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace bb {
namespace {

using test::CorruptCopies;
using test::FileBytes;
using test::StoreRecords;

int PrefsLines(const LogCapture& log)
{
    int n = 0;
    for (const LogCapture::Line& line : log.Lines())
        n += line.text.rfind("Prefs: ", 0) == 0 ? 1 : 0;
    return n;
}

// What a run on storage it cannot write must still give: every record as stored, nothing set
// aside, one log line that says why, and saves that fail without stopping the game.
void ExpectPlaysWithTheStoredRecordsWithoutSaving(const std::string& dataDir, const StoreRecords& records)
{
    LogCapture log;
    Log::SetQuiet(true);
    {
        PreferenceStore store(dataDir);
        test::ExpectRecords(store, records);
        EXPECT_EQ(store.MovedAsidePath(), "");
        EXPECT_FALSE(store.IsPersistent());
        store.Set("DataUserSave", R"({"coins":0,"bestScore":0})");
        EXPECT_FALSE(store.Flush().ok);
        store.Set("DataUserSave", R"({"coins":1,"bestScore":0})");
        EXPECT_FALSE(store.Flush().ok);
        EXPECT_EQ(store.Get("DataUserSave"), R"({"coins":1,"bestScore":0})") << "the run goes on in memory";
    }
    Log::SetQuiet(false);
    EXPECT_EQ(PrefsLines(log), 1) << "says why once";
    EXPECT_TRUE(log.Contains(dataDir)) << (log.Lines().empty() ? "" : log.Lines().front().text);
    EXPECT_TRUE(CorruptCopies(dataDir).empty());
}

TEST(PreferenceStoreFaults, AFullDiskAtStartKeepsTheStoreAndItsRecords)
{
    test::ScratchDir dir;
    test::TestMount disk;
    if (!disk.Tmpfs(dir / "disk", "1m"))
        GTEST_SKIP() << "no tmpfs (" << disk.Reason() << "); AWriteErrorAtStartKeepsTheStoreAndItsRecords covers this";
    const std::string data = dir / "disk/data";
    const StoreRecords records = test::SixRecords();
    test::WriteStore(data, records);
    const std::string stored = FileBytes(data + "/prefs.db");
    test::FillDisk(dir / "disk");

    ExpectPlaysWithTheStoredRecordsWithoutSaving(data, records);
    EXPECT_EQ(FileBytes(data + "/prefs.db"), stored) << "the store file is left as it was";

    // The next run, with room on the disk again, finds every record.
    ASSERT_TRUE(Files::Remove(dir / "disk/filler"));
    ASSERT_TRUE(Files::Remove(dir / "disk/filler2"));
    PreferenceStore next(data);
    EXPECT_TRUE(next.IsPersistent());
    EXPECT_EQ(next.MovedAsidePath(), "");
    test::ExpectRecords(next, records);
}

// The same start-up on a disk that refuses to grow any file: a limit on the size of the files
// the process may write, which needs no privilege. It runs in a child process, which reports
// each expectation as one bit of its exit status.
TEST(PreferenceStoreFaults, AWriteErrorAtStartKeepsTheStoreAndItsRecords)
{
    test::ScratchDir dir;
    const StoreRecords records = test::SixRecords();
    test::WriteStore(dir.Path(), records);
    const std::string stored = FileBytes(dir / "prefs.db");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(100);
        Log::SetQuiet(true);
        LogCapture log;
        int bits = 0;
        {
            PreferenceStore store(dir.Path());
            bool same = store.Keys().size() == records.size();
            for (const auto& [key, value] : records)
                same = same && store.Get(key) == value;
            bits |= same ? 1 : 0;
            bits |= store.MovedAsidePath().empty() ? 2 : 0;
            store.Set("DataUserSave", "{}");
            bits |= store.Flush().ok ? 0 : 4;
        }
        bits |= PrefsLines(log) == 1 ? 8 : 0;
        ::_exit(bits);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int bits = WEXITSTATUS(status);
    ASSERT_NE(bits, 100) << "setrlimit failed";
    EXPECT_TRUE(bits & 1) << "every record is read";
    EXPECT_TRUE(bits & 2) << "nothing is set aside";
    EXPECT_TRUE(bits & 4) << "a save fails instead of pretending";
    EXPECT_TRUE(bits & 8) << "one log line says why";
    EXPECT_TRUE(CorruptCopies(dir.Path()).empty());
    EXPECT_EQ(FileBytes(dir / "prefs.db"), stored);

    PreferenceStore next(dir.Path());
    EXPECT_TRUE(next.IsPersistent());
    test::ExpectRecords(next, records);
}

TEST(PreferenceStoreFaults, AReadOnlyFolderKeepsTheStoreAndItsRecords)
{
    test::ScratchDir dir;
    const std::string source = dir / "data";
    const StoreRecords records = test::SixRecords();
    test::WriteStore(source, records);
    const auto before = test::FolderSnapshot(source);

    std::string data = source;
    test::TestMount view;
    if (::geteuid() == 0) {
        // Root writes through any mode bits; only a read-only mount stops it.
        data = dir / "view";
        if (!view.ReadOnlyView(source, data))
            GTEST_SKIP() << "running as root without the right to mount (" << view.Reason()
                         << "), so no folder can be made read-only";
    } else {
        ASSERT_EQ(::chmod(source.c_str(), 0555), 0);
    }
    ExpectPlaysWithTheStoredRecordsWithoutSaving(data, records);
    ::chmod(source.c_str(), 0755);
    EXPECT_EQ(test::FolderSnapshot(source), before) << "nothing in the folder changed";
}

TEST(PreferenceStoreFaults, ADiskThatFillsDuringTheRunLosesNothingAndSaysSoOnce)
{
    test::ScratchDir dir;
    test::TestMount disk;
    if (!disk.Tmpfs(dir / "disk", "1m"))
        GTEST_SKIP() << "no tmpfs: " << disk.Reason();
    const std::string data = dir / "disk/data";
    test::WriteStore(data, test::SixRecords());

    LogCapture log;
    Log::SetQuiet(true);
    {
        PreferenceStore store(data);
        ASSERT_TRUE(store.IsPersistent());
        test::FillDisk(dir / "disk");
        const std::string big(300 * 1024, 'x');
        store.Set("big", big);
        EXPECT_FALSE(store.Flush().ok);
        store.Set("DataUserSave", R"({"coins":649,"bestScore":1290})");
        EXPECT_FALSE(store.Flush().ok);
        EXPECT_EQ(PrefsLines(log), 1) << "a disk that stays full is reported once, not at every save";
        EXPECT_TRUE(store.HasPendingChanges());

        ASSERT_TRUE(Files::Remove(dir / "disk/filler"));
        ASSERT_TRUE(Files::Remove(dir / "disk/filler2"));
        EXPECT_TRUE(store.Flush().ok) << "the changes were kept for the next save";
    }
    Log::SetQuiet(false);
    PreferenceStore next(data);
    EXPECT_EQ(next.Get("DataUserSave"), R"({"coins":649,"bestScore":1290})");
    EXPECT_EQ(next.Get("big").size(), 300u * 1024);
    EXPECT_TRUE(CorruptCopies(data).empty());
}

// A run that starts on a full disk plays with the stored records in memory; the coins it earns
// are not lost: every save tries the file again, the changes stay pending meanwhile, and the
// first save after space returns writes them all.
TEST(PreferenceStoreFaults, ARunThatStartsOnAFullDiskSavesItsChangesOnceThereIsRoom)
{
    test::ScratchDir dir;
    test::TestMount disk;
    if (!disk.Tmpfs(dir / "disk", "1m"))
        GTEST_SKIP() << "no tmpfs: " << disk.Reason();
    const std::string data = dir / "disk/data";
    const StoreRecords records = test::SixRecords();
    test::WriteStore(data, records);
    test::FillDisk(dir / "disk");

    LogCapture log;
    Log::SetQuiet(true);
    {
        PreferenceStore store(data);
        EXPECT_FALSE(store.IsPersistent());
        store.Set("DataUserSave", R"({"coins":500,"bestScore":0})");
        EXPECT_FALSE(store.Flush().ok);
        store.Set("DataUserSave", R"({"coins":1000,"bestScore":0})");
        store.Set("gift", "2");
        EXPECT_FALSE(store.Flush().ok);
        EXPECT_TRUE(store.HasPendingChanges()) << "kept in memory until a save succeeds";
        EXPECT_EQ(PrefsLines(log), 1) << "the start says why once; the failing saves add nothing";

        ASSERT_TRUE(Files::Remove(dir / "disk/filler"));
        ASSERT_TRUE(Files::Remove(dir / "disk/filler2"));
        store.Set("DataThemeName", "[0,1]");
        EXPECT_TRUE(store.Flush().ok) << "the file is tried again at the save";
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_FALSE(store.HasPendingChanges());
        EXPECT_TRUE(log.Contains("can be written again"));
    }
    Log::SetQuiet(false);
    PreferenceStore next(data);
    EXPECT_EQ(next.Get("DataUserSave"), R"({"coins":1000,"bestScore":0})") << "both gifts are there";
    EXPECT_EQ(next.Get("gift"), "2");
    EXPECT_EQ(next.Get("DataThemeName"), "[0,1]");
    for (const auto& [key, value] : records) {
        if (key != "DataUserSave" && key != "DataThemeName") {
            EXPECT_EQ(next.Get(key), value) << key;
        }
    }
    EXPECT_TRUE(CorruptCopies(data).empty());
}

// The store's file or its log as a symbolic link: never opened through the link, the store
// behind it is left exactly as it was, the link is set aside like a damaged file, and the game
// starts from a store of its own.
TEST(PreferenceStoreFaults, AStoreFileThatIsALinkIsSetAsideWithoutBeingFollowed)
{
    struct LinkCase {
        const char* name;
        const char* line;
    };
    for (const LinkCase c : {LinkCase{"prefs.db", "prefs.db is a symbolic link"},
                             LinkCase{"prefs.db-wal", "prefs.db-wal is a symbolic link"}}) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir;
        const StoreRecords records = test::SixRecords();
        test::WriteStore(dir / "outside", records);
        const auto outside = test::FolderSnapshot(dir / "outside");
        const std::string data = dir / "data";
        ASSERT_TRUE(Files::CreateDirectories(data));
        if (std::string_view(c.name) == "prefs.db-wal")
            test::WriteStore(data, {{"own", "1"}});
        std::filesystem::create_symlink(dir / "outside/prefs.db", data + "/" + c.name);

        LogCapture log;
        Log::SetQuiet(true);
        {
            PreferenceStore store(data);
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_FALSE(store.Has("DataUserSave")) << "nothing is read through the link";
            if (std::string_view(c.name) == "prefs.db") {
                EXPECT_NE(store.MovedAsidePath(), "");
            } else {
                EXPECT_EQ(store.Get("own"), "1") << "the store of the folder keeps its records";
            }
            store.Set("DataUserSave", R"({"coins":3,"bestScore":0})");
            EXPECT_TRUE(store.Flush().ok);
        }
        Log::SetQuiet(false);
        EXPECT_TRUE(log.Contains(c.line)) << (log.Lines().empty() ? "" : log.Lines().front().text);
        EXPECT_EQ(test::FolderSnapshot(dir / "outside"), outside) << "the linked store is untouched";
        EXPECT_FALSE(Files::IsLink(data + "/prefs.db"));
        EXPECT_FALSE(Files::IsLink(data + "/prefs.db-wal"));
        PreferenceStore next(data);
        EXPECT_EQ(next.MovedAsidePath(), "");
        EXPECT_EQ(next.Get("DataUserSave"), R"({"coins":3,"bestScore":0})");
        EXPECT_TRUE(CorruptCopies(data).empty() || std::string_view(c.name) == "prefs.db");
    }
}

TEST(PreferenceStoreFaults, ADamagedIndexPageLosesNoRecord)
{
    test::ScratchDir dir;
    const StoreRecords records = test::SixRecords();
    test::WriteStore(dir.Path(), records);
    const std::string db = dir / "prefs.db";
    const test::PageFacts pages = test::PagesOf(db);
    ASSERT_GT(pages.indexRoot, 1);
    test::DamagePage(db, pages.pageSize, pages.indexRoot);
    const std::string damaged = FileBytes(db);

    Log::SetQuiet(true);
    {
        PreferenceStore store(dir.Path());
        Log::SetQuiet(false);
        test::ExpectRecords(store, records);
        EXPECT_TRUE(store.IsPersistent());
        ASSERT_NE(store.MovedAsidePath(), "") << "a damaged file is set aside";
        EXPECT_EQ(FileBytes(store.MovedAsidePath()), damaged) << "kept byte for byte";
    }
    PreferenceStore next(dir.Path());
    EXPECT_EQ(next.MovedAsidePath(), "") << "the new store is healthy";
    test::ExpectRecords(next, records);
}

TEST(PreferenceStoreFaults, ADamagedTablePageLosesOnlyTheRowsOnIt)
{
    test::ScratchDir dir;
    StoreRecords rows;
    for (int i = 0; i < 300; ++i)
        rows.emplace_back("key" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
    test::WriteStore(dir.Path(), rows);
    const std::string db = dir / "prefs.db";
    const test::PageFacts pages = test::PagesOf(db);
    ASSERT_GE(pages.tableLeaves.size(), 5u);
    const int victim = pages.tableLeaves[pages.tableLeaves.size() / 2];
    const int lost = test::CellsOnPage(db, pages.pageSize, victim);
    ASSERT_GT(lost, 0);
    test::DamagePage(db, pages.pageSize, victim);

    Log::SetQuiet(true);
    PreferenceStore store(dir.Path());
    Log::SetQuiet(false);
    EXPECT_NE(store.MovedAsidePath(), "");
    EXPECT_EQ(store.Keys().size(), rows.size() - static_cast<size_t>(lost)) << "rows past the damaged page are read too";
    for (const auto& [key, value] : rows) {
        if (store.Has(key)) {
            EXPECT_EQ(store.Get(key), value) << key;
        }
    }
}

// A start that sets a damaged store aside writes the rescued rows to a new file first and puts
// it in place last; one stopped in between leaves the new file ready, and the next start
// finishes the job. A new file left beside a store that is still in place is a start stopped
// while writing it, and is dropped (the store is rescued again).
TEST(PreferenceStoreFaults, AReplacementCutShortIsFinishedAtTheNextStart)
{
    test::ScratchDir scratch;
    const StoreRecords records = test::SixRecords();
    test::WriteStore(scratch / "rescued", records);

    test::ScratchDir dir;
    ASSERT_TRUE(Files::Rename(scratch / "rescued/prefs.db", dir / "prefs.db.salvage"));
    {
        PreferenceStore store(dir.Path());
        test::ExpectRecords(store, records);
        EXPECT_TRUE(store.IsPersistent());
    }
    EXPECT_FALSE(Files::Exists(dir / "prefs.db.salvage"));
    EXPECT_TRUE(CorruptCopies(dir.Path()).empty());

    test::WriteStore(scratch / "stale", {{"stale", "1"}});
    ASSERT_TRUE(Files::Rename(scratch / "stale/prefs.db", dir / "prefs.db.salvage"));
    {
        PreferenceStore store(dir.Path());
        test::ExpectRecords(store, records);
    }
    EXPECT_FALSE(Files::Exists(dir / "prefs.db.salvage"));
}

} // namespace
} // namespace bb
