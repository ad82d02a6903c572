/*
 * Runs HttpClient against servers on the loopback address and checks what its completions report:
 * state, status, body and error text. LocalServer answers real HTTP from its own thread, while
 * RawServer sends broken replies over a plain socket. The fixture starts a request with Get, then
 * drives the client by calling Poll in a loop until the completion has copied its result into an
 * Outcome, which the test then examines. Nothing arrives without polling, so several tests sleep
 * first to show that time alone delivers no answer. Without BB_TEST_HTTPLIB a single skipped test
 * takes the place of all this.
 */
#include "engine/core/Engine.h"
#include "engine/platform/HttpClient.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#if defined(BB_TEST_HTTPLIB)

#include "engine/TestScratchDir.h"
#include "engine/platform/Files.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace bb {
namespace {

using namespace std::chrono_literals;

// Body limit that Options() hands to the client, 65536 bytes; the oversized routes are sized
// against it.
constexpr size_t kCap = 64 * 1024;
constexpr size_t kEndless = size_t{1} << 30;

// A real HTTP server on 127.0.0.1 with the behaviours the client must survive.
class LocalServer {
public:
    // Without an argument the server creates and owns a plain httplib::Server. A server passed in,
    // such as a TLS one or one with extra routes, is only borrowed and must outlive this object,
    // so callers declare it first. The routes are added before the listening thread starts, so the
    // route table does not change while requests are served.
    explicit LocalServer(httplib::Server* server = nullptr) : mOwned(server ? nullptr : new httplib::Server), mServer(server ? server : mOwned.get())
    {
        httplib::Server& s = *mServer;
        // One request per connection, so stopping never waits for an idle keep-alive.
        s.set_keep_alive_max_count(1);
        s.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello \xE2\x9C\x93", "text/plain"); });
        // The explicit length 7 covers ff, fe, a space, "ok", a space and a lone c3. Those three
        // bytes are invalid as UTF-8, which lets a test tell the raw data from the text made of
        // it.
        s.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\xff\xfe ok \xC3", 7), "application/octet-stream");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        s.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent"), "text/plain");
        });
        s.Get("/cached", [](const httplib::Request&, httplib::Response& res) { res.status = 304; });
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the answer for about 10 seconds at most (2000 waits of 5 ms), well beyond the
            // timeouts the tests set. The destructor raises mRelease to end the wait early;
            // otherwise stopping the server would have to wait for this handler.
            for (int i = 0; i < 2000 && !mRelease; ++i)
                std::this_thread::sleep_for(5ms);
            res.set_content("late", "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // 16 times the cap, 1 MiB, sent with a Content-Length, so the client can refuse it
            // from the header alone.
            res.set_content(std::string(kCap * 16, 'x'), "application/octet-stream");
        });
        s.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            // Chunked transfer announces no length, so the client can notice the excess only by
            // counting what it receives.
            res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                static const std::string chunk(16 * 1024, 'y');
                // A gigabyte, unless the client hangs up first.
                if (mRelease || mEndlessSent > kEndless || !sink.write(chunk.data(), chunk.size()))
                    return false;
                // Counts only chunks that write accepted, so it includes bytes still sitting in
                // socket buffers that the client never read.
                mEndlessSent += chunk.size();
                return true;
            });
        });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
        // 200000 equal bytes compress to very little but expand to about three times the cap, so
        // counting compressed bytes would let this body through.
        s.Get("/gzip", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(200000, 'z'), "text/plain"); });

        // Binding happens here and not in the thread, so mPort is known before anyone calls Url.
        // The system picks a free port, which keeps parallel test runs from colliding.
        mPort = s.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer->listen_after_bind(); });
        // Waits up to about a second for the listening loop to run, so that a very short test does
        // not call stop on a server that has not started yet.
        for (int i = 0; i < 500 && !mServer->is_running(); ++i)
            std::this_thread::sleep_for(2ms);
    }
    ~LocalServer()
    {
        // The order matters: the flag first frees handlers held in /stall and /endless, then stop
        // ends the listening loop, and only then can join return. The handlers use this object's
        // members, so the thread must be gone before they are destroyed.
        mRelease = true;
        mServer->stop();
        mThread.join();
    }

    std::string Url(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(mPort) + path;
    }
    size_t EndlessSent() const { return mEndlessSent; }

