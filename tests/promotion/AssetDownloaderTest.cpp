/*
 * Tests the asset downloader against a small HTTP server run inside the test process: sharing of
 * requests, queue order, cache files, retries, size caps and callbacks. A test queues downloads,
 * then steps engine frames until the downloader is idle, since its work moves on with the frames.
 * Results are seen from three sides: the texts or paths the callbacks collect in "got", the
 * requests the server counted, and the log. The server works on its own threads, so what it
 * records is guarded by a mutex or atomic. Where something must not happen, extra frames are run
 * before looking.
 */
#include "promotion/AssetDownloader.h"

#include "common/SingletonRegistry.h"
#include "common/Utils.h"
#include "engine/TestScratchDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Files.h"
#include "engine/platform/HttpClient.h"
#include "support/EngineFrames.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bb::test {
namespace {

using namespace std::chrono_literals;

// A real HTTP server on 127.0.0.1 that counts requests per path and the most it ever served at
// once.
class CountingServer {
public:
    CountingServer()
    {
        // One request per connection, so no connection is held open for a later request.
        mServer.set_keep_alive_max_count(1);
        mServer.Get(R"(/text/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req);
            res.set_content("body of " + req.matches[1].str(), "text/plain");
        });
        mServer.Get("/bytes", [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req);
            res.set_content(Bytes(), "image/png");
        });
        // The number in the path is the body length, so /size/3 answers "ppp". The cap test uses
        // it to hit a limit exactly or miss it by one byte.
        mServer.Get(R"(/size/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req);
            res.set_content(std::string(std::stoul(req.matches[1].str()), 'p'), "application/octet-stream");
        });
        mServer.Get("/empty", [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req);
            res.set_content("", "image/png");
        });
        // Sends 304 whatever the request says, even to a client that has nothing cached.
        mServer.Get("/not-modified", [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req);
            res.status = 304;
        });
        mServer.Get("/fail", [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req);
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        // Binding comes before the thread starts, so the port is known to Url() by the time the
        // constructor ends.
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        // Waits in steps of 2 ms, about one second at most, for the listening thread to get going.
        for (int i = 0; i < 500 && !mServer.is_running(); ++i)
            std::this_thread::sleep_for(2ms);
    }
    ~CountingServer()
    {
        // stop() makes listen_after_bind return so that the join can end. A std::thread destroyed
        // while still joinable would terminate the process.
        mServer.stop();
        mThread.join();
    }

    // Not text: bytes that are not UTF-8, a NUL, and a CR LF that text mode would change.
    static std::string Bytes() { return std::string("\x89PNG\r\n\x1a\n\0\xff\xfe tail", 16); }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    // Returns a copy made under the lock, as handler threads may still be appending.
    std::vector<std::string> Paths() const
    {
        std::lock_guard lock(mMutex);
        return mPaths;
    }
    // Compares whole paths, so "/text/a" does not count "/text/ab".
    int Count(const std::string& path) const
    {
        std::lock_guard lock(mMutex);
        return static_cast<int>(std::count(mPaths.begin(), mPaths.end(), path));
    }
    int MostAtOnce() const { return mMostAtOnce; }

private:
    // Every handler calls this before filling in its response, so a request is already counted
    // when its answer reaches the client.
    void Serve(const httplib::Request& req)
    {
        const int now = ++mInFlight;
        int most = mMostAtOnce;
        // Raises the maximum without a lock. A failed exchange reloads "most" with the current
        // value, and the loop ends once that is at least "now". With a stored 1 and now at 2, it
        // becomes 2; if another thread has already stored 3, it is left alone.
        while (now > most && !mMostAtOnce.compare_exchange_weak(most, now)) {
        }
        {
            std::lock_guard lock(mMutex);
            mPaths.push_back(req.path);
        }
        // Long enough that a second request sent alongside would overlap this one.
        std::this_thread::sleep_for(5ms);
        --mInFlight;
    }

    httplib::Server mServer;
    int mPort = 0;
    std::thread mThread;
    mutable std::mutex mMutex;
    std::vector<std::string> mPaths;
    std::atomic<int> mInFlight{0};
    std::atomic<int> mMostAtOnce{0};
};

class AssetDownloaderTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the scratch folder already exists when it
    // becomes the data folder.
    AssetDownloaderTest()
    {
        SingletonRegistry::ResetForTests();
        mOldDataDir = Files::DataDir();
        Files::SetDataDir(dir.Path());
    }
    ~AssetDownloaderTest() override
    {
        // The shared client is closed while the server is still alive, because members are
        // destroyed only after this body. For the same reason the old data folder is back in place
        // before the scratch folder goes.
        HttpClient::CloseShared();
        SingletonRegistry::ResetForTests();
        Files::SetDataDir(mOldDataDir);
    }

    // Runs frames until `done` holds or ten seconds of real time have passed.
    bool RunUntil(const std::function<bool()>& done) { return FramesUntil(engine, done, 10s); }
    bool RunUntilIdle()
    {
        AssetDownloader* downloader = AssetDownloader::Instance();
        // Both are asked, so that neither a waiting task nor one in progress is taken for idle.
        return RunUntil([&] { return downloader->QueuedCount() == 0 && !downloader->IsRunning(); });
    }
    // A few more frames with real time in between, for anything that should not happen.
    void Settle() { StepFrames(engine, 30, 2ms); }

    Engine engine;
    ScratchDir dir;
    CountingServer server;
    std::vector<std::string> got;

private:
    std::string mOldDataDir;
};

TEST_F(AssetDownloaderTest, RequestsForOneAddressShareOneDownloadAndAnswerInRequestOrder)
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    ASSERT_NE(downloader, nullptr);
    const std::string url = server.Url("/text/shared");
    LogCapture log;
    // No frame runs between the three calls, so the later two find the first one's task still
    // queued. They differ in delay and retry count, yet no second download results.
    downloader->DownloadContent(url, 0, 3, [this](const std::string& s) { got.push_back("first:" + s); });
    downloader->DownloadContent(url, 0.5f, 0, [this](const std::string& s) { got.push_back("second:" + s); });
    downloader->DownloadContent(url, 0, 1, [this](const std::string& s) { got.push_back("third:" + s); });
    EXPECT_EQ(log.Count("AssetDownloader Task already existed, url: " + url), 2);
    ASSERT_TRUE(RunUntilIdle());
    // A duplicate request sent late would show up in the count only after these frames.
    Settle();
    EXPECT_EQ(server.Count("/text/shared"), 1);
    EXPECT_EQ(got, (std::vector<std::string>{"first:body of shared", "second:body of shared", "third:body of shared"}));

    // A request for an address that completed earlier downloads again: finished tasks are gone.
    downloader->DownloadContent(url, 0, 0, [this](const std::string& s) { got.push_back("again:" + s); });
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(server.Count("/text/shared"), 2);
    EXPECT_EQ(got.back(), "again:body of shared");
}

TEST_F(AssetDownloaderTest, AJoinedRequestTakesTheKindOfTheTaskItJoins)
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    const std::string url = server.Url("/bytes");
    // The file request opens the task and so fixes its kind. The text request that joins it is
    // therefore given the cache path too, not the body.
    downloader->DownloadFile(url, 0, 0, [this](const std::string& s) { got.push_back(s); });
    // Sent once the first frame has passed: this one joins the task in flight.
    ASSERT_TRUE(RunUntil([&] { return server.Count("/bytes") == 1; }));
    downloader->DownloadContent(url, 0, 0, [this](const std::string& s) { got.push_back(s); });
    ASSERT_TRUE(RunUntilIdle());
    Settle();
    EXPECT_EQ(server.Count("/bytes"), 1);
    const std::string path = AssetDownloader::CacheFilePath(url);
    EXPECT_EQ(got, (std::vector<std::string>{path, path}));
}

