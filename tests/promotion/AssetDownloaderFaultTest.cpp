// The downloader against the real dev server and its faults, and against being killed while it
// writes a file.

#include "promotion/AssetDownloader.h"

#include "common/SingletonRegistry.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/HttpClient.h"
#include "support/DevServerProcess.h"
#include "support/EngineFrames.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace bb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Pattern(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

class AssetDownloaderFaultTest : public ::testing::Test {
protected:
    AssetDownloaderFaultTest()
    {
        SingletonRegistry::ResetForTests();
        mOldDataDir = Files::DataDir();
        Files::SetDataDir(data.Path());
        fs::create_directories(root.Path() + "/pic");
        std::ofstream(root.Path() + "/pic/p.png", std::ios::binary) << kPicture;
    }
    ~AssetDownloaderFaultTest() override
    {
        HttpClient::CloseShared();
        SingletonRegistry::ResetForTests();
        Files::SetDataDir(mOldDataDir);
    }

    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s)
    {
        return FramesUntil(engine, done, limit);
    }
    bool RunUntilIdle(AssetDownloader* downloader)
    {
        return RunUntil([&] { return downloader->QueuedCount() == 0 && !downloader->IsRunning(); });
    }

    inline static const std::string kPicture = Pattern(100000, 7);

    Engine engine;
    ScratchDir data;
    ScratchDir root;
    std::vector<std::string> got;

private:
    std::string mOldDataDir;
};

// Retry 1 (so two attempts at most) against each fault, on one server whose fault table is set
// case by case.
TEST_F(AssetDownloaderFaultTest, EveryFaultIsAFailedAttemptOrAnAnswerNeverAHalfFile)
{
    DevServerProcess server({"--root", root.Path(), "--check-answer", "0"});
    ASSERT_TRUE(server.Ok());
    AssetDownloader* downloader = AssetDownloader::Instance();
    ASSERT_NE(downloader, nullptr);
    downloader->SetTimeouts(1000ms, 1000ms);

    const std::string pic = "/remote_config/pic/p.png";
    struct Case {
        const char* fault;
        bool isContent;
        int attempts;       // requests the downloader sent
        int serverRequests; // requests the server saw (a redirect loop is several per attempt)
        bool delivered;
    };
    const std::vector<Case> cases{
        {"status:500", false, 2, 2, false},
        {"status:404", false, 2, 2, false},
        {"status:304", false, 2, 2, false}, // nothing cached to keep
        {"reset", false, 2, 2, false},
        {"garbage", false, 2, 2, false},
        {"stall", false, 2, 2, false},
        {"endless", false, 2, 2, false},
        {"redirect_loop", false, 2, 12, false},
        {"drip:100", false, 2, 2, false},
        {"empty", false, 2, 2, false},
        {"status:500,times:1", false, 2, 2, true}, // the retry gets the picture
        {"delay:300", false, 1, 1, true},
        {"wrong_type", false, 1, 1, true}, // the bytes are the picture's; what they are is the caller's to judge
        {"empty", true, 1, 1, true},       // an empty text is an answer
        {"status:503", true, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fault << (c.isContent ? " (text)" : " (file)"));
        const std::string url = server.Url(pic);
        ASSERT_TRUE(Files::Remove(AssetDownloader::CacheFilePath(url)));
        ASSERT_TRUE(server.SetFaults({{pic, c.fault}}));
        ASSERT_TRUE(server.ForgetRequests());
        got.clear();
        LogCapture log;

        downloader->Download(c.isContent, url, 0.1f, 1, [this](const std::string& s) { got.push_back(s); });
        ASSERT_TRUE(RunUntilIdle(downloader));
        // The server logs a request once its connection has ended.
        for (int i = 0; i < 300 && server.CountRequests(pic) < c.serverRequests; ++i)
            std::this_thread::sleep_for(10ms);

        EXPECT_EQ(log.Count("AssetDownloader GET"), c.attempts);
        EXPECT_EQ(server.CountRequests(pic), c.serverRequests);
        ASSERT_EQ(got.size(), c.delivered ? 1u : 0u);
        const std::string path = AssetDownloader::CacheFilePath(url);
        if (c.isContent) {
            EXPECT_FALSE(Files::Exists(path));
            if (c.delivered) {
                EXPECT_EQ(got[0], "");
            }
        } else if (c.delivered) {
            EXPECT_EQ(got[0], path);
            EXPECT_EQ(Files::ReadAll(path).data, kPicture);
        } else {
            EXPECT_FALSE(Files::Exists(path));
        }
    }
}

