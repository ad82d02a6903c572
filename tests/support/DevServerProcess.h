#pragma once

// The real dev server (tools/devserver) as a child process of a test, and a plain socket client
// that sends exactly the bytes a test asks for (no client-side clean-up of ".." or redirects).

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bb::test {

// What a raw exchange with a server gave.
struct RawReply {
    bool connected = false;
    int status = 0;         // 0 when the reply did not start with an HTTP status line
    std::string head;       // status line and headers
    std::string body;       // everything after the blank line, as received (chunked stays chunked)
    std::string raw;        // every byte received
    bool reset = false;     // the connection ended with a reset
    bool timedOut = false;  // `readFor` passed with the connection still open
    double seconds = 0;     // from sending to the end of reading

    std::string Header(const std::string& name) const
    {
        const std::string key = "\r\n" + name + ": ";
        const size_t at = head.find(key);
        if (at == std::string::npos)
            return {};
        const size_t start = at + key.size();
        return head.substr(start, head.find("\r\n", start) - start);
    }
};

// Sends `request` to 127.0.0.1:port and reads until the server closes, `maxBytes` have come, or
// `readFor` has passed.
inline RawReply RawExchange(int port, const std::string& request, std::chrono::milliseconds readFor = std::chrono::seconds(10),
                            size_t maxBytes = size_t{64} << 20)
{
    RawReply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return reply;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return reply;
    }
    reply.connected = true;
    const auto start = std::chrono::steady_clock::now();
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    const auto deadline = start + readFor;
    char buffer[64 * 1024];
    while (reply.raw.size() < maxBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            reply.timedOut = true;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r == 0) {
            reply.timedOut = true;
            break;
        }
        if (r < 0 && errno == EINTR)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reply.reset = errno == ECONNRESET;
            break;
        }
        if (n == 0)
            break;
        reply.raw.append(buffer, static_cast<size_t>(n));
    }
    reply.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);

    const size_t end = reply.raw.find("\r\n\r\n");
    reply.head = reply.raw.substr(0, end);
    reply.body = end == std::string::npos ? std::string() : reply.raw.substr(end + 4);
    if (reply.raw.starts_with("HTTP/1.") && reply.raw.size() > 12)
        reply.status = std::atoi(reply.raw.c_str() + 9);
    return reply;
}

inline std::string HttpRequestText(const std::string& method, const std::string& target, const std::string& body = {})
{
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!body.empty() || method != "GET")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// The dev server, started with `args` on a free port; stopped (SIGTERM, then waited for) when
// this goes away.
class DevServerProcess {
public:
    explicit DevServerProcess(std::vector<std::string> args = {})
    {
        std::vector<std::string> all{BB_DEVSERVER_EXE, "--port", "0"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const int rc = posix_spawn(&mPid, all[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            mPid = -1;
            ::close(out[0]);
            return;
        }
        // The first line says where it listens.
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c[256];
            const ssize_t n = ::read(out[0], c, sizeof c);
            if (n <= 0)
                break;
            line.append(c, static_cast<size_t>(n));
        }
        ::close(out[0]);
        static const std::string kPrefix = "devserver listening on http://127.0.0.1:";
        if (line.starts_with(kPrefix)) {
            mPort = std::atoi(line.c_str() + kPrefix.size());
            mBase = "http://127.0.0.1:" + std::to_string(mPort);
        }
    }
    // The same, writing its request log to `logFile`, which stays readable after Stop().
    DevServerProcess(const std::filesystem::path& logFile, std::vector<std::string> args)
        : DevServerProcess(WithLog(logFile, std::move(args)))
    {
        mLogFile = logFile;
    }
    ~DevServerProcess() { Stop(); }
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    // Exit status of a clean stop (0), or -1.
    int Stop()
    {
        if (mPid <= 0)
            return mExit;
        ::kill(mPid, SIGTERM);
        int status = 0;
        while (::waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
        }
        mPid = -1;
        mExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return mExit;
    }

    bool Ok() const { return mPort > 0; }
    int Port() const { return mPort; }
    const std::string& Base() const { return mBase; }
    std::string Url(const std::string& target) const { return mBase + target; }

    RawReply Send(const std::string& method, const std::string& target, const std::string& body = {}) const
    {
        return RawExchange(mPort, HttpRequestText(method, target, body));
    }
    bool SetFaults(const nlohmann::json& table) const { return Send("PUT", "/__faults", table.dump()).status == 200; }
    bool ClearFaults() const { return Send("DELETE", "/__faults").status == 200; }
    bool SetCheckAnswer(const std::string& answer) const { return Send("PUT", "/__check", answer).status == 200; }
    bool SetParams(const std::string& text) const { return Send("PUT", "/__params", text).status == 200; }
    // The requests logged so far (control requests are never logged).
    nlohmann::json Requests() const
    {
        return nlohmann::json::parse(Send("GET", "/__requests").body, nullptr, false);
    }
    int CountRequests(const std::string& path) const
    {
        int n = 0;
        const nlohmann::json all = Requests();
        if (all.is_array())
            for (const auto& entry : all)
                n += entry.value("path", "") == path ? 1 : 0;
        return n;
    }
    bool ForgetRequests() const { return Send("DELETE", "/__requests").status == 200; }
    // The requests for `path` in the request log file (complete once the server has stopped).
    std::vector<nlohmann::json> LoggedRequests(const std::string& path) const
    {
        std::vector<nlohmann::json> matching;
        std::ifstream in(mLogFile);
        for (std::string line; std::getline(in, line);) {
            nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
            if (!parsed.is_discarded() && parsed.value("path", "") == path)
                matching.push_back(std::move(parsed));
        }
        return matching;
    }

private:
    static std::vector<std::string> WithLog(const std::filesystem::path& logFile, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--log", logFile.string()});
        return args;
    }

    std::filesystem::path mLogFile;
    pid_t mPid = -1;
    int mPort = 0;
    int mExit = -1;
    std::string mBase;
};

} // namespace bb::test