private:
    // Must stay declared before mServer, whose initializer reads mOwned.get().
    std::unique_ptr<httplib::Server> mOwned;
    httplib::Server* mServer;
    int mPort = 0;
    std::thread mThread;
    // Atomic, like mEndlessSent, because the server's threads and the test thread both use it.
    std::atomic<bool> mRelease{false};
    std::atomic<size_t> mEndlessSent{0};
};

// A TCP server that speaks no HTTP: it answers garbage, or resets the connection.
class RawServer {
public:
    enum class Mode { Garbage, Reset, HalfHeader };
    explicit RawServer(Mode mode) : mMode(mode)
    {
        // The address leaves the port at 0, so bind picks a free one and getsockname reads it back
        // for Url.
        mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(mFd, 8);
        socklen_t len = sizeof addr;
        ::getsockname(mFd, reinterpret_cast<sockaddr*>(&addr), &len);
        mPort = ntohs(addr.sin_port);
        mThread = std::thread([this] { Serve(); });
    }
    // Closing a listening socket does not by itself wake a thread blocked in accept. The shutdown
    // does on Linux: accept then fails, Serve returns and join can finish.
    ~RawServer()
    {
        ::shutdown(mFd, SHUT_RDWR);
        ::close(mFd);
        mThread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/x"; }

private:
    // Handles one client at a time: reads once, replies according to the mode and closes. A
    // failing accept is the only way out of the loop.
    void Serve()
    {
        for (;;) {
            const int client = ::accept(mFd, nullptr, nullptr);
            if (client < 0)
                return;
            // The request is read before the reply, because Linux answers a close with unread
            // input by a reset, which could destroy the reply on its way to the client. The
            // content itself is ignored.
            char buffer[4096];
            (void)::recv(client, buffer, sizeof buffer, 0);
            if (mMode == Mode::Garbage) {
                const char reply[] = "THIS IS NOT HTTP\x01\x02\r\n\r\n";
                (void)::send(client, reply, sizeof reply - 1, MSG_NOSIGNAL);
            } else if (mMode == Mode::HalfHeader) {
                // Promises 100 body bytes but sends 5 before closing, so the headers are valid and
                // only the body is cut short.
                const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort";
                (void)::send(client, reply, sizeof reply - 1, MSG_NOSIGNAL);
            } else {
                linger hard{1, 0}; // close with RST instead of FIN
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            }
            ::close(client);
        }
    }
    Mode mMode;
    int mFd = -1;
    int mPort = 0;
    std::thread mThread;
};

// Copies of what one completion received. calls shows whether it ran at all or more than once, and
// stays 0 when polling gave up at its deadline.
struct Outcome {
    HttpRequest request;
    HttpResponse response;
    int calls = 0;
    bool calledOutsidePoll = false;
};

class HttpClientTest : public ::testing::Test {
protected:
    // Starts a request and polls until its completion ran (or a generous deadline passed).
    Outcome Fetch(const std::string& uri, const HttpRequestOptions& options)
    {
        Outcome outcome;
        mClient.Get(uri, Recorder(outcome), options);
        PollUntil([&] { return outcome.calls > 0; });
        return outcome;
    }
    Outcome Fetch(const std::string& uri) { return Fetch(uri, Options()); }

