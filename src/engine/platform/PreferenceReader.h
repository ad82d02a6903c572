#pragma once

#include <map>
#include <string>

namespace bb {

// Reads a preference store file without changing anything: the file is opened read-only, no
// side file is created, moved or written (not even the write-ahead index), so it is safe on a
// store that is damaged, on a full disk, in a read-only folder and beside a running game.
// --prefs-dump reads through it, and the store uses it for what can still be read from a file
// it cannot open for writing or that is damaged.
//
// Cost: one integrity check of the file (the store is a few kilobytes), then one table scan.
class PreferenceReader {
public:
    using Values = std::map<std::string, std::string, std::less<>>;

    enum class Status {
        Read,       // every row was read
        Missing,    // no file: an empty store
        Damaged,    // the file is not a sound store of this game
        Unreadable, // the file could not be read (permissions, I/O error, ...)
    };

    struct Result {
        Status status = Status::Missing;
        std::string message; // why, for Damaged and Unreadable
        Values values;

        bool ok() const { return status == Status::Read || status == Status::Missing; }
    };

    // Every row of the store file at `path`, after an integrity check of the whole file.
    static Result ReadAll(const std::string& path);

    // Every row of a damaged store file that can still be read: the table is scanned without
    // its index, and a damaged stretch of the table is stepped over to the rows after it.
    // Rows on damaged pages are lost; nothing else is.
    static Values Salvage(const std::string& path);

    // Every key with its text as one compact JSON object, keys in byte order (--prefs-dump).
    // Bytes that are not UTF-8 come out as U+FFFD.
    static std::string ToJson(const Values& values);

    // The problems an integrity check reported, on one line of at most a few hundred bytes.
    static std::string DescribeCheck(const std::string& verdict);

    // Whether an SQLite result code says that the file itself is damaged (as opposed to the
    // disk, the folder or the process failing around it).
    static bool IsDamage(int sqliteCode);
};

} // namespace bb
