// Where the game's data is found: beside the executable, by the install layout, never from
// where the sources were (the test binaries run in build/tests/, the game in build/, an
// installed game in <prefix>/bin/).

#include "engine/core/InstallLayout.h"
#include "engine/core/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bb {
namespace {

namespace fs = std::filesystem;

TEST(ResourcesLookup, CandidatesAreBelowThePrefixThenBesideTheExecutable)
{
    EXPECT_STREQ(InstallLayout::DataSubdir(), "share/bounceback");
    EXPECT_STREQ(InstallLayout::PrefixFromBin(), "..");
    struct Case {
        const char* executableDir;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/usr/bin", {"/usr/share/bounceback", "/usr/bin/share/bounceback"}},
        {"/home/player/games/bounceback/usr/bin/", {"/home/player/games/bounceback/usr/share/bounceback",
                                                    "/home/player/games/bounceback/usr/bin/share/bounceback"}},
        {"/srv/build", {"/srv/share/bounceback", "/srv/build/share/bounceback"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resources::Candidates(c.executableDir, InstallLayout::DataSubdir()), c.expected) << c.executableDir;
}

// The test binary itself is found by the same lookup as the game: its build tree keeps the
// data at build/share/bounceback, the folder above build/tests/.
TEST(ResourcesLookup, TheRunningBinaryFindsItsBuildTreesData)
{
    const fs::path exeDir = Resources::ExecutableDir();
    EXPECT_EQ(fs::canonical(exeDir), fs::canonical(fs::path(BB_TEST_BINARY_DIR) / "tests"));
    const std::string found = Resources::FindBesideExecutable(InstallLayout::DataSubdir(), "Scenes");
    EXPECT_EQ(found, (fs::path(BB_TEST_BINARY_DIR) / "share/bounceback").lexically_normal().string());
    EXPECT_TRUE(fs::exists(fs::path(found) / "Scenes" / "MainScene.json"));
    EXPECT_EQ(Resources::FindBesideExecutable(InstallLayout::DataSubdir(), "NoSuchMarker"), "");
    EXPECT_EQ(Resources::FindBesideExecutable("no/such/folder", "Scenes"), "");
    if (std::getenv("BOUNCEBACK_RESOURCES") == nullptr) {
        EXPECT_EQ(fs::canonical(Resources::Root()), fs::canonical(found)) << "the default root is the one found";
    }
}

} // namespace
} // namespace bb
