/*
 * Exercises path joining, folder settings, directory creation, reading and atomic writing, mostly
 * on real files in a scratch folder. Refusals are expected as an empty path or as a result whose
 * message starts with "Files: ". The data and resource folders and the environment are shared by
 * the whole process, so the tests that change them save the old values first and put them back at
 * the end. The last test forks a writer and kills it again and again to see what is left on disk.
 */
#include "engine/platform/Files.h"

#include "engine/TestCaseName.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace bb {
namespace {

struct JoinCase {
    const char* relative;
    const char* expected; // "" = refused
};

class FilesJoinInside : public ::testing::TestWithParam<JoinCase> {};

TEST_P(FilesJoinInside, StaysInsideTheBaseFolder)
{
    LogCapture log;
    const JoinCase& c = GetParam();
    EXPECT_EQ(Files::JoinInside("/base/dir/", c.relative), c.expected);
    // Only a refusal has to leave a log line; a caller sees just the empty string.
    if (c.expected[0] == '\0') {
        EXPECT_TRUE(log.Contains("Files: "));
    }
}

// "a/.." would merely lead back to the base and is still refused, while "..hidden" passes because
// its dots are part of a name. "./x//y/" loses its dot piece, the doubled slash and the trailing
// one. An empty path is no refusal: it gives the base itself.
INSTANTIATE_TEST_SUITE_P(Cases, FilesJoinInside,
                         ::testing::Values(JoinCase{"a.txt", "/base/dir/a.txt"},
                                           JoinCase{"Prefabs/UIHome.json", "/base/dir/Prefabs/UIHome.json"},
                                           JoinCase{"./x//y/", "/base/dir/x/y"}, JoinCase{"", "/base/dir"},
                                           JoinCase{"..", ""}, JoinCase{"../etc/passwd", ""},
                                           JoinCase{"a/../../b", ""}, JoinCase{"a/..", ""},
                                           JoinCase{"/etc/passwd", ""}, JoinCase{"..hidden", "/base/dir/..hidden"}),
                         [](const ::testing::TestParamInfo<JoinCase>& i) {
                             // Googletest wants unique names made of letters, digits and
                             // underscores, which a path such as "../etc/passwd" is not.
                             return bb::test::CaseName(i.index, i.param.relative);
                         });

TEST(Files, DefaultDataDirFollowsXdgThenHome)
{
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied before the first setenv, which may invalidate what getenv returned. Afterwards the
    // old pointer serves only to tell whether the variable was set.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_DATA_HOME", "/xdg/data/", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(Files::DefaultDataDir(), "/xdg/data/bounceback");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG_DATA_HOME counts as not set, so HOME decides.
    EXPECT_EQ(Files::DefaultDataDir(), "/home/player/.local/share/bounceback");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Files::DefaultDataDir(), "/home/player/.local/share/bounceback");

    // XDG_DATA_HOME is already unset here, so it needs no else branch; HOME was overwritten and
    // does.
    if (oldXdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(Files, DataAndResourceDirsAreSettableAndRefuseEmpty)
{
    const std::string oldData = Files::DataDir();
    const std::string oldResources = Files::ResourceDir();
    EXPECT_EQ(oldResources, Resources::Root());

    Files::SetDataDir("/tmp/some/data/");
    Files::SetResourceDir("/opt/res");
    EXPECT_EQ(Files::DataDir(), "/tmp/some/data");
    EXPECT_EQ(Files::DataPath("prefs.db"), "/tmp/some/data/prefs.db");
    EXPECT_EQ(Files::ResourcePath("Sound/btn_click.mp3"), "/opt/res/Sound/btn_click.mp3");
    EXPECT_EQ(Resources::Root(), "/opt/res") << "one resource folder for files and templates alike";
    EXPECT_EQ(Resources::PathOf("Prefabs/Ball.json"), "/opt/res/Prefabs/Ball.json");
    // The other direction: a root set through Resources must show in Files, so the two cannot
    // drift apart.
    Resources::SetRoot("/srv/assets");
    EXPECT_EQ(Files::ResourceDir(), "/srv/assets");
    // A path that climbs out of the resource folder gives an empty string, as in JoinInside.
    EXPECT_EQ(Files::ResourcePath("../secret"), "");

    LogCapture log;
    Files::SetDataDir("");
    // The refused call leaves the earlier folder in place.
    EXPECT_EQ(Files::DataDir(), "/tmp/some/data");
    EXPECT_TRUE(log.Contains("Files: empty data directory"));

    Files::SetDataDir(oldData);
    Files::SetResourceDir(oldResources);
}

TEST(Files, CreatesNestedDirectoriesAndReportsExistence)
{
    test::ScratchDir dir;
    const std::string nested = dir / "a/b/c";
    EXPECT_FALSE(Files::Exists(nested));
    ASSERT_TRUE(Files::CreateDirectories(nested));
    EXPECT_TRUE(Files::DirectoryExists(nested));
    EXPECT_FALSE(Files::FileExists(nested));
    EXPECT_TRUE(Files::CreateDirectories(nested)) << "an existing directory is fine";

    ASSERT_TRUE(Files::WriteAtomic(dir / "a/file", std::string_view("x")));
    EXPECT_TRUE(Files::FileExists(dir / "a/file"));
    EXPECT_FALSE(Files::DirectoryExists(dir / "a/file"));
    // "a/file" is a regular file, so no folder can be made beneath it.
    const FileResult blocked = Files::CreateDirectories(dir / "a/file/sub");
    EXPECT_FALSE(blocked.ok);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(blocked.message.rfind("Files: ", 0), 0u) << blocked.message;
    EXPECT_FALSE(Files::Exists(""));
}

TEST(Files, WriteAtomicReplacesWholeFileAndLeavesNoTemporaries)
{
    test::ScratchDir dir;
    // Neither "new" nor "folder" exists yet; WriteAtomic has to create them.
    const std::string path = dir / "new/folder/data.bin";
    const std::string first(100000, 'a');
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view(first)));
    // Five bytes after 100000: writing over the old file without cutting it would leave a tail of
    // 'a's.
    const std::string second = "short";
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view(second)));

    const FileReadResult read = Files::ReadAll(path);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_EQ(read.data, second);
    // The iterator lists hidden names as well, so a count of 1 also rules out a leftover temporary
    // file.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "new/folder")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // The length is given because the text starts with a zero byte, and a plain C string would end
    // there. ReadAll must return all 5 bytes.
    const std::string binary("\0\x01\xff\0z", 5);
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view(binary)));
    EXPECT_EQ(Files::ReadAll(path).data, binary);
}

