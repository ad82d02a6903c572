#include "DevServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

namespace bb::devserver {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Enough workers that a table of stalling and endless cases never starves the next request.
constexpr size_t kWorkers = 32;
// SocketStream applies this to each wait for more bytes, so a slow but steady client is not cut
// off by it; PeekRequestLine takes it as the limit for the whole request line.
constexpr int kReadTimeoutMs = 5000;
constexpr int kWriteTimeoutMs = 5000;
// Served files and control bodies stay below this (tests ask for answers of megabytes).
constexpr uintmax_t kMaxServedBytes = 256u << 20;
// Handed to httplib as the payload limit, so it bounds the bodies of PUT and POST requests before
// HandleControl sees them.
constexpr size_t kMaxControlBody = 64u << 20;
constexpr size_t kMaxRequestHead = 64u << 10;

// What the request being handled on this worker did, for its log line.
struct Exchange {
    LoggedRequest entry;
    // Cleared for control requests and once HandleGet has written the line itself, so that
    // process_and_close_socket does not add a second one.
    bool log = true;
    bool countedBody = false; // a content provider counts `entry.bytes` itself
};
// Points into the stack frame of process_and_close_socket and is set only while process_request
// runs on this thread. Handlers, content providers and the logger reach their request through it,
// and must cope with null.
thread_local Exchange* tExchange = nullptr;

// A plain blocking socket as httplib's stream, with the same time limits as its own.
class SocketStream final : public httplib::Stream {
public:
    explicit SocketStream(socket_t sock) : mSock(sock) {}

    bool is_readable() const override { return WaitFor(POLLIN, kReadTimeoutMs); }
    bool is_writable() const override { return WaitFor(POLLOUT, kWriteTimeoutMs); }
    // Returns -1 when nothing arrives within the limit and 0 when the peer has closed its side; a
    // signal during recv only repeats the call.
    ssize_t read(char* ptr, size_t size) override
    {
        if (!is_readable())
            return -1;
        for (;;) {
            const ssize_t n = ::recv(mSock, ptr, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        for (;;) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
            // the SIGPIPE would by default end the whole server because one client hung up.
            const ssize_t n = ::send(mSock, ptr, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return mSock; }

private:
    // True only if one of the wanted events came. A timeout, a poll error, or a hangup reported
    // without the wanted event all count as not ready.
    bool WaitFor(short events, int timeoutMs) const
    {
        pollfd p{mSock, events, 0};
        for (;;) {
            const int r = ::poll(&p, 1, timeoutMs);
            if (r < 0 && errno == EINTR)
                continue;
            return r > 0 && (p.revents & events) != 0;
        }
    }
    // Leaves ip and port as the caller set them when the lookup fails or the address is not IPv4.
    void Address(bool remote, std::string& ip, int& port) const
    {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        const int rc = remote ? ::getpeername(mSock, reinterpret_cast<sockaddr*>(&addr), &len)
                              : ::getsockname(mSock, reinterpret_cast<sockaddr*>(&addr), &len);
        if (rc != 0 || addr.sin_family != AF_INET)
            return;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(addr.sin_port);
    }

    socket_t mSock;
};

// Repeats until the kernel has taken everything, since one send may accept only a part: of 1000
// bytes with 600 accepted, the next round offers the last 400. A failure ends it silently; callers
// do not learn how much went out.
void SendAll(socket_t sock, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// "%2e%2E" -> ".."; the path as httplib's router sees it, so faults match the same names.
std::string DecodePath(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < raw.size(); ++i) {
        // An escape needs two hex digits inside the string, so "%4" or "%zz" stays as it is
        // written. For "%2e" the digits give 2 * 16 + 14 = 46, which is '.'.
        if (raw[i] == '%' && i + 2 < raw.size() && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
            out += static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2]));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// Waits for the request line ("GET /x?y HTTP/1.1") without taking it off the socket.
std::string PeekRequestLine(socket_t sock)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    std::string buffer(8192, '\0');
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(sock, buffer.data(), buffer.size(), MSG_PEEK);
        if (n <= 0)
            return {};
        const std::string_view seen(buffer.data(), static_cast<size_t>(n));
        if (const size_t end = seen.find("\r\n"); end != std::string_view::npos)
            return std::string(seen.substr(0, end));
        if (static_cast<size_t>(n) == buffer.size())
            return {}; // no line end in 8 KiB: let httplib refuse it
        // Peeked bytes stay readable, so with half a line waiting poll returns at once; the pause
        // keeps this loop from spinning until the rest arrives.
        std::this_thread::sleep_for(1ms);
    }
    return {};
}

// Takes the request head off the socket (a GET has no body).
void ConsumeRequestHead(socket_t sock)
{
    std::string head;
    char buffer[4096];
    // The size is tested before each read, so the head can pass the limit by at most one buffer
    // less a byte. The search covers all of head, because the blank line may be split over two
    // reads.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, kReadTimeoutMs) <= 0)
            return;
        const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<size_t>(n));
    }
}