    // The returned completion keeps a reference to outcome, so outcome must stay alive for as long
    // as the client may still run it.
    HttpClient::Completion Recorder(Outcome& outcome)
    {
        return [this, &outcome](const HttpRequest& request, const HttpResponse& response) {
            outcome.request = request;
            outcome.response = response;
            ++outcome.calls;
            // Once set it stays set, so one call at the wrong moment is not hidden by a later
            // correct one.
            outcome.calledOutsidePoll |= !mInsidePoll;
        };
    }

    // Tests done before each Poll, so a condition that already holds costs no Poll at all. Running
    // into the limit is not reported here; the caller's own expectations have to catch it.
    template<typename Done>
    void PollUntil(Done done, std::chrono::milliseconds limit = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            mInsidePoll = true;
            mClient.Poll();
            mInsidePoll = false;
            std::this_thread::sleep_for(1ms);
        }
    }

    // Both time limits lie below PollUntil's 10 seconds, so the client reports its own timeout
    // before the helper stops waiting.
    static HttpRequestOptions Options()
    {
        HttpRequestOptions options;
        options.connectTimeout = 2s;
        options.timeout = 5s;
        options.maxBodyBytes = kCap;
        options.maxRedirects = 3;
        return options;
    }

    HttpClient mClient;
    bool mInsidePoll = false;
};

TEST_F(HttpClientTest, SuccessCarriesStatusMessageBytesAndText)
{
    LocalServer server;
    const Outcome ok = Fetch(server.Url("/ok"));
    EXPECT_EQ(ok.calls, 1);
    EXPECT_EQ(ok.request.state, HttpRequestState::Finished) << ok.request.error;
    EXPECT_EQ(ok.request.uri, server.Url("/ok"));
    EXPECT_EQ(ok.response.statusCode, 200);
    EXPECT_EQ(ok.response.statusMessage, "OK");
    EXPECT_TRUE(ok.response.IsSuccess());
    EXPECT_EQ(ok.response.DataAsText(), "hello \xE2\x9C\x93");
    // Six ASCII characters plus the three UTF-8 bytes of the check mark.
    EXPECT_EQ(ok.response.data.size(), 9u);

    const Outcome bytes = Fetch(server.Url("/bytes"));
    EXPECT_EQ(bytes.response.data, (std::vector<uint8_t>{0xff, 0xfe, ' ', 'o', 'k', ' ', 0xc3}));
    // The text form puts U+FFFD in place of each invalid byte, three here, while data keeps the
    // bytes as they came.
    EXPECT_EQ(bytes.response.DataAsText(), "\xEF\xBF\xBD\xEF\xBF\xBD ok \xEF\xBF\xBD");

    // The servers see the game and its version, the one the build was given.
    EXPECT_EQ(Fetch(server.Url("/agent")).response.DataAsText(), "BounceBack/" BB_VERSION);
}

// Finished means that a whole HTTP answer arrived, whatever its status. IsSuccess draws the line
// between statuses: 304 counts as a success even with no body, 404 does not.
TEST_F(HttpClientTest, ErrorStatusesAndNotModifiedAreFinishedResponses)
{
    LocalServer server;
    const Outcome missing = Fetch(server.Url("/missing"));
    EXPECT_EQ(missing.request.state, HttpRequestState::Finished);
    EXPECT_EQ(missing.response.statusCode, 404);
    EXPECT_EQ(missing.response.statusMessage, "Not Found");
    EXPECT_EQ(missing.response.DataAsText(), "nope");
    EXPECT_FALSE(missing.response.IsSuccess());

    const Outcome cached = Fetch(server.Url("/cached"));
    EXPECT_EQ(cached.request.state, HttpRequestState::Finished);
    EXPECT_EQ(cached.response.statusCode, 304);
    EXPECT_EQ(cached.response.statusMessage, "Not Modified");
    EXPECT_TRUE(cached.response.IsSuccess());
    EXPECT_TRUE(cached.response.data.empty());
}

