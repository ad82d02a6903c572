#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bb {

// Outcome of a flush; the message starts with "Prefs: ".
struct [[nodiscard]] PrefsResult {
    bool ok = true;
    std::string message;
    explicit operator bool() const { return ok; }
};

// The game's key -> string store, kept in one SQLite file ("prefs.db") in the data directory.
//
// Reads are served from memory: the whole table is read when the store opens (the game keeps a
// handful of small JSON records). Set and Delete change the memory copy and remember the key;
// Flush writes every remembered change in one transaction and commits it with the database in
// WAL mode and synchronous=FULL, so a committed flush survives a killed process or a power cut,
// and a flush that was cut short leaves every key as it was before that flush, never half
// written. A flush costs one fsync (about 0.2 ms on a desktop SSD).
//
// Only a file that is itself damaged (not a database, failed integrity check, a table of another
// layout, a folder in its place) is set aside: every row that can still be read is rescued
// first (PreferenceReader::Salvage), written to a new file beside it, and only then is the
// damaged one renamed to "prefs.db.corrupt-<unix time>" (kept for inspection, never deleted)
// and the new one put in its place. A start stopped half-way is finished by the next one.
//
// A sound file that cannot be opened for saving (a full disk, a read-only folder, an I/O error,
// a file that is busy) is never touched: the store reads what it can from it read-only, keeps
// that in memory, logs why once, and tries the file again at every flush; the changes stay
// pending (in memory) until one succeeds. The store's file, or its log, as a symbolic link is
// never followed: it is set aside like a damaged file, with nothing read through it. A flush
// that fails during the run is logged once until saving works again; its changes stay pending.
// The game never stops for any of it.
//
// Main thread only. Keys and values are arbitrary bytes and only ever reach SQLite as bound
// parameters.
class PreferenceStore {
public:
    static constexpr const char* kFileName = "prefs.db";
    // The write-ahead log is copied into the file every kLogCheckpointPages pages and cut back
    // to at most kLogLimitBytes when it starts over: the records are a few pages, and a run saves
    // thousands of times, so SQLite's own default (1000 pages, never cut) would leave a log of
    // about 4 MB beside a file of 12 KB.
    static constexpr int kLogCheckpointPages = 16;
    static constexpr uintmax_t kLogLimitBytes = 128 * 1024;

    // Opens or creates kFileName in `dataDir`, creating the folder when needed.
    explicit PreferenceStore(const std::string& dataDir);
    // Flushes what is still pending.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The stored text, "" when the key is missing.
    std::string Get(std::string_view key) const;
    std::optional<std::string> TryGet(std::string_view key) const;
    bool Has(std::string_view key) const;
    void Set(std::string_view key, std::string_view value);
    // Removes the key (on the next flush); false when it was not there.
    bool Delete(std::string_view key);
    // Every key, in byte order.
    std::vector<std::string> Keys() const;

    // Writes pending changes in one committed transaction. On failure nothing of this flush is
    // stored, the changes stay pending for the next flush, and the message says why.
    PrefsResult Flush();
    bool HasPendingChanges() const { return !mPending.empty(); }

    // Every key with its stored text as one compact JSON object, keys in byte order. Bytes
    // that are not UTF-8 come out as U+FFFD.
    std::string DumpJson() const;

    // False when the store fell back to memory only.
    bool IsPersistent() const { return mDb != nullptr; }
    const std::string& Path() const { return mPath; }
    // Where the last damaged database was moved, "" when none was.
    const std::string& MovedAsidePath() const { return mMovedAside; }

    // The process's store, opened on Files::DataDir() on first use.
    static PreferenceStore& Shared();
    // Flushes and closes the shared store; the next Shared() opens it again (on the data
    // directory of that moment). The launcher calls it at exit, tests between cases.
    static void CloseShared();

private:
    struct OpenError {
        int code = 0;
        std::string message;
        bool damaged = false; // the file itself is damaged, not the storage around it
    };
    void Open();
    std::optional<OpenError> TryOpen();
    void Close();
    // `readable` false: nothing is read from the file (a link is never followed).
    void ReplaceDamaged(const std::string& reason, bool readable = true);
    // The store's file or a side file of it that is a symbolic link, "" when none is.
    std::string LinkAmongFiles() const;
    void SetAsideLinkedSideFiles();
    // Tries the file again after a start that could not open it for saving; keeps the records
    // in memory and the pending changes either way.
    bool Reopen();
    bool MoveAside();
    void FinishInterruptedReplacement();

    std::string mPath;
    std::string mMovedAside;
    sqlite3* mDb = nullptr;
    sqlite3_stmt* mUpsert = nullptr;
    sqlite3_stmt* mRemove = nullptr;
    std::map<std::string, std::string, std::less<>> mValues;
    // Changes since the last flush: a value to store, or nullopt to delete.
    std::map<std::string, std::optional<std::string>, std::less<>> mPending;
    // The last flush failed (logged once; the next success says so).
    bool mFlushFailing = false;
    // The file is sound but could not be opened for saving at the start (full disk, read-only
    // folder): every flush tries it again.
    bool mRetryOpen = false;
};

} // namespace bb