std::string TypeOf(const fs::path& file)
{
    std::string ext = file.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png")
        return "image/png";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".webp")
        return "image/webp";
    if (ext == ".json" || ext == ".conf")
        return "application/json";
    if (ext == ".txt")
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// Returns false only if the file cannot be opened or reading breaks off. An empty file counts as
// read and gives an empty text.
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = std::move(text).str();
    return !in.bad();
}

// Paths with this prefix steer the server itself; they are neither logged nor subject to faults.
bool IsControlPath(std::string_view path) { return path.starts_with("/__"); }

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string HttpDate(std::time_t t)
{
    // The _r form fills a local buffer; gmtime shares one static result, which workers running
    // side by side would overwrite.
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

} // namespace

DevServer::DevServer()
{
    // httplib takes ownership of the returned pool and deletes it when listening ends.
    new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    set_payload_max_length(kMaxControlBody);
    // httplib calls this on the worker that handled the request, so tExchange is the right entry.
    // It matters for content providers, whose line is written after process_request; their byte
    // count is left alone because res.body is empty for them.
    set_logger([](const httplib::Request&, const httplib::Response& res) {
        if (tExchange == nullptr)
            return;
        tExchange->entry.status = res.status;
        if (!tExchange->countedBody)
            tExchange->entry.bytes = res.body.size();
    });
    // The catch-all patterns send every path of these methods to one handler, which picks the
    // answer by comparing req.path itself.
    Get(".*", [this](const httplib::Request& req, httplib::Response& res) { HandleGet(req, res); });
    Put(".*", [this](const httplib::Request& req, httplib::Response& res) { HandleControl(req, res); });
    Post(".*", [this](const httplib::Request& req, httplib::Response& res) { HandleControl(req, res); });
    Delete(".*", [this](const httplib::Request& req, httplib::Response& res) { HandleControl(req, res); });
}

DevServer::~DevServer() { Stop(); }

// Returns false with error filled at the first setting that cannot be used. Binding comes last, so
// a bad file or folder is reported before the port is taken.
bool DevServer::Start(const DevServerOptions& options, std::string& error)
{
    mOptions = options;
    mCheckAnswer = options.checkAnswer;
    if (!options.logFile.empty() && !mLog.Open(options.logFile, error))
        return false;
    if (!options.faultsFile.empty()) {
        std::string text;
        if (!ReadFile(options.faultsFile, text)) {
            error = "cannot read the fault file " + options.faultsFile;
            return false;
        }
        const auto table = nlohmann::json::parse(text, nullptr, false);
        // Tried on a throwaway table first, because the reload below reports a bad file only on
        // stderr and carries on, while a bad file at startup has to stop the launch.
        FaultTable check;
        if (table.is_discarded() || !check.Replace(table, error)) {
            error = "fault file " + options.faultsFile + ": " + (table.is_discarded() ? "not JSON" : error);
            return false;
        }
        ReloadFaultFileIfChanged(); // takes it in and remembers its stamp
    }
    // The command line's entries go on top of the file's (until the file changes).
    for (const std::string& spec : options.faults) {
        if (!mFaults.AddSpec(spec, error)) {
            error = "--fault " + spec + ": " + error;
            return false;
        }
    }
    if (!options.paramsFile.empty()) {
        std::string text;
        if (!ReadFile(options.paramsFile, text)) {
            error = "cannot read the parameters " + options.paramsFile;
            return false;
        }
        const auto params = nlohmann::json::parse(text, nullptr, false);
        // Only a warning: the parameters are sent as plain text, so broken JSON can be served on
        // purpose to see how a client takes it.
        if (!params.is_object())
            std::cerr << "devserver: warning: " << options.paramsFile << " is not a JSON object; served as it is\n";
    }
    if (!options.root.empty() && !fs::is_directory(options.root)) {
        error = "the root folder " + options.root + " does not exist";
        return false;
    }

    // Port 0 asks the system for a free port. mPort keeps the one really bound, and it is known
    // before Run starts to accept.
    if (options.port == 0) {
        mPort = bind_to_any_port("127.0.0.1");
        if (mPort <= 0) {
            error = "cannot bind a free port on 127.0.0.1";
            return false;
        }
    } else {
        if (!bind_to_port("127.0.0.1", options.port)) {
            error = "cannot bind 127.0.0.1:" + std::to_string(options.port) + " (in use?)";
            return false;
        }
        mPort = options.port;
    }
    return true;
}

