/*
 * Runs a program as a forked child, reads its standard output through a pipe when asked, then
 * waits for it and turns its wait status into a Result.
 */
#include "app/ChildProgram.h"

#include "engine/core/Log.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bb {

ChildProgram::Result ChildProgram::Run(const std::vector<std::string>& args, const std::string& logPrefix,
                                       bool captureOut, size_t outCap)
{
    Result result;
    if (args.empty())
        return result;
    // execvp takes mutable pointers, so argv points into this copy, which must stay unchanged
    // until the call.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2] = {-1, -1};
    if (captureOut && ::pipe2(fds, O_CLOEXEC) != 0) {
        Log::Error("{}: no pipe: {}", logPrefix, std::strerror(errno));
        return result;
    }
    // Text buffered so far goes out before the child can write.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (captureOut)
            ::dup2(fds[1], STDOUT_FILENO);
        ::execvp(argv[0], argv.data());
        std::fprintf(stderr, "%s: cannot run %s: %s\n", logPrefix.c_str(), argv[0], std::strerror(errno));
        ::_exit(127);
    }
    // While the parent held its own write end open, read would never report the end of the output.
    if (captureOut) {
        ::close(fds[1]);
        char buf[4096];
        for (ssize_t n; pid > 0 && (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            // Output beyond outCap is still read but dropped, so the child does not stall on a
            // full pipe.
            if (result.out.size() < outCap)
                result.out.append(buf, std::min(static_cast<size_t>(n), outCap - result.out.size()));
        }
        ::close(fds[0]);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
        return result;
    // A program that could not be started also gets here, with status 127.
    result.ran = true;
    result.exitStatus = WEXITSTATUS(status);
    return result;
}

} // namespace bb
