// Files of the data folder planted as symbolic links to files outside it, one per row, in the
// real game against the dev server with the sample parameters and catalogue: no link is ever
// followed. The file outside keeps its bytes, the game says what it found in one line, and it
// goes on with a file of its own.

#include "app/GameProcess.h"
#include "common/Utils.h"
#include "engine/TestCaseName.h"
#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"
#include "support/DevServerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace bb::test {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(BB_RESOURCE_DIR) + "/../tools/devserver/sample";

struct LinkCase {
    const char* name;
    const char* file;     // the name under the data folder, "icon" for the first icon's cache file
    const char* outside;  // what the file outside holds
    const char* line;     // the log line's telling part
};

const LinkCase kCases[] = {
    {"store", "prefs.db", "not a store of this game", "prefs.db is a symbolic link); kept as"},
    {"store_log", "prefs.db-wal", "not a log of this store", "prefs.db-wal is a symbolic link, which is not followed; kept as"},
    {"journal", "analytics.jsonl", "{\"outside\":true}\n",
     "analytics.jsonl is a symbolic link, which is not followed; kept as"},
    {"reminders", "reminders.json", R"({"reminders":[{"index":9,"content":"outside","seconds":1}]})",
     "reminders.json is a symbolic link, which is not followed"},
    {"kept_parameters", "online_params.json", R"({"params":{"ad_provider":"own=0"}})",
     "online_params.json is a symbolic link, which is not followed"},
    {"cache_file", "icon", "\x89PNG outside the folder", "is a symbolic link; it is not followed"},
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class DataFolderLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DataFolderLinkTest, ALinkIsNeverFollowedAndTheFileOutsideKeepsItsBytes)
{
    const LinkCase c = GetParam();
    ScratchDir dir;
    DevServerProcess server({"--params", kSample + "/params.json", "--root", kSample + "/remote_config"});
    ASSERT_TRUE(server.Ok());
    ASSERT_TRUE(Files::WriteAtomic(dir / "noads.json", std::string_view(R"({"fill_rate": 0})")));
    const std::string data = dir / "data";
    ASSERT_TRUE(Files::CreateDirectories(data));
    const std::string outside = dir / "outside";
    ASSERT_TRUE(Files::WriteAtomic(outside, std::string_view(c.outside)));
    const std::string name = std::string(c.file) == "icon"
                                 ? Utils::Md5Sum(server.Base() + "/remote_config/icon/pebblepilot.png")
                                 : std::string(c.file);
    if (name == "prefs.db-wal") {
        // A store of the folder's own, with a log beside it that points outside.
        const RunResult first = RunGame("--headless --frames 10 --device none --data-dir " + data);
        ASSERT_EQ(first.exitCode, 0);
    }
    fs::create_symlink(outside, data + "/" + name);

    // Played until the promotion's gift icon is up (the catalogue is in, however slowly the
    // server answers on a busy machine), then on for the icons' downloads: headless frames run
    // far faster than the server answers, so they get 10,000 frames (a fraction of a second).
    ASSERT_TRUE(Files::WriteAtomic(dir / "script.txt", std::string_view("10 wait UIGiftIcon.ShowMore\n+10000 quit\n")));
    const std::string args = "--headless --frames 200000 --summary --data-dir " + data + " --online-params " +
                             server.Base() + "/params --promo-base " + server.Base() + " --test-ads " +
                             dir / "noads.json" + " --input " + dir / "script.txt";
    const std::string logFile = dir / "run.log";
    std::string command = BB_BOUNCEBACK_EXE;
    command.append(" ").append(args).append(" 2>").append(logFile);
    const RunResult run = RunCommand(command);
    const std::string log = Files::ReadAll(logFile).data;
    ASSERT_EQ(run.exitCode, 0) << log;
    EXPECT_NE(log.find("UIGiftIcon.ShowMore can be pressed"), std::string::npos) << "the promotion came";
    EXPECT_NE(log.find(c.line), std::string::npos) << log.substr(0, 3000);
    EXPECT_EQ(Files::ReadAll(outside).data, c.outside) << "the file outside is untouched";
    EXPECT_FALSE(fs::is_symlink(data + "/" + name)) << "the game keeps a file of its own under the name";
    // The game played on: its journal and store are there and its own.
    EXPECT_TRUE(Files::PlainFileExists(data + "/analytics.jsonl"));
    EXPECT_TRUE(Files::PlainFileExists(data + "/prefs.db"));
    if (name != c.file) {
        EXPECT_TRUE(Files::PlainFileExists(data + "/" + name)) << "the icon was downloaded again";
        EXPECT_NE(Files::ReadAll(data + "/" + name).data, c.outside);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, DataFolderLinkTest, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return CaseName(i.index, i.param.name); });

} // namespace
} // namespace bb::test
