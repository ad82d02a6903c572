#pragma once

// Helpers for tests that put the preference store's file in harm's way: the six records of a
// played game, damage to one page of the file, a snapshot of a folder to prove that nothing in
// it changed, and real mounts (a small tmpfs that can fill up, a read-only view of a folder).

#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bb::test {

using StoreRecords = std::vector<std::pair<std::string, std::string>>;

// What a player's store holds after some games: the six records the game keeps.
inline StoreRecords SixRecords()
{
    std::string ladder = "[";
    const char* const kDesc[] = {"Bounce  any  ball", "Touch  upgrade", "Use  stick  right  side",
                                 "Bounce  any  ball", "Touch  double",  "Use  stick  left  side",
                                 "Upgrade  to  blue", "Bounce  any  ball", "Get  stars", "Upgrade  to  purple"};
    const int kAmount[] = {100, 50, 100, 300, 100, 200, 100, 800, 500, 200};
    for (int i = 0; i < 10; ++i) {
        const bool finished = i < 3;
        const int current = finished ? kAmount[i] : (i == 3 ? 137 : 0);
        ladder += std::string(i ? "," : "") + "{\"targetDesc\":\"" + kDesc[i] + "\",\"currentAmount\":" +
                  std::to_string(current) + ",\"targetAmount\":" + std::to_string(kAmount[i]) +
                  ",\"finished\":" + (finished ? "true" : "false") + "}";
    }
    ladder += "]";
    return {
        {"DataSettingSave", R"({"sound":false,"music":true})"},
        {"DataStatistics", R"({"isRated":true,"playtimes":31,"wintimes":2})"},
        {"DataThemeName", "[1,2,0]"},
        {"DataUserSave", R"({"coins":648,"bestScore":1290})"},
        {"dataGameTargetName", ladder},
        {"dataStartGameWithName", "3"},
    };
}

// Stores `records` in `dir` as a finished run leaves them (flushed, closed).
inline void WriteStore(const std::string& dir, const StoreRecords& records)
{
    PreferenceStore store(dir);
    ASSERT_TRUE(store.IsPersistent());
    for (const auto& [key, value] : records)
        store.Set(key, value);
    ASSERT_TRUE(store.Flush());
}

inline void ExpectRecords(const PreferenceStore& store, const StoreRecords& records)
{
    EXPECT_EQ(store.Keys().size(), records.size());
    for (const auto& [key, value] : records)
        EXPECT_EQ(store.Get(key), value) << key;
}

inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry of a folder with its kind, size, modification time and bytes.
inline std::map<std::string, std::string> FolderSnapshot(const std::string& dir)
{
    std::map<std::string, std::string> snapshot;
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec))
        return snapshot;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string& facts = snapshot[entry.path().filename().string()];
        facts = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
                "." + std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode))
            facts += " " + std::to_string(std::hash<std::string>{}(FileBytes(entry.path().string())));
    }
    return snapshot;
}

// The names in `dir` that start with "prefs.db.corrupt-".
inline std::vector<std::string> CorruptCopies(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("prefs.db.corrupt-", 0) == 0)
            names.push_back(name);
    }
    return names;
}

struct PageFacts {
    int pageSize = 0;
    int indexRoot = 0;              // root page of the key index
    std::vector<int> tableLeaves;   // leaf pages of the table, in file order
};

// Reads the layout of a closed store file with SQLite itself.
inline PageFacts PagesOf(const std::string& dbPath)
{
    PageFacts facts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return facts;
    }
    auto integer = [db](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        int value = 0;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    };
    facts.pageSize = integer("PRAGMA page_size");
    facts.indexRoot = integer("SELECT rootpage FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'prefs'");
    const int pages = integer("PRAGMA page_count");
    sqlite3_close(db);

    // A table leaf page starts with the flag byte 13 (page 1 has the 100-byte file header first).
    const std::string bytes = FileBytes(dbPath);
    for (int page = 2; page <= pages; ++page) {
        const size_t at = static_cast<size_t>(page - 1) * static_cast<size_t>(facts.pageSize);
        if (at < bytes.size() && bytes[at] == 13)
            facts.tableLeaves.push_back(page);
    }
    return facts;
}

// The number of rows on a table leaf page (its cell count).
inline int CellsOnPage(const std::string& dbPath, int pageSize, int page)
{
    const std::string bytes = FileBytes(dbPath);
    const size_t at = static_cast<size_t>(page - 1) * static_cast<size_t>(pageSize);
    return (static_cast<unsigned char>(bytes[at + 3]) << 8) | static_cast<unsigned char>(bytes[at + 4]);
}

// Fills one page of the file with bytes that are no b-tree page at all.
inline void DamagePage(const std::string& dbPath, int pageSize, int page)
{
    ASSERT_GT(page, 1);
    FILE* f = std::fopen(dbPath.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, static_cast<long>(page - 1) * pageSize, SEEK_SET);
    const std::string garbage(static_cast<size_t>(pageSize), '\xa5');
    std::fwrite(garbage.data(), 1, garbage.size(), f);
    std::fclose(f);
}

// A mount made for one test and taken down when it ends. Mounting needs root with the right to
// mount (a container may lack it); Reason() says why a mount could not be made.
class TestMount {
public:
    TestMount() = default;
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;
    ~TestMount()
    {
        if (mMounted)
            ::umount2(mTarget.c_str(), MNT_DETACH);
    }

    // A tmpfs of `size` (for example "1m") on the empty folder `target`.
    bool Tmpfs(const std::string& target, const std::string& size)
    {
        mTarget = target;
        std::filesystem::create_directories(target);
        const std::string data = "size=" + size + ",mode=0755";
        return Done(::mount("tmpfs", target.c_str(), "tmpfs", 0, data.c_str()) == 0);
    }

    // `source` seen read-only at `target`.
    bool ReadOnlyView(const std::string& source, const std::string& target)
    {
        mTarget = target;
        std::filesystem::create_directories(target);
        if (!Done(::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0))
            return false;
        if (::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            mReason = std::string("read-only remount: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    const std::string& Reason() const { return mReason; }

private:
    bool Done(bool ok)
    {
        mMounted = ok;
        if (!ok)
            mReason = std::string("mount: ") + std::strerror(errno);
        return ok;
    }

    std::string mTarget;
    std::string mReason;
    bool mMounted = false;
};

// Writes a file of zeros into `dir` until the file system is full.
inline void FillDisk(const std::string& dir)
{
    FILE* f = std::fopen((dir + "/filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, '\0');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    // A last byte-sized write proves there is no room left, not even a partial block.
    FILE* probe = std::fopen((dir + "/filler2").c_str(), "wb");
    if (probe) {
        while (std::fputc(0, probe) != EOF && std::fflush(probe) == 0) {
        }
        std::fclose(probe);
    }
}

} // namespace bb::test
