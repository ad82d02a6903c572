#include "device/DesktopActivity.h"

#include "engine/Log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace bb {

DesktopActivity::DesktopActivity(std::string packageId, std::string displayName,
                                 std::vector<std::string> installedPackages)
    : mPackageId(std::move(packageId)), mDisplayName(std::move(displayName)),
      mInstalledPackages(std::move(installedPackages))
{
}

bool DesktopActivity::MoveTaskToBack()
{
    if (!mSendToBack) {
        Log::Info("DesktopActivity MoveTaskToBack: no window to send to the background");
        return false;
    }
    mSendToBack();
    return true;
}

std::vector<std::string> DesktopActivity::ParsePackageList(const std::string& commaSeparated)
{
    std::vector<std::string> packages;
    size_t start = 0;
    while (start <= commaSeparated.size()) {
        size_t end = commaSeparated.find(',', start);
        if (end == std::string::npos)
            end = commaSeparated.size();
        std::string name = commaSeparated.substr(start, end - start);
        const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
        name.erase(name.begin(), std::find_if(name.begin(), name.end(), notSpace));
        name.erase(std::find_if(name.rbegin(), name.rend(), notSpace).base(), name.end());
        if (!name.empty())
            packages.push_back(std::move(name));
        start = end + 1;
    }
    return packages;
}

bool DesktopActivity::IsOpenableUrl(const std::string& url)
{
    // Only addresses: no options for the opener ("-..."), no local files, no control characters.
    const bool controls = std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (url.empty() || controls)
        return false;
    for (const char* scheme : {"http://", "https://", "market://"}) {
        const size_t n = std::strlen(scheme);
        if (url.size() > n && std::equal(scheme, scheme + n, url.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            return true;
    }
    return false;
}

bool DesktopActivity::OpenUrl(const std::string& url)
{
    if (!IsOpenableUrl(url)) {
        Log::Warn("DesktopActivity OpenUrl refused: not an http, https or market address: {}", Log::Quote(url));
        return false;
    }
    // The address is one argument of its own: no shell ever sees it.
    std::string program = mOpenProgram;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Warn("DesktopActivity OpenUrl: cannot start {}: {}", program, std::strerror(rc));
        return false;
    }
    Log::Info("DesktopActivity OpenUrl {}", url);
    // Reap the opener when it ends without making the frame wait for it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace bb
