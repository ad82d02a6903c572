// Two copies of the game on one data folder: each would keep its records in memory and write
// them back, so the second would overwrite what the first one saves. The second copy must
// refuse to start, say why, and leave the folder to the first.

#include "app/GameProcess.h"

#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace bb {
namespace {

// A copy of the game that plays headless with the bot until it is killed.
class RunningCopy {
public:
    explicit RunningCopy(const std::string& dataDir)
    {
        mPid = ::fork();
        if (mPid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(BB_BOUNCEBACK_EXE, BB_BOUNCEBACK_EXE, "--headless", "--autoplay", "--frames", "100000000", "--seed",
                    "5", "--data-dir", dataDir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // It owns the folder once its records are stored.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!Files::Exists(dataDir + "/prefs.db-wal") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~RunningCopy() { Kill(); }

    bool IsRunning() const { return mPid > 0 && ::waitpid(mPid, nullptr, WNOHANG) == 0; }
    void Kill()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
};

TEST(SecondCopy, HeadlessItSaysTheFolderIsInUseAndExitsWithoutPlaying)
{
    test::ScratchDir dir;
    RunningCopy first(dir.Path());
    ASSERT_TRUE(first.IsRunning());

    std::string log;
    const test::RunResult second = test::RunGameKeepingLog(
        "--headless --autoplay --frames 600 --seed 6 --summary --data-dir '" + dir.Path() + "'", log);
    EXPECT_EQ(second.exitCode, 3) << log;
    EXPECT_NE(log.find("another copy of the game is using the data folder " + dir.Path()), std::string::npos) << log;
    EXPECT_EQ(second.out, "") << "it played nothing, so it has no summary";
    EXPECT_TRUE(first.IsRunning()) << "the first copy plays on";

    // The folder is free again once the first copy is gone, however it ended.
    first.Kill();
    const test::RunResult third =
        test::RunGame("--headless --frames 30 --seed 6 --summary --data-dir '" + dir.Path() + "'");
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_TRUE(test::LastJsonLine(third.out).is_object()) << third.out;
}

TEST(SecondCopy, InAWindowItShowsWhyAndExits)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    test::ScratchDir dir;
    RunningCopy first(dir.Path());
    ASSERT_TRUE(first.IsRunning());

    const std::string shot = dir / "second.png";
    // SDL's software renderer, as in the other window tests: Mesa's GL driver leaves leak
    // reports behind under the sanitizer when it is unloaded.
    const std::string command = "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 xvfb-run -a -s "
                                "'-screen 0 800x1000x24' " + std::string(BB_BOUNCEBACK_EXE) +
                                " --frames 20 --screenshot 15:'" + shot + "' --data-dir '" + dir.Path() +
                                "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_TRUE(Files::FileExists(shot)) << "the window showed the message";
    EXPECT_TRUE(first.IsRunning());
}

} // namespace
} // namespace bb
