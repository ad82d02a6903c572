/*
 * Keeps the resource folder in one string, taken from the environment or the build's setting on
 * first use and replaceable later, and joins relative paths onto it.
 */
#include "engine/core/Resources.h"

#include "engine/core/Log.h"

#include <cstdlib>

namespace bb {

namespace {
std::string& RootStorage()
{
    static std::string root = [] {
        // A variable that is set but empty counts as unset.
        if (const char* env = std::getenv("BOUNCEBACK_RESOURCES"); env && *env)
            return std::string(env);
        return std::string(BB_RESOURCE_DIR);
    }();
    return root;
}
} // namespace

const std::string& Resources::Root() { return RootStorage(); }

void Resources::SetRoot(std::string root) { RootStorage() = std::move(root); }

std::string Resources::PathOf(const std::string& resourcePath)
{
    // Two dots anywhere refuse the path, even inside a name such as "a..b"; an empty path passes
    // and gives the root with a slash after it.
    if (resourcePath.find("..") != std::string::npos || (!resourcePath.empty() && resourcePath[0] == '/')) {
        Log::Error("Resources: refusing path '{}' outside the resource folder", Log::Quote(resourcePath));
        return {};
    }
    return RootStorage() + "/" + resourcePath;
}

} // namespace bb