TEST_F(AssetDownloaderTest, TasksRunOneAtATimeInQueueOrder)
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    const std::vector<std::string> names{"a", "b", "c", "d", "e"};
    for (const std::string& name : names)
        downloader->DownloadContent(server.Url("/text/" + name), 0, 0, [this](const std::string& s) { got.push_back(s); });
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/text/a", "/text/b", "/text/c", "/text/d", "/text/e"}));
    // Means something because Serve holds each request for 5 ms; two sent together would overlap
    // and give 2.
    EXPECT_EQ(server.MostAtOnce(), 1);
    EXPECT_EQ(got, (std::vector<std::string>{"body of a", "body of b", "body of c", "body of d", "body of e"}));
}

TEST_F(AssetDownloaderTest, AFileIsStoredUnderTheMd5OfItsAddressWithItsExactBytes)
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    const std::string url = server.Url("/bytes");
    EXPECT_FALSE(downloader->IsAssetCached(url));
    // An address that is not cached gives an empty path, not the path it would have.
    EXPECT_EQ(downloader->GetCachedAssetFilePath(url), "");
    downloader->DownloadFile(url, 0.2f, 1, [this](const std::string& s) { got.push_back(s); });
    ASSERT_TRUE(RunUntilIdle());

    ASSERT_EQ(got.size(), 1u);
    // Cuts off the folder and the slash, leaving the bare file name.
    const std::string name = got[0].substr(dir.Path().size() + 1);
    EXPECT_EQ(got[0], dir.Path() + "/" + name);
    // An MD5 sum is 16 bytes, written as 32 lower-case hexadecimal digits.
    EXPECT_EQ(name.size(), 32u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    EXPECT_EQ(name, Utils::Md5Sum(url));
    FileReadResult stored = Files::ReadAll(got[0]);
    ASSERT_TRUE(stored) << stored.message;
    EXPECT_EQ(stored.data, CountingServer::Bytes());
    EXPECT_TRUE(downloader->IsAssetCached(url));
    EXPECT_EQ(downloader->GetCachedAssetFilePath(url), got[0]);

    // A known address maps to its known name, in any run.
    ASSERT_TRUE(Files::WriteAtomic(dir / "1549de91484acaf2c7281268d2e920b4", std::string_view("x")));
    // The fixed pair guards the naming itself: were the scheme to change, files cached by earlier
    // runs would no longer be found, though a comparison with Md5Sum alone could still pass.
    const std::string known = "https://cdn.example.org/remote_config/pic/p1.png";
    EXPECT_EQ(Utils::Md5Sum(known), "1549de91484acaf2c7281268d2e920b4");
    EXPECT_EQ(downloader->GetCachedAssetFilePath(known), dir / "1549de91484acaf2c7281268d2e920b4");
}

TEST_F(AssetDownloaderTest, NotModifiedKeepsTheCachedFileAndWithoutOneIsAFailedAttempt)
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    const std::string url = server.Url("/not-modified");
    const std::string path = AssetDownloader::CacheFilePath(url);

    // Nothing cached: a 304 is no file; with one retry that is two attempts and no answer.
    downloader->DownloadFile(url, 0, 1, [this](const std::string& s) { got.push_back(s); });
    ASSERT_TRUE(RunUntilIdle());
    Settle();
    EXPECT_EQ(server.Count("/not-modified"), 2);
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(Files::Exists(path));

    // Cached: the 304 answers with the file as it was, never an empty one.
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view("the picture")));
    downloader->DownloadFile(url, 0, 1, [this](const std::string& s) { got.push_back(s); });
    ASSERT_TRUE(RunUntilIdle());
    // The count runs on from the 2 above, so this download took a single request and the 304 was
    // not retried.
    EXPECT_EQ(server.Count("/not-modified"), 3);
    EXPECT_EQ(got, (std::vector<std::string>{path}));
    EXPECT_EQ(Files::ReadAll(path).data, "the picture");

    // A text task takes a 304 as success, like a 200: its body is the empty text.
    downloader->DownloadContent(url, 0, 0, [this](const std::string& s) { got.push_back("text:" + s); });
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(got.back(), "text:");
}