TEST_F(HttpClientTest, CompletionsRunOnlyInsidePoll)
{
    LocalServer server;
    Outcome outcome;
    mClient.Get(server.Url("/ok"), Recorder(outcome));
    std::this_thread::sleep_for(200ms); // the server has long answered; nobody polled
    EXPECT_EQ(outcome.calls, 0);
    // A request stays pending until its completion has run, even if the server answered long ago.
    EXPECT_EQ(mClient.PendingCount(), 1u);
    PollUntil([&] { return outcome.calls > 0; });
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.calledOutsidePoll);
    EXPECT_EQ(mClient.PendingCount(), 0u);
    for (int i = 0; i < 5; ++i)
        mClient.Poll();
    EXPECT_EQ(outcome.calls, 1) << "exactly one completion per request";
}

// The game's shared client needs no Poll of its own: every engine frame polls it, at the start of
// the frame, on the main thread, and only there.
TEST(HttpClientFrameLoop, TheSharedClientsCompletionsRunInsideEngineFrames)
{
    LocalServer server;
    const std::thread::id mainThread = std::this_thread::get_id();
    for (int run = 0; run < 2; ++run) { // a second engine takes over the polling
        Engine engine;
        bool inFrame = false;
        // The flag is up between this service and the one in EndFrame, so a completion that runs
        // anywhere else, for instance straight from Get, sets outsideFrame.
        engine.AddService(FramePhase::BeginFrame, [&] { inFrame = true; });
        engine.AddService(FramePhase::EndFrame, [&] { inFrame = false; });
        int calls = 0;
        bool outsideFrame = false, otherThread = false;
        // Starts as Error so that a completion that never ran cannot pass for a finished request.
        HttpRequestState state = HttpRequestState::Error;
        int status = 0;
        HttpClient::Shared().Get(server.Url("/ok"), [&](const HttpRequest& request, const HttpResponse& response) {
            ++calls;
            outsideFrame |= !inFrame;
            otherThread |= std::this_thread::get_id() != mainThread;
            state = request.state;
            status = response.statusCode;
        });
        std::this_thread::sleep_for(200ms); // answered long ago, but no frame has run
        EXPECT_EQ(calls, 0);
        for (int i = 0; i < 2000 && calls == 0; ++i) {
            engine.Frame();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(calls, 1) << "run " << run;
        EXPECT_FALSE(outsideFrame);
        EXPECT_FALSE(otherThread);
        EXPECT_EQ(state, HttpRequestState::Finished);
        EXPECT_EQ(status, 200);
        engine.Frame();
        EXPECT_EQ(calls, 1) << "one completion per request";
    }
    // Closed only after both runs, since the second engine has to serve the shared client too, and
    // before the server goes away.
    HttpClient::CloseShared();
}

TEST_F(HttpClientTest, AStalledServerEndsInATimeOut)
{
    LocalServer server;
    HttpRequestOptions options = Options();
    options.timeout = 300ms;
    const auto started = std::chrono::steady_clock::now();
    const Outcome stalled = Fetch(server.Url("/stall"), options);
    EXPECT_EQ(stalled.request.state, HttpRequestState::TimedOut) << stalled.request.error;
    // Three seconds leaves room for a slow machine, yet is far less than the 10 seconds the
    // handler would hold the answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_NE(stalled.request.error.find("HttpClient: "), std::string::npos);
    // Zero stands for no HTTP answer at all.
    EXPECT_EQ(stalled.response.statusCode, 0);
}

TEST_F(HttpClientTest, AServerThatNeverAcceptsEndsInAConnectionTimeOut)
{
    // A listening socket whose accept queue is full silently drops new connection attempts.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // With a backlog of 0 Linux still queues one completed connection, so three fillers are more
    // than enough to fill it. They are non-blocking because the connects that get no answer would
    // otherwise hang the test.
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        (void)::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(filler);
    }
    // Gives the loopback handshakes time to fill the queue before the client tries.
    std::this_thread::sleep_for(50ms);

    HttpRequestOptions options = Options();
    // Far below the 5 second total timeout, so the result shows which of the two limits ended the
    // request.
    options.connectTimeout = 300ms;
    const Outcome outcome = Fetch("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/", options);
    EXPECT_EQ(outcome.request.state, HttpRequestState::ConnectionTimedOut) << outcome.request.error;
    for (int filler : fillers)
        ::close(filler);
    ::close(listener);
}

