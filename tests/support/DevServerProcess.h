#pragma once

// The dev server (tools/devserver) as a child process of a test: started with its options,
// its address read from its first line, stopped with SIGTERM when the object goes. Its request
// log is a JSON-lines file the test reads.

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bb::test {

class DevServerProcess {
public:
    // `logFile` receives the request log; `args` are further devserver options.
    DevServerProcess(const std::string& logFile, std::vector<std::string> args) : mLogFile(logFile)
    {
        const std::string exe = std::string(BB_TEST_BINARY_DIR) + "/tools/devserver/devserver";
        std::vector<std::string> all{exe, "--log", logFile};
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
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc = ::posix_spawn(&mPid, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            mPid = -1;
            ::close(out[0]);
            return;
        }
        // "devserver listening on http://127.0.0.1:PORT"
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            line.append(buf, static_cast<size_t>(n));
        }
        mStdout = out[0];
        const std::string prefix = "devserver listening on ";
        const size_t at = line.find(prefix);
        if (at != std::string::npos)
            mBase = line.substr(at + prefix.size(), line.find('\n', at) - at - prefix.size());
    }
    ~DevServerProcess() { Stop(); }
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    void Stop()
    {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            int status = 0;
            ::waitpid(mPid, &status, 0);
            mPid = -1;
        }
        if (mStdout >= 0)
            ::close(mStdout);
        mStdout = -1;
    }

    bool Ok() const { return mPid > 0 && !mBase.empty(); }
    // "http://127.0.0.1:PORT"
    const std::string& Base() const { return mBase; }

    // The request log so far, one object per request.
    std::vector<nlohmann::json> Requests() const
    {
        std::vector<nlohmann::json> lines;
        std::ifstream in(mLogFile);
        for (std::string line; std::getline(in, line);) {
            nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
            if (!parsed.is_discarded())
                lines.push_back(std::move(parsed));
        }
        return lines;
    }
    std::vector<nlohmann::json> Requests(const std::string& path) const
    {
        std::vector<nlohmann::json> matching;
        for (auto& r : Requests())
            if (r.value("path", "") == path)
                matching.push_back(r);
        return matching;
    }

private:
    std::string mLogFile;
    pid_t mPid = -1;
    int mStdout = -1;
    std::string mBase;
};

} // namespace bb::test