TEST_F(AssetDownloaderTest, AnEmptyBodyNeverBecomesACacheFile)
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    const std::string url = server.Url("/empty");
    downloader->DownloadFile(url, 0, 0, [this](const std::string& s) { got.push_back(s); });
    ASSERT_TRUE(RunUntilIdle());
    Settle();
    // Retry 0 means one attempt. The empty body fails it, so there is no callback, whereas an
    // empty text is delivered as an answer.
    EXPECT_EQ(server.Count("/empty"), 1);
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(downloader->IsAssetCached(url));
}

// Retry 1 against a server that always fails: exactly two requests, each sent only after the
// task's delay has passed since the call or since the failure before it, and no answer.
TEST_F(AssetDownloaderTest, RetryOneAgainstAFailingServerSendsTwoRequestsEachAfterItsDelay)
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    const std::string url = server.Url("/fail");
    // Long enough to span many frames, so a request sent without waiting would clearly miss the
    // bounds below.
    constexpr float kDelay = 0.5f;
    LogCapture log;
    // Pairs a log line with game time, the clock in which the delays are measured here.
    struct Event {
        std::string text;
        double time;
    };
    std::vector<Event> events;
    size_t seen = 0;
    // Runs after the frames through the wait's condition and picks up where it left off, so each
    // line is stamped when first seen. Only the sending of a request and the server's error are
    // kept; other lines would upset the count of four.
    auto note = [&] {
        for (; seen < log.Lines().size(); ++seen) {
            const std::string& text = log.Lines()[seen].text;
            if (text.starts_with("AssetDownloader GET") || text.starts_with("Request finished Successfully"))
                events.push_back({text, Time::Now()});
        }
    };
    const double start = Time::Now();
    downloader->DownloadFile(url, kDelay, 1, [this](const std::string& s) { got.push_back(s); });
    ASSERT_TRUE(RunUntil([&] {
        note();
        return downloader->QueuedCount() == 0 && !downloader->IsRunning();
    }));
    Settle();

    EXPECT_EQ(server.Count("/fail"), 2);
    EXPECT_TRUE(got.empty());
    // In order: first request, its error, second request, its error.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_NE(events[0].text.find("(attempt 1 of 2)"), std::string::npos) << events[0].text;
    EXPECT_EQ(events[1].text, "Request finished Successfully, but the server sent an error. Status Code: 500-Internal Server Error Message: broken");
    EXPECT_NE(events[2].text.find("(attempt 2 of 2)"), std::string::npos) << events[2].text;
    // The delay applies to the first attempt as well, counted from the call. The retry's delay
    // counts from the failure, not from the first request. The 1e-6 absorbs rounding.
    EXPECT_GE(events[0].time - start, kDelay - 1e-6);
    EXPECT_GE(events[2].time - events[1].time, kDelay - 1e-6);
    EXPECT_FALSE(downloader->IsAssetCached(url));
}

TEST_F(AssetDownloaderTest, BodiesOverTheirCapAreFailedAttempts)
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    struct Case {
        bool isContent;
        size_t bodyBytes;
        size_t cap; // 0: the kind's default
        bool delivered;
    };
    // The first two rows stand on either side of the default: exactly at the cap is delivered, one
    // byte more is not. Rows that ask for 1 GiB show that a caller cannot raise the cap beyond the
    // kind's maximum. The 6 MiB file passes under its requested 8 MiB.
    const std::vector<Case> cases{
        {true, AssetDownloader::kDefaultContentBytes, 0, true},
        {true, AssetDownloader::kDefaultContentBytes + 1, 0, false},
        {true, AssetDownloader::kMaxContentBytes + 1, size_t{1} << 30, false}, // asked for more than the limit
        {false, AssetDownloader::kDefaultFileBytes + 1, 0, false},
        {false, 6u << 20, 8u << 20, true},
        {false, AssetDownloader::kMaxFileBytes + 1, size_t{1} << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.isContent ? "text " : "file ") << c.bodyBytes << " bytes, cap " << c.cap);
        // The size is part of the address, so files of different sizes get different cache names
        // and one row's file cannot answer for another.
        const std::string url = server.Url("/size/" + std::to_string(c.bodyBytes));
        got.clear();
        // With retry 0 a rejected body ends the task at once, and "got" stays empty.
        downloader->Download(c.isContent, url, 0, 0, [this](const std::string& s) { got.push_back(s); }, c.cap);
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(got.size(), c.delivered ? 1u : 0u);
        if (!c.isContent) {
            EXPECT_EQ(downloader->IsAssetCached(url), c.delivered);
        } else if (c.delivered) {
            EXPECT_EQ(got[0].size(), c.bodyBytes);
        }
    }
}

