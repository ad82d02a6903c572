/*
 * Finds the folder of packaged data and builds file paths below it. The search runs once, at the
 * first use of the root, and its result stays in one static string that Root and PathOf read and
 * SetRoot replaces. A failed search logs an error and still leaves a path to work with.
 */
#include "engine/core/Resources.h"

#include "engine/core/InstallLayout.h"
#include "engine/core/Log.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace bb {

namespace fs = std::filesystem;

namespace {

std::string FindRoot()
{
    // Taken without checking that the folder exists; an empty variable counts as unset.
    if (const char* env = std::getenv("BOUNCEBACK_RESOURCES"); env && *env)
        return std::string(env);
    const std::string found = Resources::FindBesideExecutable(InstallLayout::DataSubdir(), "Scenes");
    if (!found.empty())
        return found;
    const std::vector<std::string> tried = Resources::Candidates(Resources::ExecutableDir(), InstallLayout::DataSubdir());
    std::string list;
    for (const std::string& path : tried)
        list += (list.empty() ? "" : ", ") + path;
    Log::Error("Resources: the game's data folder is not in {} (set BOUNCEBACK_RESOURCES to where it is)",
               list.empty() ? std::string("any folder beside the executable") : list);
    // With no executable folder known, this is a relative path, so it depends on the working
    // directory.
    return tried.empty() ? std::string(InstallLayout::DataSubdir()) : tried.front();
}

std::string& RootStorage()
{
    static std::string root = FindRoot();
    return root;
}

} // namespace

const std::string& Resources::Root() { return RootStorage(); }

// If this is the first use, the search still runs, and may log its error, before its result is
// overwritten.
void Resources::SetRoot(std::string root) { RootStorage() = std::move(root); }

std::string Resources::PathOf(const std::string& resourcePath)
{
    // The test is on the text, so a name like "a..b" is refused too.
    if (resourcePath.find("..") != std::string::npos || (!resourcePath.empty() && resourcePath[0] == '/')) {
        Log::Error("Resources: refusing path '{}' outside the resource folder", Log::Quote(resourcePath));
        return {};
    }
    return RootStorage() + "/" + resourcePath;
}

std::string Resources::ExecutableDir()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return {};
    return exe.parent_path().string();
}

std::vector<std::string> Resources::Candidates(std::string_view executableDir, std::string_view subdir)
{
    if (executableDir.empty())
        return {};
    const fs::path dir(executableDir);
    // From "/opt/g/bin" and "share/x" this gives "/opt/g/share/x", then "/opt/g/bin/share/x".
    return {(dir / InstallLayout::PrefixFromBin() / subdir).lexically_normal().string(),
            (dir / subdir).lexically_normal().string()};
}

std::string Resources::FindBesideExecutable(std::string_view subdir, std::string_view marker)
{
    for (const std::string& candidate : Candidates(ExecutableDir(), subdir)) {
        // With an error code, a failed lookup does not throw and the next candidate is tried.
        std::error_code ec;
        if (fs::exists(fs::path(candidate) / marker, ec))
            return candidate;
    }
    return {};
}

} // namespace bb