TEST_F(HttpClientTest, BodiesOverTheCapAreCutOff)
{
    LocalServer server;
    LogCapture log;
    const Outcome declared = Fetch(server.Url("/big"));
    EXPECT_EQ(declared.request.state, HttpRequestState::Error);
    EXPECT_NE(declared.request.error.find("larger than the 65536 byte limit"), std::string::npos)
        << declared.request.error;
    EXPECT_TRUE(declared.response.data.empty());

    // No length announced: the stream is cut as soon as it passes the cap.
    const Outcome endless = Fetch(server.Url("/endless"));
    EXPECT_EQ(endless.request.state, HttpRequestState::Error);
    EXPECT_NE(endless.request.error.find("byte limit"), std::string::npos) << endless.request.error;
    // What the server got rid of is the cap plus what the loopback socket buffers hold (a few
    // MB, more under load), far from the gigabyte it would send a client that kept reading.
    EXPECT_LT(server.EndlessSent(), 256u * kCap) << "the client stopped reading long before the server's end";

    // Compressed bodies count by what they expand to.
    HttpRequestOptions options = Options();
    options.headers = {"Accept-Encoding: gzip"};
    const Outcome gzip = Fetch(server.Url("/gzip"), options);
    EXPECT_EQ(gzip.request.state, HttpRequestState::Error);
}

