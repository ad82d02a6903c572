/*
 * Scans the directory of one file for temporaries whose names carry another process's id, and
 * deletes them. A directory that cannot be opened counts as nothing to remove.
 */
#include "device/StaleTemporaries.h"

#include "engine/core/Log.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace bb {

namespace {

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

int StaleTemporaries::RemoveBeside(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".tmp-";
    const std::string own = std::to_string(::getpid());
    std::error_code ec;
    // A bare file name has an empty parent path, so the current directory is scanned.
    std::filesystem::directory_iterator it(file.parent_path().empty() ? "." : file.parent_path(), ec);
    if (ec)
        return 0;
    int removed = 0;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        // For "save.dat", the name "save.dat.tmp-812-3" leaves "812-3", which splits into "812"
        // and "3" and matches. "812-3-4" is kept, since "3-4" is not all digits.
        const size_t dash = rest.find('-');
        if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) || !AllDigits(rest.substr(dash + 1)))
            continue;
        if (rest.substr(0, dash) == own)
            continue; // this process may be writing it right now
        // A file that cannot be examined or removed is skipped and not counted.
        std::error_code fileError;
        if (entry.is_regular_file(fileError) && std::filesystem::remove(entry.path(), fileError))
            ++removed;
    }
    if (removed > 0)
        Log::Info("StaleTemporaries removed {} half-written copies of {} left by killed runs", removed, path);
    return removed;
}

} // namespace bb