TEST(Files, FailuresComeBackAsMessagesNotExceptions)
{
    test::ScratchDir dir;
    const FileReadResult missing = Files::ReadAll(dir / "missing");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("Files: cannot open"), std::string::npos) << missing.message;

    // On Linux a directory can be opened for reading and fails only at the read, so this takes
    // another path than the missing file.
    const FileReadResult folder = Files::ReadAll(dir.Path());
    EXPECT_FALSE(folder.ok);
    EXPECT_NE(folder.message.find("is a directory"), std::string::npos);

    const FileResult toDirectory = Files::WriteAtomic(dir / "", std::string_view("x"));
    EXPECT_FALSE(toDirectory.ok);
    ASSERT_TRUE(Files::WriteAtomic(dir / "plain", std::string_view("x")));
    const FileResult underFile = Files::WriteAtomic(dir / "plain/child", std::string_view("x"));
    EXPECT_FALSE(underFile.ok);
    EXPECT_EQ(underFile.message.rfind("Files: ", 0), 0u);

    EXPECT_TRUE(Files::Remove(dir / "plain"));
    EXPECT_FALSE(Files::Exists(dir / "plain"));
    EXPECT_TRUE(Files::Remove(dir / "plain")) << "removing a missing file is not an error";
}

// A writer killed at random moments never leaves a mix of two versions or a partial file.
TEST(Files, WriteAtomicSurvivesKilledWriter)
{
    test::ScratchDir dir;
    const std::string path = dir / "record.txt";
    // Each version has its own length and is filled with one letter, so the length tells which
    // version it should be: 20005 bytes must all be 'f'. Pieces of two versions would not match.
    auto version = [](int n) { return std::string(20000 + n, static_cast<char>('a' + n % 26)); };
    // Puts a complete file there first, so that a child killed before its first write still leaves
    // something to read.
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view(version(0))));

    // The fixed seed repeats the same delays on each run, though where the kill lands in a write
    // still depends on scheduling.
    std::mt19937 rng(7);
    for (int kill = 0; kill < 40; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // n % 200 keeps the sizes between 20000 and 20199 however long the child runs.
            for (int n = 1;; ++n)
                (void)Files::WriteAtomic(path, std::string_view(version(n % 200)));
        }
        ::usleep(std::uniform_int_distribution<unsigned>(200, 3000)(rng));
        ::kill(child, SIGKILL);
        // Once the child is collected, it can no longer replace the file during the read below.
        int status = 0;
        ::waitpid(child, &status, 0);

        const FileReadResult read = Files::ReadAll(path);
        ASSERT_TRUE(read.ok) << read.message;
        // Catches a cut-off file before the subtraction, which would otherwise give a negative n.
        ASSERT_GE(read.data.size(), 20000u);
        // Works back from size to version: 20030 bytes give n = 30, and 30 % 26 = 4 means the file
        // must be all 'e'.
        const int n = static_cast<int>(read.data.size()) - 20000;
        ASSERT_EQ(read.data, version(n)) << "torn file after kill " << kill;
    }
}

} // namespace
} // namespace bb