// However fast the server, one Poll (one frame) takes at most a slice of a body. The whole
// answer is made to wait in the socket before the client reads any of it; without a limit one
// Poll or two would take it all, with one a body of N slices needs at least N Polls, and it
// still arrives whole.
TEST_F(HttpClientTest, APollTakesAtMostOneSliceOfABody)
{
    // The answer is held until the test lets it go, so that no byte of it can arrive before
    // the polls that are counted.
    static std::atomic<bool> answered{false};
    // Static so that the handler can use both flags without a capture. Statics outlive one run of
    // the test, hence the resets.
    static std::atomic<bool> release{false};
    answered = false;
    httplib::Server raw;
    raw.Get("/slices", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(200000, 's'), "application/octet-stream");
        answered = true;
        // httplib sends the response only after the handler returns, so holding the handler here
        // holds back every byte.
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    // raw is declared first and so outlives server, whose destructor stops it and joins its
    // thread.
    LocalServer server(&raw);
    // 16 KiB is a real limit; 0 turns the limit off and serves as the comparison.
    for (const size_t slice : {size_t{16} * 1024, size_t{0}}) {
        SCOPED_TRACE(slice);
        answered = false;
        release = false;
        HttpRequestOptions options = Options();
        // Exactly the body's size: a body that just reaches the cap must still pass.
        options.maxBodyBytes = 200000;
        options.maxBytesPerPoll = slice;
        Outcome outcome;
        mClient.Get(server.Url("/slices"), Recorder(outcome), options);
        // Polling is needed even here, since the client has to connect and send its request before
        // the handler can run.
        PollUntil([&] { return answered.load() || outcome.calls > 0; });
        release = true;
        std::this_thread::sleep_for(200ms); // the answer is in the socket by now
        int polls = 0;
        // The condition is checked before each Poll and once more at the end, so polls is one
        // higher than the number of Poll calls.
        PollUntil([&] { return ++polls, outcome.calls > 0; });
        ASSERT_EQ(outcome.request.state, HttpRequestState::Finished) << outcome.request.error;
        EXPECT_EQ(outcome.response.data.size(), 200000u);
        EXPECT_EQ(outcome.response.data.back(), 's');
        if (slice > 0) {
            // 200000 / 16384 rounds down to 12, while without a limit a count of 4 stands for
            // three Polls.
            EXPECT_GE(polls, static_cast<int>(200000 / slice));
        } else {
            EXPECT_LE(polls, 4);
        }
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedButNotForeverNorToOtherSchemes)
{
    LocalServer server;
    const Outcome hop = Fetch(server.Url("/hop"));
    EXPECT_EQ(hop.request.state, HttpRequestState::Finished);
    EXPECT_EQ(hop.response.statusCode, 200);
    EXPECT_EQ(hop.response.DataAsText(), "hello \xE2\x9C\x93");

    // /loop redirects to itself, so it uses up the 3 redirects allowed by Options(); /hop needs
    // only one.
    const Outcome loop = Fetch(server.Url("/loop"));
    EXPECT_EQ(loop.request.state, HttpRequestState::Error);
    EXPECT_NE(loop.request.error.find("redirect"), std::string::npos) << loop.request.error;

    const Outcome file = Fetch(server.Url("/to-file"));
    EXPECT_EQ(file.request.state, HttpRequestState::Error) << "a redirect may not reach local files";
    EXPECT_TRUE(file.response.data.empty());
}

TEST_F(HttpClientTest, GarbageAndResetConnectionsAreErrors)
{
    for (RawServer::Mode mode : {RawServer::Mode::Garbage, RawServer::Mode::Reset, RawServer::Mode::HalfHeader}) {
        RawServer raw(mode);
        const Outcome outcome = Fetch(raw.Url());
        EXPECT_EQ(outcome.request.state, HttpRequestState::Error) << static_cast<int>(mode) << " " << outcome.request.error;
        EXPECT_EQ(outcome.calls, 1);
        // In HalfHeader mode five body bytes did arrive, but a failed request hands out no partial
        // body.
        EXPECT_TRUE(outcome.response.data.empty());
    }
    const Outcome refused = Fetch("http://127.0.0.1:1/");
    EXPECT_EQ(refused.request.state, HttpRequestState::Error);
}

TEST_F(HttpClientTest, BadAddressesFailInPollNotInGet)
{
    LogCapture log;
    Log::SetQuiet(true);
    // The length 19 keeps the NUL and the x behind the 17 visible characters. Built from a plain
    // literal, the string would end at the NUL and become a valid address.
    for (const std::string& uri : {std::string(""), std::string("not a url"), std::string("ftp://127.0.0.1/x"),
                                   std::string("file:///etc/passwd"), std::string("http://"), std::string("http://[::1"),
                                   std::string("http://127.0.0.1/\0x", 19), std::string(5000, 'a')}) {
        Outcome outcome;
        mClient.Get(uri, Recorder(outcome));
        // Even an address that can be rejected at once must not call back from inside Get, so
        // callers need not expect a completion before Get has returned.
        EXPECT_EQ(outcome.calls, 0);
        PollUntil([&] { return outcome.calls > 0; });
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.request.state, HttpRequestState::Error) << uri;
        EXPECT_FALSE(outcome.calledOutsidePoll);
    }
    Log::SetQuiet(false);
}

TEST_F(HttpClientTest, AbortEndsARequestWithItsCompletionOnTheNextPoll)
{
    LocalServer server;
    Outcome outcome;
    const HttpClient::RequestId id = mClient.Get(server.Url("/stall"), Recorder(outcome));
    // Lets the request get under way, so that Abort meets one the server is already holding.
    for (int i = 0; i < 20; ++i) {
        mClient.Poll();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(mClient.Abort(id));
    EXPECT_FALSE(mClient.Abort(id)) << "already ended";
    EXPECT_FALSE(mClient.Abort(987654));
    EXPECT_EQ(outcome.calls, 0) << "no completion from inside Abort";
    // A limit of one second, not ten, shows that the abort does not wait for the stalled answer.
    PollUntil([&] { return outcome.calls > 0; }, 1s);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.request.state, HttpRequestState::Aborted);
    EXPECT_FALSE(outcome.calledOutsidePoll);
}