TEST_F(AssetDownloaderFaultTest, TheCheckAnswerArrivesAsText)
{
    DevServerProcess server({"--check-answer", "0"});
    ASSERT_TRUE(server.Ok());
    AssetDownloader* downloader = AssetDownloader::Instance();
    const std::string url = server.Url("/check?req=com.bounceback.game&t=1700000000");
    downloader->Download(true, url, 0, 3, [this](const std::string& s) { got.push_back(s); });
    ASSERT_TRUE(RunUntilIdle(downloader));
    EXPECT_EQ(got, (std::vector<std::string>{"0"}));
    const nlohmann::json requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["query"], "req=com.bounceback.game&t=1700000000");
}

// A child process downloads a large file and is killed at points around its write. Whatever the
// moment, the cache name holds either nothing or the whole file: the bytes go to a temporary
// name that is renamed into place. What a kill leaves under the temporary name is removed when
// the next downloader starts.
TEST_F(AssetDownloaderFaultTest, AKilledWriteNeverLeavesAFileUnderTheCacheName)
{
    const std::string big = Pattern(AssetDownloader::kMaxFileBytes, 11);
    std::ofstream(root.Path() + "/pic/big.bin", std::ios::binary) << big;
    DevServerProcess server({"--root", root.Path()});
    ASSERT_TRUE(server.Ok());
    const std::string url = server.Url("/remote_config/pic/big.bin");

    // Microseconds between the file appearing and the kill. The zeros land in the
    // middle of writing 16 MiB; the longer ones around its end.
    const std::vector<int> killAfterUs{0, 0, 0, 0, 0, 0, 0, 0, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};
    int killedMidWrite = 0;
    int completed = 0;
    for (const int delayUs : killAfterUs) {
        SCOPED_TRACE(testing::Message() << "kill " << delayUs << " us after the write began");
        ScratchDir dir;
        Files::SetDataDir(dir.Path());
        HttpClient::CloseShared();
        SingletonRegistry::ResetForTests();

        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, dir.Path().c_str(), IN_CREATE), 0);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Log::SetQuiet(true);
            AssetDownloader* downloader = AssetDownloader::Instance();
            bool done = false;
            downloader->DownloadFile(url, 0, 0, [&](const std::string&) { done = true; }, AssetDownloader::kMaxFileBytes);
            FramesUntil(engine, [&] { return done || downloader->QueuedCount() == 0; }, 30s);
            ::_exit(done ? 0 : 3);
        }

        // Wait for the first file to appear in the data folder (the write has begun), then kill.
        bool sawWrite = false;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!sawWrite && std::chrono::steady_clock::now() < deadline) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                int status = 0;
                if (::waitpid(child, &status, WNOHANG) == child)
                    break; // finished (or failed) without our seeing it
                continue;
            }
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    sawWrite = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        ASSERT_TRUE(sawWrite);
        if (delayUs > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;

        const std::string cacheName = AssetDownloader::CacheFilePath(url);
        bool temporaryLeft = false;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            temporaryLeft |= entry.path().filename().string().find(".tmp-") != std::string::npos;
        if (Files::Exists(cacheName)) {
            const FileReadResult stored = Files::ReadAll(cacheName);
            ASSERT_EQ(stored.data.size(), big.size());
            EXPECT_TRUE(stored.data == big);
            ++completed;
        } else {
            EXPECT_FALSE(finished);
        }
        if (temporaryLeft) {
            ++killedMidWrite;
            EXPECT_FALSE(Files::Exists(cacheName));
            // The next run's downloader clears the half-written temporary away.
            SingletonRegistry::ResetForTests();
            AssetDownloader* next = AssetDownloader::Instance();
            ASSERT_NE(next, nullptr);
            EXPECT_FALSE(next->IsAssetCached(url));
            for (const auto& entry : fs::directory_iterator(dir.Path()))
                EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
            // Gone again, so that the next case's run starts with a downloader of its own.
            GameObject::Destroy(next->GetGameObject());
            engine.Frame();
        }
    }
    // The table really did cut writes short.
    EXPECT_GE(killedMidWrite, 1);
    RecordProperty("killedMidWrite", killedMidWrite);
    RecordProperty("completed", completed);
}

} // namespace
} // namespace bb::test