// Blocks the calling thread until Stop is called, and needs a Start that returned true, because
// the socket is bound there.
void DevServer::Run() { listen_after_bind(); }

void DevServer::Stop()
{
    // Set before stop() so that workers inside a delay, a stall or an endless answer notice it and
    // leave; listening cannot wind up while they are still busy.
    mStopping = true;
    stop();
}

// Sleeps in slices of at most 10 ms so that a stop is noticed quickly. True means the whole time
// passed without a stop; for 0 ms it just reports whether the server is still running.
bool DevServer::Wait(int ms) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (mStopping)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(10ms, until - std::chrono::steady_clock::now()));
    }
    return !mStopping;
}

// httplib calls this for each accepted connection, and the socket must be closed on every path: a
// raw fault closes it inside HandleRawFault, all else is closed here. Connections are not reused,
// so the peek at the first line sees the only request.
bool DevServer::process_and_close_socket(socket_t sock)
{
    Exchange exchange;
    exchange.entry.time = RequestLog::UtcNow();
    const std::string line = PeekRequestLine(sock);
    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
    const std::string method = line.substr(0, sp1);
    // For "GET /x?y HTTP/1.1" the spaces are at 3 and 8, so the target is the 4 characters from 4
    // on, "/x?y". With fewer than two spaces it stays empty, which rules out a raw fault.
    const std::string target = sp2 == std::string::npos ? std::string() : line.substr(sp1 + 1, sp2 - sp1 - 1);

    bool ok = true;
    if (!HandleRawFault(sock, method, target)) {
        tExchange = &exchange;
        SocketStream stream(sock);
        bool closed = false;
        ok = process_request(stream, /*close_connection=*/true, closed, nullptr);
        // Cleared before exchange goes out of scope, since the same thread goes on to serve other
        // connections.
        tExchange = nullptr;
        // Logged before the connection ends, so a client that has its whole answer finds the
        // request in the log.
        if (exchange.log && !exchange.entry.path.empty())
            mLog.Add(std::move(exchange.entry));
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
    return ok;
}

// True means the fault was played, logged and the socket closed, so the caller must not touch it
// again. False leaves the request unread for httplib.
bool DevServer::HandleRawFault(socket_t sock, const std::string& method, const std::string& target)
{
    if (method != "GET" || target.empty())
        return false;
    const size_t q = target.find('?');
    const std::string path = DecodePath(std::string_view(target).substr(0, q));
    if (IsControlPath(path))
        return false;
    ReloadFaultFileIfChanged();
    // Peek looks without using the fault up. A fault that is not raw must remain for AnswerGet,
    // which takes it later for the same request.
    const auto peeked = mFaults.Peek(path);
    if (!peeked || !peeked->IsRaw())
        return false;
    const auto fault = mFaults.Take(path);
    if (!fault || !fault->IsRaw())
        return false; // used up by a request in between: answer normally

    LoggedRequest entry;
    entry.time = RequestLog::UtcNow();
    entry.method = method;
    entry.path = path;
    entry.query = q == std::string::npos ? std::string() : target.substr(q + 1);
    entry.fault = ToString(fault->mode);
    ConsumeRequestHead(sock);
    if (fault->delayMs > 0)
        Wait(fault->delayMs);

    switch (fault->mode) {
    case FaultMode::Garbage: {
        std::string junk = "\x16\x03\x01 THIS IS NOT HTTP \xff\xfe\x00\r\n\r\n";
        // As 37 is odd, the 256 rounds yield each byte value exactly once, starting 11, 48, 85.
        for (int i = 0; i < 256; ++i)
            junk += static_cast<char>((i * 37 + 11) & 0xff);
        SendAll(sock, junk);
        entry.bytes = junk.size();
        mLog.Add(std::move(entry));
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }
    case FaultMode::Reset: {
        Answer answer = Resolve(path);
        // Half of a body shorter than 2 bytes would be nothing, so a filler stands in and 32768 of
        // its 65536 bytes go out.
        if (answer.body.size() < 2)
            answer.body.assign(64 * 1024, 'r');
        const char* reason = answer.status == 200 ? "OK" : answer.status == 404 ? "Not Found" : "Refused";
        // Content-Length names the whole body although only half follows; that is how a client can
        // tell the answer was cut short.
        const std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason + "\r\nContent-Type: " + answer.type +
                                 "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                 "\r\nConnection: close\r\n\r\n";
        SendAll(sock, head);
        const size_t half = answer.body.size() / 2;
        SendAll(sock, std::string_view(answer.body).substr(0, half));
        // Give the half body a moment on the wire, then abort: a linger of 0 makes close()
        // send a reset instead of an orderly end.
        std::this_thread::sleep_for(20ms);
        entry.status = answer.status;
        entry.bytes = half;
        // Logged before close(), so the line is already there when the client sees the reset.
        mLog.Add(std::move(entry));
        linger abort{1, 0};
        ::setsockopt(sock, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(sock);
        return true;
    }
    case FaultMode::NotModified: {
        // What a server sends when a client's cached copy is still current: the validators and
        // the length of the representation it would have sent, and no body at all. A client
        // that waited for Content-Length bytes here would wait in vain.
        const Answer answer = Resolve(path);
        char etag[32];
        // The tag is a hash of the body, so it changes with the content. Quotes, 16 hex digits and
        // the terminator need 19 of the 32 bytes.
        std::snprintf(etag, sizeof etag, "\"%016zx\"", std::hash<std::string>{}(answer.body));
        const std::string now = HttpDate(std::time(nullptr));
        const std::string head = "HTTP/1.1 304 Not Modified\r\nDate: " + now + "\r\nETag: " + std::string(etag) +
                                 "\r\nLast-Modified: " + now + "\r\nCache-Control: no-cache\r\nContent-Length: " +
                                 std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
        SendAll(sock, head);
        entry.status = 304;
        entry.bytes = 0;
        mLog.Add(std::move(entry));
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }
    case FaultMode::Stall: {
        // Nothing is sent; the connection ends when the client gives up (or the limit passes).
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(fault->stallMs);
        char buffer[1024];
        // Polls in steps of 50 ms so that a stop ends the stall early.
        while (!mStopping && std::chrono::steady_clock::now() < until) {
            pollfd p{sock, POLLIN, 0};
            const int r = ::poll(&p, 1, 50);
            if (r < 0 && errno != EINTR)
                break;
            if (r > 0) {
                // Whatever the client still sends is thrown away; the read is there to notice its
                // close, which shows as 0 bytes.
                const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
                if (n == 0 || (n < 0 && errno != EINTR))
                    break;
            }
        }
        mLog.Add(std::move(entry));
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }
    default:
        return false;
    }
}

void DevServer::HandleGet(const httplib::Request& req, httplib::Response& res)
{
    AnswerGet(req, res);
    // A whole answer is logged before it is sent, so that a client holding it always finds its
    // line; an answer from a content provider (endless, drip) is logged when it ends.
    Exchange* exchange = tExchange;
    if (exchange == nullptr || exchange->countedBody)
        return;
    exchange->entry.status = res.status == -1 ? 200 : res.status; // httplib's "not set yet" means 200
    exchange->entry.bytes = res.body.size();
    // The entry is copied, not moved, because the logger still writes to it after the answer has
    // been sent.
    if (exchange->log)
        mLog.Add(exchange->entry);
    exchange->log = false;
}

void DevServer::AnswerGet(const httplib::Request& req, httplib::Response& res)
{
    Exchange* exchange = tExchange;
    const size_t q = req.target.find('?');
    if (exchange != nullptr) {
        exchange->entry.method = req.method;
        exchange->entry.path = req.path;
        exchange->entry.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
        // Control requests stay out of the log, so reading /__requests does not change what it
        // reports.
        exchange->log = !IsControlPath(req.path);
    }
    // Control addresses are answered before any fault is looked up, so a fault with a broad
    // pattern cannot lock the tester out.
    if (req.path == "/__faults") {
        res.set_content(mFaults.ToJson().dump(2) + "\n", "application/json");
        return;
    }
    if (req.path == "/__requests") {
        res.set_content(mLog.ToJson().dump() + "\n", "application/json");
        return;
    }
    if (IsControlPath(req.path)) {
        res.status = 404;
        res.set_content("devserver: no such control address\n", "text/plain");
        return;
    }

    ReloadFaultFileIfChanged();
    // Take uses up one application of the fault, so it is called once per request and its result
    // kept.
    const std::optional<Fault> fault = mFaults.Take(req.path);
    if (fault && exchange != nullptr)
        exchange->entry.fault = ToString(fault->mode);
    if (fault && fault->delayMs > 0 && !Wait(fault->delayMs))
        return;

    Answer answer = Resolve(req.path);
    const FaultMode mode = fault ? fault->mode : FaultMode::None;
    switch (mode) {
    case FaultMode::Status:
        res.status = fault->status;
        // HTTP allows no body with 1xx, 204 and 304; a client would read those bytes as the start
        // of the next answer.
        if (fault->status >= 200 && fault->status != 204 && fault->status != 304)
            res.set_content("devserver: fault status " + std::to_string(fault->status) + "\n", "text/plain");
        return;
    case FaultMode::RedirectLoop:
        // Redirects to the requested address with its query, so each follow-up meets the same
        // fault for as long as it lasts.
        res.set_redirect(req.target, 302);
        return;
    case FaultMode::Empty:
        res.status = 200;
        res.set_content("", answer.type);
        return;
    case FaultMode::WrongType:
        res.status = answer.status;
        res.set_content(answer.body, "text/html; charset=utf-8");
        return;
    case FaultMode::Endless: {
        if (exchange != nullptr)
            exchange->countedBody = true;
        // Chunked, so no length is announced and the client cannot foresee an end. The provider
        // runs until the client leaves or the server stops; the raw exchange pointer holds because
        // this happens within process_request.
        res.set_chunked_content_provider("application/octet-stream", [this, exchange](size_t, httplib::DataSink& sink) {
            static const std::string chunk(16 * 1024, 'e');
            if (mStopping || !sink.write(chunk.data(), chunk.size()))
                return false;
            if (exchange != nullptr)
                exchange->entry.bytes += chunk.size();
            return true;
        });
        return;
    }
    case FaultMode::Drip: {
        if (exchange != nullptr)
            exchange->countedBody = true;
        res.status = answer.status;
        const int chunk = fault->chunkBytes;
        const int interval = fault->intervalMs;
        // The provider runs after this method has returned, so it shares ownership of the body
        // instead of referring to a local.
        auto body = std::make_shared<std::string>(std::move(answer.body));
        res.set_content_provider(body->size(), answer.type,
                                 [this, exchange, body, chunk, interval](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // httplib passes the offset reached and the bytes left. A
                                     // body of 2500 bytes with chunks of 1000 goes out as 1000,
                                     // 1000 and 500, with a pause after each.
                                     const size_t n = std::min(length, static_cast<size_t>(chunk));
                                     if (!sink.write(body->data() + offset, n))
                                         return false;
                                     if (exchange != nullptr)
                                         exchange->entry.bytes += n;
                                     return Wait(interval);
                                 });
        return;
    }
    default:
        res.status = answer.status;
        res.set_content(std::move(answer.body), answer.type);
        return;
    }
}

// Changes take effect for the next request that reads them. Everything answered here stays out of
// the log.
void DevServer::HandleControl(const httplib::Request& req, httplib::Response& res)
{
    if (tExchange != nullptr)
        tExchange->log = false;
    auto reply = [&](int status, const std::string& text) {
        res.status = status;
        res.set_content(text + "\n", "text/plain");
    };
    if (req.path == "/__faults") {
        if (req.method == "DELETE") {
            mFaults.Clear();
            return reply(200, "faults cleared");
        }
        const auto table = nlohmann::json::parse(req.body, nullptr, false);
        std::string error;
        if (table.is_discarded())
            return reply(400, "the body is not JSON");
        if (!mFaults.Replace(table, error))
            return reply(400, error);
        return reply(200, "faults set");
    }
    if (req.path == "/__check" && req.method != "DELETE") {
        // Other workers read this text in Resolve at the same time, so both sides hold mMutex.
        std::lock_guard lock(mMutex);
        mCheckAnswer = req.body;
        return reply(200, "check answer set");
    }
    if (req.path == "/__params") {
        std::lock_guard lock(mMutex);
        if (req.method == "DELETE")
            mParamsOverride.reset();
        else
            mParamsOverride = req.body;
        return reply(200, req.method == "DELETE" ? "parameters from the file again" : "parameters set");
    }
    if (req.path == "/__requests" && req.method == "DELETE") {
        mLog.ClearMemory();
        return reply(200, "requests forgotten");
    }
    // Reached when no branch above matched: an unknown control address or an unsupported method on
    // one gives 404, a write to an ordinary path 405.
    reply(IsControlPath(req.path) ? 404 : 405, "devserver: only GET outside the control addresses");
}

std::string DevServer::WithBase(std::string text) const
{
    static constexpr std::string_view kMark = "{{base}}";
    const std::string base = Base();
    // The search goes on behind the inserted text, so a replacement is not scanned again: a mark
    // at 5 and a base of 21 characters continue at 26.
    for (size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at + base.size()))
        text.replace(at, kMark.size(), base);
    return text;
}

// A text set through /__params wins over the file. The file is read anew on each call, so edits
// show without a restart; if it cannot be read the result is empty.
std::string DevServer::ReadParams() const
{
    {
        std::lock_guard lock(mMutex);
        if (mParamsOverride)
            return *mParamsOverride;
    }
    std::string text;
    if (!ReadFile(mOptions.paramsFile, text))
        return {};
    return text;
}

// Builds the undistorted answer for a decoded path, for normal requests and faults alike. Failures
// are answers too, with their own status and text, so callers need no error branch.
DevServer::Answer DevServer::Resolve(const std::string& path) const
{
    Answer answer;
    auto notFound = [&](int status) {
        answer.status = status;
        answer.type = "text/plain";
        answer.body = status == 403 ? "devserver: refused\n" : "devserver: not found\n";
        return answer;
    };

    if (path == "/params") {
        bool configured = false;
        {
            // The lock ends with this block because ReadParams takes mMutex itself.
            std::lock_guard lock(mMutex);
            configured = mParamsOverride.has_value() || !mOptions.paramsFile.empty();
        }
        if (!configured)
            return notFound(404);
        answer.type = "application/json";
        answer.body = WithBase(ReadParams());
        return answer;
    }
    if (path == "/check") {
        std::lock_guard lock(mMutex);
        answer.body = mCheckAnswer;
        return answer;
    }
    if (path == "/") {
        const std::string base = Base();
        answer.type = "application/json";
        answer.body = nlohmann::json{{"params", base + "/params"},
                                     {"check", base + "/check"},
                                     {"conf", base + "/remote_config/conf/normal.conf"},
                                     {"icon", base + "/remote_config/icon/"},
                                     {"pic", base + "/remote_config/pic/"}}
                          .dump(2) +
                      "\n";
        return answer;
    }

    static constexpr std::string_view kPromo = "/remote_config/";
    if (!path.starts_with(kPromo) || mOptions.root.empty())
        return notFound(404);
    const std::string rest = path.substr(kPromo.size());
    std::vector<std::string> parts;
    if (rest == "conf/normal.conf") {
        parts = {"conf", "normal.conf"};
    } else if (rest.starts_with("icon/") || rest.starts_with("pic/")) {
        const size_t slash = rest.find('/');
        const std::string name = rest.substr(slash + 1);
        // Only one level below icon/ or pic/ is served: "icon/a.png" gives the parts "icon" and
        // "a.png", while "pic/x/y.png" leaves the name "x/y.png" and is refused with 403.
        if (!IsPlainName(name))
            return notFound(403);
        parts = {rest.substr(0, slash), name};
    } else {
        return notFound(404);
    }
    int status = 404;
    const auto file = ResolveInside(mOptions.root, parts, status);
    if (!file)
        return notFound(status);
    if (!ReadFile(*file, answer.body))
        return notFound(404);
    answer.type = TypeOf(*file);
    // Only the configuration text can hold the mark; image bytes must go out unchanged.
    if (parts[0] == "conf")
        answer.body = WithBase(std::move(answer.body));
    return answer;
}

// The explicit length 3 keeps the NUL in the set of refused characters; without it the literal
// would end before it. Paths arrive decoded, so "%2F" is already a slash here. A leading dot rules
// out hidden files.
bool DevServer::IsPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.front() != '.' &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> DevServer::ResolveInside(const std::string& root, const std::vector<std::string>& parts,
                                                    int& status)
{
    status = 404;
    std::error_code ec;
    // The root is resolved as well, so a root that is itself a link still compares equal to the
    // resolved path below.
    const fs::path base = fs::canonical(root, ec);
    if (ec)
        return std::nullopt;
    fs::path candidate = base;
    for (const std::string& part : parts) {
        if (!IsPlainName(part)) {
            status = 403;
            return std::nullopt;
        }
        candidate /= part;
    }
    // Looks at the entry itself without following a link, so a missing name ends here with 404.
    if (!fs::exists(fs::symlink_status(candidate, ec)))
        return std::nullopt;
    const fs::path real = fs::canonical(candidate, ec);
    if (ec)
        return std::nullopt; // a dangling link
    // Inside the root once every link is followed: the root's components lead the path's.
    const auto [rootEnd, realAt] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    // Compares whole components: with the root /srv/www, the file /srv/www2/a differs at "www2"
    // and is refused, where a plain text prefix would have matched. A path equal to the root is
    // refused too.
    if (rootEnd != base.end() || realAt == real.end()) {
        status = 403;
        return std::nullopt;
    }
    const fs::file_status st = fs::status(real, ec);
    if (ec || !fs::is_regular_file(st)) {
        status = fs::is_directory(st) ? 403 : 404;
        return std::nullopt;
    }
    // On failure file_size returns the largest uintmax_t, so an unreadable size is refused like
    // one that is too large.
    if (fs::file_size(real, ec) > kMaxServedBytes || ec) {
        status = 403;
        return std::nullopt;
    }
    return real.string();
}

// Runs before the fault lookup of each ordinary GET, so an edited file counts from the next
// request on. If the file is gone, the faults in force stay.
void DevServer::ReloadFaultFileIfChanged()
{
    if (mOptions.faultsFile.empty())
        return;
    struct stat st {};
    if (::stat(mOptions.faultsFile.c_str(), &st) != 0)
        return;
    {
        std::lock_guard lock(mMutex);
        if (st.st_mtim.tv_sec == mFaultsStamp.tv_sec && st.st_mtim.tv_nsec == mFaultsStamp.tv_nsec &&
            st.st_size == mFaultsSize)
            return;
        // The stamp is stored before the file is read, so a broken file is reported once and not
        // on every request, and workers arriving together do not all load it.
        mFaultsStamp = st.st_mtim;
        mFaultsSize = st.st_size;
    }
    std::string text;
    std::string error;
    // An unreadable file becomes a discarded value, which puts it on the same error path as text
    // that is not JSON.
    const auto table = ReadFile(mOptions.faultsFile, text) ? nlohmann::json::parse(text, nullptr, false)
                                                           : nlohmann::json(nlohmann::json::value_t::discarded);
    if (table.is_discarded())
        error = "not readable JSON";
    if (error.empty() && mFaults.Replace(table, error)) {
        std::cerr << "devserver: faults from " << mOptions.faultsFile << ": " << mFaults.ToJson().dump() << "\n";
        return;
    }
    std::cerr << "devserver: fault file " << mOptions.faultsFile << ": " << error << "; the faults in force stay\n";
}

} // namespace bb::devserver