// The completion changes the client's set of requests while Poll is still delivering, so Poll must
// cope with requests being added and ended under it. The nested request asks for /missing because
// its 404 cannot be confused with the 200 of /ok.
TEST_F(HttpClientTest, CompletionsMayStartAndAbortRequests)
{
    LocalServer server;
    Outcome second;
    Outcome stalled;
    HttpClient::RequestId stalledId = mClient.Get(server.Url("/stall"), Recorder(stalled));
    int firstCalls = 0;
    mClient.Get(server.Url("/ok"), [&](const HttpRequest&, const HttpResponse&) {
        ++firstCalls;
        mClient.Get(server.Url("/missing"), Recorder(second));
        mClient.Abort(stalledId);
    });
    PollUntil([&] { return second.calls > 0 && stalled.calls > 0; });
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(second.response.statusCode, 404);
    EXPECT_EQ(stalled.request.state, HttpRequestState::Aborted);
}

TEST_F(HttpClientTest, DestroyingTheClientDropsRunningRequestsSilently)
{
    LocalServer server;
    int calls = 0;
    {
        // A client of its own, so that it can be destroyed while the server is still running and
        // calls is still in scope.
        HttpClient client;
        // Two requests under way (the server holds them), then one made after the last poll.
        client.Get(server.Url("/stall"), [&](const HttpRequest&, const HttpResponse&) { ++calls; });
        client.Get(server.Url("/stall"), [&](const HttpRequest&, const HttpResponse&) { ++calls; });
        for (int i = 0; i < 10; ++i) {
            client.Poll();
            std::this_thread::sleep_for(1ms);
        }
        client.Get(server.Url("/ok"), [&](const HttpRequest&, const HttpResponse&) { ++calls; });
        EXPECT_EQ(client.PendingCount(), 3u);
    }
    EXPECT_EQ(calls, 0);
}

// A certificate nobody vouches for: key and self-signed certificate written as PEM files.
void WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // Valid from now for one hour, so a refusal cannot be put down to expiry.
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same, which makes it self-signed. Key, dates and names must be in
    // place before X509_sign, because the signature covers them.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    FILE* certFile = std::fopen(certPath.c_str(), "w");
    FILE* keyFile = std::fopen(keyPath.c_str(), "w");
    ASSERT_TRUE(certFile && keyFile);
    PEM_write_X509(certFile, cert);
    PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(certFile);
    std::fclose(keyFile);
    X509_free(cert);
    EVP_PKEY_free(key);
}

TEST_F(HttpClientTest, TlsCertificatesAreVerified)
{
    test::ScratchDir dir;
    WriteSelfSignedCertificate(dir / "cert.pem", dir / "key.pem");
    httplib::SSLServer tls((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    // Also catches certificate files that were not written properly, which would otherwise look
    // like a refused connection.
    ASSERT_TRUE(tls.is_valid());
    LocalServer server(&tls);
    const Outcome outcome = Fetch(server.Url("/ok", "https"));
    EXPECT_EQ(outcome.request.state, HttpRequestState::Error) << "a self-signed certificate must be refused";
    // Any failed connection ends in Error; only the message shows that the certificate was the
    // reason.
    EXPECT_NE(outcome.request.error.find("certificate"), std::string::npos) << outcome.request.error;
    EXPECT_TRUE(outcome.response.data.empty());
}

} // namespace
} // namespace bb

#else

namespace bb {
namespace {

// Shows up as a skipped test, so that a build without the library does not look as if the client
// had been tested.
TEST(HttpClientTest, NeedsTheLocalHttpServerLibrary)
{
    GTEST_SKIP() << "HttpClient tests need cpp-httplib linked into bb_tests_engine (BB_TEST_HTTPLIB)";
}

} // namespace
} // namespace bb

#endif