TEST_F(AssetDownloaderTest, ADataFolderThatCannotBeWrittenDropsFilesQuietlyAndTextStillArrives)
{
    // Below a plain file, so no folder can be made there (whoever runs the test).
    ASSERT_TRUE(Files::WriteAtomic(dir / "plain", std::string_view("x")));
    // Set before the downloader is first asked for, so it works with the unusable folder from the
    // start. The fixture's destructor puts the old folder back.
    Files::SetDataDir(dir / "plain/data");
    AssetDownloader* downloader = AssetDownloader::Instance();
    LogCapture log;
    downloader->DownloadFile(server.Url("/bytes"), 0, 1, [this](const std::string& s) { got.push_back("file:" + s); });
    downloader->DownloadContent(server.Url("/text/after"), 0, 0, [this](const std::string& s) { got.push_back(s); });
    ASSERT_TRUE(RunUntilIdle());
    // The server answered properly both times; failing to store the file makes the attempt a
    // failed one, and retry 1 allows a second.
    EXPECT_EQ(server.Count("/bytes"), 2);
    // Text goes to its callback without a cache file, so the same folder does not hinder it, and
    // the failed file task does not block the queue.
    EXPECT_EQ(got, (std::vector<std::string>{"body of after"}));
    EXPECT_TRUE(log.Contains("AssetDownloader gave up on " + server.Url("/bytes")));
}

TEST_F(AssetDownloaderTest, ACallbackMayAskAgainAndOneThatThrowsDoesNotStopTheOthers)
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    const std::string url = server.Url("/text/loop");
    downloader->DownloadContent(url, 0, 0, [&](const std::string& s) {
        got.push_back("first:" + s);
        // Asks for the same address from inside its own callback. This opens a new task at the end
        // of the queue instead of joining the one being answered, which is why "next" arrives
        // before "asked again" and the server sees two requests.
        downloader->DownloadContent(url, 0, 0, [this](const std::string& again) { got.push_back("asked again:" + again); });
        // Thrown after the new request is queued, so the test covers both at once: that request
        // survives and "second" is still answered.
        throw std::runtime_error("a careless caller");
    });
    downloader->DownloadContent(url, 0, 0, [this](const std::string& s) { got.push_back("second:" + s); });
    downloader->DownloadContent(server.Url("/text/next"), 0, 0, [this](const std::string& s) { got.push_back("next:" + s); });
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(got, (std::vector<std::string>{"first:body of loop", "second:body of loop", "next:body of next",
                                             "asked again:body of loop"}));
    EXPECT_EQ(server.Count("/text/loop"), 2);
}

TEST_F(AssetDownloaderTest, AnUnreachableServerIsRetriedAndDroppedWithoutAnAnswer)
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    // A port nobody listens on: bound for a moment, never listened on, closed again.
    int port = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero-initialised, so the port is 0 and the system picks a free one; getsockname then
        // tells which.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        // The port is held in network byte order and has to be converted before it goes into the
        // address text.
        port = ntohs(addr.sin_port);
        ::close(fd);
    }
    LogCapture log;
    downloader->DownloadContent("http://127.0.0.1:" + std::to_string(port) + "/check", 0, 3,
                                [this](const std::string& s) { got.push_back(s); });
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(got.empty());
    // Retry 3 gives four attempts, the first and three more. A refused connection uses them up
    // just as an error status does, and giving up is logged once for the task, not per attempt.
    EXPECT_EQ(log.Count("AssetDownloader GET"), 4);
    EXPECT_EQ(log.Count("AssetDownloader gave up"), 1);
}

} // namespace
} // namespace bb::test
