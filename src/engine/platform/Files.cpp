/*
 * Holds the data folder setting, joins names onto the data and resource folders, and wraps the
 * POSIX file calls so that failures come back as results with a message. DataPath and ResourcePath
 * share JoinInside, which works on the text alone and yields an empty string for a refused name;
 * the existence tests answer false to that. WriteAtomic combines the private helpers: it creates
 * the folder, fills a temporary file, syncs it, renames it and syncs the folder. ReadAll is its
 * counterpart for whole files.
 */
#include "engine/platform/Files.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bb {

namespace {

std::string& DataDirSetting()
{
    // The default is worked out once, on first use; later changes to the environment have no
    // effect on it.
    static std::string dir = Files::DefaultDataDir();
    return dir;
}

// Reads errno, so it has to be called before another system call can overwrite the cause.
std::string Reason() { return std::strerror(errno); }

std::string ParentOf(const std::string& path)
{
    // "a/b" gives "a", "/b" gives "/" and a bare "b" gives the working directory.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string TrimTrailingSlashes(std::string_view path)
{
    // The last character stays, so the root "/" is not trimmed to nothing.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

FileResult WriteAllTo(int fd, std::span<const uint8_t> bytes, const std::string& path)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from `done`; one
        // interrupted by a signal is simply repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FileResult::Fail(fmt::format("Files: write to {} failed: {}", path, Reason()));
        }
        done += static_cast<size_t>(n);
    }
    return FileResult::Ok();
}

// The rename is only durable once the folder entry itself is on disk.
void SyncDirectory(const std::string& dir)
{
    // Failures are not reported here: the rename has already succeeded and the new file is in
    // place.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::string Files::DefaultDataDir()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules ignore relative values.
    if (xdg != nullptr && xdg[0] == '/')
        return TrimTrailingSlashes(xdg) + "/bounceback";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return TrimTrailingSlashes(home) + "/.local/share/bounceback";
    // With neither variable usable, the folder is relative to the working directory.
    return "bounceback-data";
}

const std::string& Files::DataDir() { return DataDirSetting(); }

void Files::SetDataDir(std::string dir)
{
    if (dir.empty()) {
        Log::Warn("Files: empty data directory ignored, keeping {}", DataDirSetting());
        return;
    }
    // DataDir returns a reference to this same string, so a holder of that reference sees the new
    // folder.
    DataDirSetting() = TrimTrailingSlashes(dir);
}

// The resource folder is the engine's one setting (Resources::Root), so templates, pictures,
// sounds and streamed files always come from the same place.
const std::string& Files::ResourceDir() { return Resources::Root(); }

void Files::SetResourceDir(std::string dir)
{
    if (dir.empty()) {
        Log::Warn("Files: empty resource directory ignored, keeping {}", Resources::Root());
        return;
    }
    Resources::SetRoot(TrimTrailingSlashes(dir));
}

std::string Files::JoinInside(std::string_view base, std::string_view relative)
{
    // System calls stop at the first NUL, so such a name would reach a different path from the one
    // checked here.
    if (relative.find('\0') != std::string_view::npos) {
        Log::Warn("Files: path with a NUL byte refused");
        return {};
    }
    if (!relative.empty() && relative.front() == '/') {
        Log::Warn("Files: absolute path {} refused below {}", relative, base);
        return {};
    }
    std::string joined = TrimTrailingSlashes(base);
    size_t start = 0;
    // Walks the parts between slashes. Empty and "." parts are dropped, so "a//./b" below "/d/"
    // becomes "/d/a/b", and an empty name gives the base itself. The last part sets `start` past
    // the size, which ends the loop.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        // Any ".." part is refused, even in "a/../b", which would stay inside; a name that merely
        // begins with two dots passes.
        if (part == "..") {
            Log::Warn("Files: path {} leaves {} and is refused", relative, base);
            return {};
        }
        if (!part.empty() && part != ".") {
            joined += '/';
            joined += part;
        }
        start = end + 1;
    }
    return joined;
}

std::string Files::DataPath(std::string_view relative) { return JoinInside(DataDir(), relative); }
std::string Files::ResourcePath(std::string_view relative) { return JoinInside(ResourceDir(), relative); }

