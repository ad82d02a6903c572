/*
 * Runs the game's `--prefs-dump` as a separate process and checks what it prints against the
 * records a test has put in the data folder. The tests fill the store through the data holders,
 * through `PreferenceStore` directly, or by damaging `prefs.db`, then compare the parsed dump, the
 * exit code and the folder's contents. Because the reader is another process, in-process changes
 * have to reach the disk first, so tests that use the holders call `EndRun` before dumping.
 * Readable stores must give every record with exit code 0, unreadable ones an empty output and a
 * logged error; in both groups the folder snapshot must stay the same.
 */
#include "app/GameProcess.h"

#include "data/DataGameTarget.h"
#include "data/DataSetting.h"
#include "data/DataStatistics.h"
#include "data/DataTheme.h"
#include "data/DataUser.h"

#include "data/SavedRecordsFixture.h"
#include "engine/platform/StoreFileTestUtil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace bb {
namespace {

// `bounceback --prefs-dump` run as its own process over the test's data folder: the store as
// the next start of the game would find it.
nlohmann::json DumpOf(const std::string& dataDir, int* exitCode = nullptr)
{
    const test::RunResult r = test::RunGame("--prefs-dump --data-dir '" + dataDir + "'");
    if (exitCode)
        *exitCode = r.exitCode;
    // With exceptions off, output that is not JSON becomes a discarded value, which is not an
    // object, so the caller's own check fails instead of the parse throwing.
    return nlohmann::json::parse(r.out, nullptr, false);
}

class PrefsDump : public test::SavedRecordsFixture {};

TEST_F(PrefsDump, AnEmptyStoreDumpsAsAnEmptyObject)
{
    int exitCode = -1;
    const nlohmann::json dump = DumpOf(mDir.Path(), &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(dump, nlohmann::json::object());
    // A second dump would show any key that the first one had written.
    EXPECT_EQ(DumpOf(mDir.Path()), nlohmann::json::object()) << "dumping creates no key";
}

TEST_F(PrefsDump, FirstAccessOfEveryHolderLeavesExactlyItsDefaultRecord)
{
    ASSERT_NE(DataUser::Instance(), nullptr);
    ASSERT_NE(DataSetting::Instance(), nullptr);
    ASSERT_NE(DataStatistics::Instance(), nullptr);
    ASSERT_NE(DataGameTarget::Instance(), nullptr);
    ASSERT_NE(DataTheme::Instance(), nullptr);
    EndRun();

    int exitCode = -1;
    const nlohmann::json dump = DumpOf(mDir.Path(), &exitCode);
    ASSERT_EQ(exitCode, 0);
    ASSERT_TRUE(dump.is_object()) << dump;
    // The stored texts, byte for byte: members in declaration order, compact.
    EXPECT_EQ(dump.value("DataUserSave", ""), R"({"coins":0,"bestScore":0})");
    EXPECT_EQ(dump.value("DataSettingSave", ""), R"({"sound":true,"music":true})");
    EXPECT_EQ(dump.value("DataStatistics", ""), R"({"isRated":false,"playtimes":0,"wintimes":0})");
    EXPECT_EQ(dump.value("dataStartGameWithName", ""), "0");
    EXPECT_EQ(dump.value("DataThemeName", ""), "[2,0,0]");
    const std::string targetText = dump.value("dataGameTargetName", "");
    // `rfind` with position 0 can match only at the start, so this compares the first target's
    // text alone; the size check below covers the rest of the array.
    EXPECT_EQ(targetText.rfind(R"([{"targetDesc":"Bounce  any  ball","currentAmount":0,"targetAmount":100,"finished":false},)", 0),
              0u) << targetText;
    const auto targets = nlohmann::json::parse(targetText, nullptr, false);
    ASSERT_TRUE(targets.is_array());
    EXPECT_EQ(targets.size(), 10u);
    // Five holders leave six keys, `dataStartGameWithName` being the extra one.
    EXPECT_EQ(dump.size(), 6u) << "no other key: " << dump;
}

TEST_F(PrefsDump, ChangedRecordsDumpAsTheyWereLastSaved)
{
    DataUser::Instance()->AddCoins(35);
    DataUser::Instance()->SetBestScore(120);
    DataSetting::Instance()->SetGameMusic(false);
    EndRun();

    const nlohmann::json dump = DumpOf(mDir.Path());
    ASSERT_TRUE(dump.is_object()) << dump;
    // 35 is added to the default 0. The sound flag in the next record was never set here, so it
    // has to keep its default beside the changed music flag.
    EXPECT_EQ(dump.value("DataUserSave", ""), R"({"coins":35,"bestScore":120})");
    EXPECT_EQ(dump.value("DataSettingSave", ""), R"({"sound":true,"music":false})");
}

// A store as a killed game leaves it: the last saves are still in the write-ahead log.
void LeaveAsAKilledRunWould(const std::string& dataDir, const test::StoreRecords& records)
{
    // The store lives only in the child, so the test process holds no connection to the file that
    // could keep it open or tidy it up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never deleted: closing the last SQLite connection would normally fold the log into the
        // database and remove it.
        auto* store = new PreferenceStore(dataDir);
        for (const auto& [key, value] : records)
            store->Set(key, value);
        ::_exit(store->Flush().ok ? 0 : 1);
    }
    // `_exit` runs no destructors or exit handlers, and its code carries the flush result here. A
    // failed ASSERT returns from this helper only, but the test is still marked as failed.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Without a log left behind, this case would only repeat the closed store.
    ASSERT_TRUE(Files::Exists(dataDir + "/prefs.db-wal"));
}

// Values stay strings holding JSON text, as the dump prints them, and are not nested as objects.
nlohmann::json AsDump(const test::StoreRecords& records)
{
    nlohmann::json dump = nlohmann::json::object();
    for (const auto& [key, value] : records)
        dump[key] = value;
    return dump;
}

struct ReadableCase {
    const char* name;
    std::function<void(const std::string& dataDir)> prepare;
    nlohmann::json expected;
};

// The fixture is already a gtest test class, so only the parameter interface is added;
// `TestWithParam` would bring in a second `Test` base.
class DumpOfAReadableStore : public test::SavedRecordsFixture, public ::testing::WithParamInterface<ReadableCase> {};

// A dump reports the store; it never creates, moves or writes a file, not even the store's own
// side files, and not the data folder itself.
TEST_P(DumpOfAReadableStore, PrintsEveryRecordAndChangesNothing)
{
    // A subfolder that does not exist yet, so that a case can leave it missing.
    const std::string dataDir = mDir / "data";
    GetParam().prepare(dataDir);
    const bool existed = Files::Exists(dataDir);
    const auto before = test::FolderSnapshot(dataDir);
    int exitCode = -1;
    EXPECT_EQ(DumpOf(dataDir, &exitCode), GetParam().expected);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(test::FolderSnapshot(dataDir), before);
    EXPECT_EQ(Files::Exists(dataDir), existed) << "the data folder is not created either";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpOfAReadableStore,
    ::testing::Values(
        ReadableCase{"no_data_folder", [](const std::string&) {}, nlohmann::json::object()},
        ReadableCase{"closed_store", [](const std::string& d) { test::WriteStore(d, test::SixRecords()); },
                     AsDump(test::SixRecords())},
        ReadableCase{"killed_run",
                     [](const std::string& d) {
                         // An older record in a closed store comes first; a dump that ignored the
                         // log would show this single record instead of the expected set.
                         test::WriteStore(d, {{"DataUserSave", R"({"coins":1,"bestScore":2})"}});
                         LeaveAsAKilledRunWould(d, test::SixRecords());
                     },
                     AsDump(test::SixRecords())}),
    [](const ::testing::TestParamInfo<ReadableCase>& param) { return std::string(param.param.name); });

struct UnreadableCase {
    const char* name;
    // Receives the path of `prefs.db` itself, whereas `prepare` above receives the folder.
    std::function<void(const std::string& dataDir)> damage;
};

class DumpOfAnUnreadableStore : public test::SavedRecordsFixture,
                                public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(DumpOfAnUnreadableStore, FailsWithOneClearLineAndMovesNothing)
{
    const std::string dataDir = mDir.Path();
    test::WriteStore(dataDir, test::SixRecords());
    GetParam().damage(dataDir + "/prefs.db");
    // Taken after the damage, so the damaged state is what has to survive the dump.
    const auto before = test::FolderSnapshot(dataDir);

    std::string log;
    // The log is kept apart from the output, so one can be required to be empty while the other
    // names the file.
    const test::RunResult r = test::RunGameKeepingLog("--prefs-dump --data-dir '" + dataDir + "'", log);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "") << "no made-up dump";
    EXPECT_NE(log.find("Prefs: cannot read " + dataDir + "/prefs.db"), std::string::npos) << log;
    EXPECT_EQ(test::FolderSnapshot(dataDir), before) << "nothing is set aside or created";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpOfAnUnreadableStore,
    ::testing::Values(
        UnreadableCase{"damaged_index_page",
                       [](const std::string& db) {
                           const test::PageFacts pages = test::PagesOf(db);
                           // An index has its own root page in SQLite, so the table's pages are
                           // left alone and the dump still has to refuse the store.
                           test::DamagePage(db, pages.pageSize, pages.indexRoot);
                       }},
        UnreadableCase{"not_a_database",
                       [](const std::string& db) { ASSERT_TRUE(Files::WriteAtomic(db, std::string_view("text"))); }},
        UnreadableCase{"a_folder",
                       [](const std::string& db) {
                           // The file has to go first, since a folder cannot be created under a
                           // name that is taken.
                           ASSERT_TRUE(Files::Remove(db));
                           ASSERT_TRUE(Files::CreateDirectories(db));
                       }},
        // A sound store elsewhere, reached through a link: not read.
        UnreadableCase{"a_link", [](const std::string& db) {
                           // The renamed file stays intact inside the data folder, so the link is
                           // the only reason to fail and the snapshot covers the target too.
                           ASSERT_TRUE(Files::Rename(db, db + ".elsewhere"));
                           std::filesystem::create_symlink(db + ".elsewhere", db);
                       }}),
    [](const ::testing::TestParamInfo<UnreadableCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace bb
