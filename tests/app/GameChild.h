#pragma once

// The real executable as a child process the test holds by its pid: to signal it while it runs,
// to bound how long it may take, and to read what it printed and how much memory it used.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bb::test {

class GameChild {
public:
    // Starts the game with `args`; stdout and stderr go to `outFile` and `errFile`. `env` adds
    // NAME=VALUE entries to the child's environment.
    GameChild(const std::vector<std::string>& args, const std::string& outFile, const std::string& errFile,
              const std::vector<std::pair<std::string, std::string>>& env = {})
        : mOutFile(outFile), mErrFile(errFile)
    {
        // Everything the child needs is made before the fork: between fork and exec it only opens,
        // duplicates and executes.
        std::vector<std::string> argv{BB_BOUNCEBACK_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> rawArgs;
        for (std::string& a : argv)
            rawArgs.push_back(a.data());
        rawArgs.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& added : env)
                replaced = replaced || added.first == name;
            if (!replaced)
                environment.push_back(entry);
        }
        for (const auto& [name, value] : env)
            environment.push_back(name + "=" + value);
        std::vector<char*> rawEnv;
        for (std::string& e : environment)
            rawEnv.push_back(e.data());
        rawEnv.push_back(nullptr);
        mPid = ::fork();
        if (mPid != 0)
            return;
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0)
            ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(rawArgs[0], rawArgs.data(), rawEnv.data());
        ::_exit(127);
    }
    ~GameChild()
    {
        if (mPid > 0 && !mReaped) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    GameChild(const GameChild&) = delete;
    GameChild& operator=(const GameChild&) = delete;

    pid_t Pid() const { return mPid; }
    bool Started() const { return mPid > 0; }
    void Signal(int signal) const { ::kill(mPid, signal); }

    // Waits until the log holds `fragment` (true) or `seconds` pass or the child ends (false).
    bool WaitForLog(const std::string& fragment, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Err().find(fragment) != std::string::npos)
                return true;
            if (TryReap())
                return Err().find(fragment) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits up to `seconds` for the child to end; false (and the child is killed) when it does
    // not, so a test of a hang fails instead of hanging.
    bool Wait(double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!TryReap()) {
            if (std::chrono::steady_clock::now() >= end) {
                ::kill(mPid, SIGKILL);
                ::waitpid(mPid, &mStatus, 0);
                mReaped = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // After Wait: how the child ended.
    bool Exited() const { return mReaped && WIFEXITED(mStatus); }
    int ExitCode() const { return Exited() ? WEXITSTATUS(mStatus) : -1; }
    int TermSignal() const { return mReaped && WIFSIGNALED(mStatus) ? WTERMSIG(mStatus) : 0; }
    // The child's peak resident memory in KiB (0 when unknown).
    long PeakRssKb() const { return mPeakRssKb; }

    std::string Out() const { return Read(mOutFile); }
    std::string Err() const { return Read(mErrFile); }

private:
    bool TryReap()
    {
        if (mReaped)
            return true;
        rusage usage{};
        if (::wait4(mPid, &mStatus, WNOHANG, &usage) != mPid)
            return false;
        mReaped = true;
        mPeakRssKb = usage.ru_maxrss;
        return true;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string mOutFile, mErrFile;
    pid_t mPid = -1;
    int mStatus = 0;
    bool mReaped = false;
    long mPeakRssKb = 0;
};

} // namespace bb::test