bool Files::Exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool Files::FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Files::IsLink(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool Files::PlainFileExists(const std::string& path)
{
    // lstat looks at the name itself, so a link to a regular file is false here but true in
    // FileExists.
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Files::DirectoryExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileResult Files::CreateDirectories(const std::string& path)
{
    if (path.empty())
        return FileResult::Fail("Files: cannot create a directory with an empty path");
    if (DirectoryExists(path))
        return FileResult::Ok();
    // Each prefix ending before a "/" in turn, then the whole path.
    for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        // For "/a/b" this makes "/a" and then "/a/b"; the search starts at 1 to pass over the root
        // slash.
        const std::string prefix = pos == std::string::npos ? path : path.substr(0, pos);
        // EEXIST is accepted because parents usually exist and another process may create one at
        // the same moment.
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return FileResult::Fail(fmt::format("Files: cannot create directory {}: {}", prefix, Reason()));
        if (pos == std::string::npos)
            break;
    }
    // mkdir also reports EEXIST when the last name is an ordinary file, which only this check
    // catches.
    if (!DirectoryExists(path))
        return FileResult::Fail(fmt::format("Files: {} exists and is not a directory", path));
    return FileResult::Ok();
}

FileResult Files::WriteAtomic(const std::string& path, std::string_view text)
{
    return WriteAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

FileResult Files::WriteAtomic(const std::string& path, std::span<const uint8_t> bytes)
{
    if (path.empty() || path.back() == '/')
        return FileResult::Fail(fmt::format("Files: '{}' is not a file path", path));
    const std::string dir = ParentOf(path);
    if (FileResult made = CreateDirectories(dir); !made)
        return made;

    static std::atomic<unsigned> counter{0};
    // The process id and the counter keep simultaneous writers apart, and O_EXCL fails rather than
    // reuse a file already under that name.
    const std::string temp = fmt::format("{}.tmp-{}-{}", path, ::getpid(), counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return FileResult::Fail(fmt::format("Files: cannot create {}: {}", temp, Reason()));

    FileResult result = WriteAllTo(fd, bytes, temp);
    // The sync must come before the rename; otherwise a power cut could leave the new name
    // pointing at contents that never reached the disk.
    if (result && ::fsync(fd) != 0)
        result = FileResult::Fail(fmt::format("Files: sync of {} failed: {}", temp, Reason()));
    // The descriptor is closed whatever happened before, but an earlier error keeps its message.
    if (::close(fd) != 0 && result)
        result = FileResult::Fail(fmt::format("Files: close of {} failed: {}", temp, Reason()));
    if (result && ::rename(temp.c_str(), path.c_str()) != 0)
        result = FileResult::Fail(fmt::format("Files: cannot replace {}: {}", path, Reason()));
    // The target has not been replaced at this point, so only the temporary file has to go.
    if (!result) {
        ::unlink(temp.c_str());
        return result;
    }
    SyncDirectory(dir);
    return result;
}

FileReadResult Files::ReadAll(const std::string& path, Links links)
{
    FileReadResult result;
    const bool refuse = links == Links::Refuse;
    // Not following and not waiting: a pipe under the name would block the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (refuse ? O_NOFOLLOW | O_NONBLOCK : 0));
    if (fd < 0) {
        result.ok = false;
        // With O_NOFOLLOW, open reports a link at the end of the path as ELOOP.
        result.message = refuse && errno == ELOOP
                             ? fmt::format("Files: {} is a symbolic link, which is not followed", path)
                             : fmt::format("Files: cannot open {}: {}", path, Reason());
        return result;
    }
    struct stat st {};
    // Opening a directory for reading succeeds, so it has to be caught here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        result.ok = false;
        result.message = fmt::format("Files: {} is a directory", path);
        return result;
    }
    // If fstat failed, `st` is still all zero, which does not count as a regular file, so the read
    // is refused.
    if (refuse && !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.ok = false;
        result.message = fmt::format("Files: {} is not a regular file", path);
        return result;
    }
    // The size is only a hint for the reservation. Reading goes on until the end of the file, so
    // one that grows or reports size 0 is still read whole.
    if (st.st_size > 0)
        result.data.reserve(static_cast<size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.ok = false;
            result.message = fmt::format("Files: read of {} failed: {}", path, Reason());
            // The caller gets either the whole file or nothing, never the first part.
            result.data.clear();
            break;
        }
        if (n == 0)
            break;
        result.data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return result;
}

FileResult Files::Remove(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return FileResult::Fail(fmt::format("Files: cannot remove {}: {}", path, Reason()));
    return FileResult::Ok();
}

FileResult Files::Rename(const std::string& from, const std::string& to)
{
    // Replaces an existing `to`, and fails across file systems. Unlike WriteAtomic it does not
    // sync the folder.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return FileResult::Fail(fmt::format("Files: cannot rename {} to {}: {}", from, to, Reason()));
    return FileResult::Ok();
}

} // namespace bb
