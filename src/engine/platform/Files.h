#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bb {

// Outcome of a file operation. Messages start with "Files: " and name the path and the
// system's reason, so they can go to the log as they are.
struct [[nodiscard]] FileResult {
    bool ok = true;
    std::string message;

    explicit operator bool() const { return ok; }
    static FileResult Ok() { return {}; }
    static FileResult Fail(std::string message) { return {false, std::move(message)}; }
};

// A whole file read into memory, or the reason it could not be.
struct [[nodiscard]] FileReadResult {
    bool ok = true;
    std::string message;
    std::string data;

    explicit operator bool() const { return ok; }
};

// The game's two folders and the file operations it needs. The data directory is persistent
// and writable (preferences, downloaded promotion files, analytics lines); the resource
// directory holds the packaged, read-only assets. Both are process-wide settings that the
// launcher fixes before anything is loaded. Nothing here throws.
class Files {
public:
    // $XDG_DATA_HOME/bounceback, else ~/.local/share/bounceback.
    static std::string DefaultDataDir();
    static const std::string& DataDir();
    static void SetDataDir(std::string dir);

    // The engine's resource folder (Resources::Root: $BOUNCEBACK_RESOURCES, else the data folder
    // installed beside the executable, unless set).
    static const std::string& ResourceDir();
    static void SetResourceDir(std::string dir);

    // `relative` below the data or resource directory; "" (with a warning) when it is absolute
    // or climbs out with "..", so names from outside never reach another folder.
    static std::string DataPath(std::string_view relative);
    static std::string ResourcePath(std::string_view relative);
    // The same check against any base folder.
    static std::string JoinInside(std::string_view base, std::string_view relative);

    static bool Exists(const std::string& path);
    static bool FileExists(const std::string& path);
    // The path itself is a symbolic link (dangling or not).
    static bool IsLink(const std::string& path);
    // A regular file that is not reached through a symbolic link of its own name: the test for
    // the data folder's files, which are never followed through links.
    static bool PlainFileExists(const std::string& path);
    static bool DirectoryExists(const std::string& path);

    // Creates the directory and its missing parents; succeeds when it already exists.
    static FileResult CreateDirectories(const std::string& path);

    // Replaces `path` with `bytes` so that a reader (or the next run after a crash or power cut)
    // sees either the old file or the whole new one: the bytes go to a temporary file in the same
    // folder, are synced, renamed over the target, and the folder is synced. Creates the folder.
    static FileResult WriteAtomic(const std::string& path, std::span<const uint8_t> bytes);
    static FileResult WriteAtomic(const std::string& path, std::string_view text);

    // Links::Refuse, for the data folder's files: a symbolic link, a device or a pipe under the
    // name is not opened or followed; the message says what it is.
    enum class Links { Follow, Refuse };
    static FileReadResult ReadAll(const std::string& path, Links links = Links::Follow);

    // Removes a file; succeeds when there was none.
    static FileResult Remove(const std::string& path);
    static FileResult Rename(const std::string& from, const std::string& to);
};

} // namespace bb
