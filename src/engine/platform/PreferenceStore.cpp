#include "engine/platform/PreferenceStore.h"

#include "engine/core/Log.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceReader.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace bb {

namespace {

std::unique_ptr<PreferenceStore>& SharedSlot()
{
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

std::string ErrorText(sqlite3* db, int rc)
{
    if (db != nullptr && sqlite3_errcode(db) == rc)
        return fmt::format("{} (code {})", sqlite3_errmsg(db), rc);
    return fmt::format("{} (code {})", sqlite3_errstr(rc), rc);
}

// Runs a statement that takes no parameters and returns the first column of its first row
// ("" when it returns no row).
int QueryText(sqlite3* db, const char* sql, std::string& firstColumn)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return rc;
    }
    firstColumn.clear();
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        if (text != nullptr)
            firstColumn.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)";
// The new file a damaged store's rescued rows go to before it takes the damaged one's place.
constexpr const char* kSalvageSuffix = ".salvage";

// A rename is only durable once the folder entry itself is on disk.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writes `values` into a new store file at `path` (replacing any leftover there) and closes it,
// committed and synced. On failure nothing is left at `path`.
PrefsResult WriteNewStore(const std::string& path, const PreferenceReader::Values& values)
{
    const std::string journal = path + "-journal";
    (void)Files::Remove(path);
    (void)Files::Remove(journal);
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    auto fail = [&](std::string_view step, int rc) {
        PrefsResult result{false, fmt::format("{}: {}", step, ErrorText(db, rc))};
        sqlite3_finalize(insert);
        sqlite3_close(db);
        (void)Files::Remove(path);
        (void)Files::Remove(journal);
        return result;
    };

    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return fail("create", rc);
    sqlite3_extended_result_codes(db, 1);
    // A rollback journal, not a write-ahead log: the file must be complete on its own when it
    // is closed and renamed. The store switches it to WAL when it opens it.
    for (const char* sql : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL", kCreateTable, "BEGIN IMMEDIATE"})
        if ((rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail("prepare", rc);
    if ((rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1, &insert, nullptr)) !=
        SQLITE_OK)
        return fail("prepare", rc);
    for (const auto& [key, value] : values) {
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (rc != SQLITE_DONE)
            return fail("write", rc);
    }
    sqlite3_finalize(insert);
    insert = nullptr;
    if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail("commit", rc);
    if ((rc = sqlite3_close(db)) != SQLITE_OK)
        return fail("close", rc);
    db = nullptr;
    return {};
}

} // namespace

PreferenceStore::PreferenceStore(const std::string& dataDir)
{
    if (FileResult made = Files::CreateDirectories(dataDir); !made)
        Log::Error("Prefs: {}", made.message);
    mPath = Files::JoinInside(dataDir, kFileName);
    FinishInterruptedReplacement();
    Open();
}

PreferenceStore::~PreferenceStore()
{
    if (HasPendingChanges())
        (void)Flush();
    Close();
}

void PreferenceStore::Open()
{
    std::optional<OpenError> error;
    SetAsideLinkedSideFiles();
    if (const std::string link = LinkAmongFiles(); !link.empty()) {
        // A link in the data folder is never followed: whatever it points at is not the game's
        // store. It is set aside like a damaged file, without reading anything through it.
        error = OpenError{SQLITE_CANTOPEN, fmt::format("{} is a symbolic link", link), true};
        ReplaceDamaged(error->message, false);
        return;
    }
    if (Files::Exists(mPath) && !Files::FileExists(mPath))
        error = OpenError{SQLITE_CANTOPEN, "it is not a file", true};
    else
        error = TryOpen();
    if (!error)
        return;
    if (error->damaged) {
        ReplaceDamaged(error->message);
        return;
    }

    // The file is sound as far as can be told; the disk, the folder or the system around it
    // failed. It stays exactly as it is, and the run plays with what can be read from it.
    Close();
    PreferenceReader::Result read = PreferenceReader::ReadAll(mPath);
    if (read.status == PreferenceReader::Status::Damaged) {
        ReplaceDamaged(read.message);
        return;
    }
    mValues = std::move(read.values);
    const std::string what = read.status == PreferenceReader::Status::Read
                                 ? fmt::format("playing with the {} records read from it", mValues.size())
                             : read.status == PreferenceReader::Status::Missing
                                 ? std::string("starting from default records")
                                 : fmt::format("it cannot be read either ({}), so starting from default records", read.message);
    Log::Error("Prefs: cannot open {} for saving ({}); {}, kept in memory only until a save can write them; the file "
               "is left as it is and tried again at every save",
               mPath, error->message, what);
    mRetryOpen = true;
    mFlushFailing = true; // said here; the saves that fail as well are not logged again
}

std::string PreferenceStore::LinkAmongFiles() const
{
    for (const char* suffix : {"", "-wal", "-shm"})
        if (const std::string path = mPath + suffix; Files::IsLink(path))
            return path;
    return {};
}

void PreferenceStore::SetAsideLinkedSideFiles()
{
    // A log or shared-memory file of the store that is a link belongs to no store of ours; it is
    // moved out of the way unread, and the store itself is opened as usual.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = mPath + suffix;
        if (!Files::IsLink(side))
            continue;
        const std::string aside = fmt::format("{}.link-{}", side, Clock::UnixSeconds());
        if (FileResult moved = Files::Rename(side, aside); moved)
            Log::Error("Prefs: {} is a symbolic link, which is not followed; kept as {}", side, aside);
        else
            Log::Error("Prefs: {} is a symbolic link, which is not followed, and cannot be moved: {}", side,
                       moved.message);
    }
}

bool PreferenceStore::Reopen()
{
    // The records in memory are the truth (the file is unchanged since it was read: one copy
    // of the game owns the folder); only the open is tried, and the pending changes stay.
    std::map<std::string, std::string, std::less<>> kept = std::move(mValues);
    std::optional<OpenError> error = LinkAmongFiles().empty()
                                         ? TryOpen()
                                         : std::optional<OpenError>(OpenError{SQLITE_CANTOPEN, "a symbolic link", true});
    mValues = std::move(kept);
    if (error) {
        Close();
        return false;
    }
    mRetryOpen = false;
    Log::Info("Prefs: {} can be written again; saving the {} changes kept in memory", mPath, mPending.size());
    return true;
}

std::optional<PreferenceStore::OpenError> PreferenceStore::TryOpen()
{
    Close();
    mValues.clear();
    auto fail = [this](int rc, std::string_view what) {
        OpenError error{rc, fmt::format("{}: {}", what, ErrorText(mDb, rc)), PreferenceReader::IsDamage(rc)};
        Close();
        return error;
    };

    int rc = sqlite3_open_v2(mPath.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, "open");
    sqlite3_extended_result_codes(mDb, 1);
    // Only one copy of the game plays on a data folder, but a dump may read the file for a
    // moment; never stall a frame for long.
    sqlite3_busy_timeout(mDb, 250);
    // SQLite opens a file it may not write read-only without a word; every save would fail.
    if (sqlite3_db_readonly(mDb, "main") == 1) {
        Close();
        return OpenError{SQLITE_READONLY, "the file or its folder is read-only", false};
    }

    // Read everything before switching the journal mode, which rewrites the file header: a
    // file that turns out to be damaged is then set aside exactly as it was found.
    std::string ignored;
    std::string check;
    if ((rc = QueryText(mDb, "PRAGMA quick_check", check)) != SQLITE_OK)
        return fail(rc, "check");
    if (check != "ok") {
        Close();
        return OpenError{SQLITE_CORRUPT, fmt::format("check failed: {}", PreferenceReader::DescribeCheck(check)), true};
    }
    std::string columns;
    if ((rc = QueryText(mDb, "SELECT group_concat(name, ',') FROM pragma_table_info('prefs')", columns)) != SQLITE_OK)
        return fail(rc, "schema");
    if (!columns.empty() && columns != "key,value") {
        Close();
        return OpenError{SQLITE_CORRUPT, fmt::format("its prefs table has the columns ({}), not the game's", columns), true};
    }
    if ((rc = QueryText(mDb, kCreateTable, ignored)) != SQLITE_OK)
        return fail(rc, "create table");

    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(mDb, "SELECT key, value FROM prefs", -1, &select, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(select);
        return fail(rc, "read");
    }
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const size_t keySize = static_cast<size_t>(sqlite3_column_bytes(select, 0));
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        const size_t valueSize = static_cast<size_t>(sqlite3_column_bytes(select, 1));
        mValues.insert_or_assign(std::string(key ? key : "", key ? keySize : 0),
                                 std::string(value ? value : "", value ? valueSize : 0));
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE)
        return fail(rc, "read");

    std::string mode;
    if ((rc = QueryText(mDb, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK)
        return fail(rc, "journal mode");
    if (mode != "wal") {
        Close();
        return OpenError{SQLITE_ERROR, fmt::format("journal mode is '{}', not wal", mode), false};
    }
    if ((rc = QueryText(mDb, "PRAGMA synchronous=FULL", ignored)) != SQLITE_OK)
        return fail(rc, "synchronous");
    const std::string logLimits = fmt::format("PRAGMA wal_autocheckpoint={}; PRAGMA journal_size_limit={}",
                                              kLogCheckpointPages, kLogLimitBytes);
    if ((rc = sqlite3_exec(mDb, logLimits.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail(rc, "log limits");

    rc = sqlite3_prepare_v3(mDb,
                            "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, SQLITE_PREPARE_PERSISTENT, &mUpsert, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, "prepare");
    rc = sqlite3_prepare_v3(mDb, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &mRemove, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, "prepare");
    return std::nullopt;
}

void PreferenceStore::Close()
{
    sqlite3_finalize(mUpsert);
    sqlite3_finalize(mRemove);
    mUpsert = mRemove = nullptr;
    if (mDb != nullptr) {
        const int rc = sqlite3_close(mDb);
        if (rc != SQLITE_OK)
            Log::Warn("Prefs: close of {} failed: {}", mPath, sqlite3_errstr(rc));
        mDb = nullptr;
    }
}

void PreferenceStore::ReplaceDamaged(const std::string& reason, bool readable)
{
    Close();
    // Whatever happens next, the run plays with every row that can still be read.
    const PreferenceReader::Values rescued = readable ? PreferenceReader::Salvage(mPath) : PreferenceReader::Values{};
    mValues = rescued;

    // The rescued rows are safe in a complete new file before the damaged one is moved: a
    // start stopped at any point loses nothing that was readable.
    const std::string fresh = mPath + kSalvageSuffix;
    if (PrefsResult written = WriteNewStore(fresh, rescued); !written) {
        Log::Error("Prefs: database {} is damaged ({}); playing with the {} records that could still be read, kept in "
                   "memory only for this run, because no new store could be written ({}); the file is left as it is",
                   mPath, reason, rescued.size(), written.message);
        return;
    }
    if (!MoveAside()) {
        (void)Files::Remove(fresh);
        Log::Error("Prefs: database {} is damaged ({}); playing with the {} records that could still be read, kept in "
                   "memory only for this run",
                   mPath, reason, rescued.size());
        return;
    }
    if (FileResult placed = Files::Rename(fresh, mPath); !placed) {
        Log::Error("Prefs: database {} is damaged ({}); kept as {}, but the new store could not take its place ({}); "
                   "playing with the {} records that could still be read, in memory only for this run",
                   mPath, reason, mMovedAside, placed.message, rescued.size());
        return;
    }
    SyncFolderOf(mPath);
    Log::Error("Prefs: database {} is damaged ({}); kept as {} and replaced by a new one with the {} records that could "
               "still be read",
               mPath, reason, mMovedAside, rescued.size());

    if (std::optional<OpenError> error = TryOpen()) {
        Log::Error("Prefs: cannot open the new {}: {}; keeping preferences in memory only for this run", mPath,
                   error->message);
        Close();
        mValues = rescued;
    }
}

bool PreferenceStore::MoveAside()
{
    Close();
    std::string aside = fmt::format("{}.corrupt-{}", mPath, Clock::UnixSeconds());
    for (int n = 2; Files::Exists(aside); ++n)
        aside = fmt::format("{}.corrupt-{}-{}", mPath, Clock::UnixSeconds(), n);

    // The write-ahead log belongs to the damaged file and goes first: a log left behind would be
    // replayed into the new file.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = mPath + suffix;
        if (!Files::Exists(side) && !Files::IsLink(side))
            continue;
        if (FileResult moved = Files::Rename(side, aside + suffix); !moved) {
            Log::Error("Prefs: {}", moved.message);
            return false;
        }
    }
    if (FileResult moved = Files::Rename(mPath, aside); !moved) {
        Log::Error("Prefs: {}", moved.message);
        return false;
    }
    mMovedAside = aside;
    return true;
}

void PreferenceStore::FinishInterruptedReplacement()
{
    const std::string fresh = mPath + kSalvageSuffix;
    if (!Files::Exists(fresh))
        return;
    if (!Files::Exists(mPath) && !Files::Exists(fresh + "-journal")) {
        // A start set the damaged store aside and was stopped before the complete new one took
        // its place. Side files without their database belong to nothing.
        for (const char* suffix : {"-wal", "-shm"})
            if (Files::Exists(mPath + suffix))
                (void)Files::Rename(mPath + suffix, fmt::format("{}{}.orphan-{}", mPath, suffix, Clock::UnixSeconds()));
        if (FileResult placed = Files::Rename(fresh, mPath); placed) {
            SyncFolderOf(mPath);
            Log::Warn("Prefs: finished replacing the damaged store: {} holds the records rescued from it", mPath);
        } else {
            Log::Error("Prefs: {}", placed.message);
        }
        return;
    }
    // Otherwise the new file is not known to be complete (a start was stopped while writing it,
    // with the damaged store still in place): it is dropped, and the store is rescued again.
    (void)Files::Remove(fresh);
    (void)Files::Remove(fresh + "-journal");
}

std::string PreferenceStore::Get(std::string_view key) const { return TryGet(key).value_or(std::string()); }

std::optional<std::string> PreferenceStore::TryGet(std::string_view key) const
{
    const auto it = mValues.find(key);
    if (it == mValues.end())
        return std::nullopt;
    return it->second;
}

bool PreferenceStore::Has(std::string_view key) const { return mValues.find(key) != mValues.end(); }

void PreferenceStore::Set(std::string_view key, std::string_view value)
{
    mValues.insert_or_assign(std::string(key), std::string(value));
    mPending.insert_or_assign(std::string(key), std::string(value));
}

bool PreferenceStore::Delete(std::string_view key)
{
    const auto it = mValues.find(key);
    if (it == mValues.end())
        return false;
    mValues.erase(it);
    mPending.insert_or_assign(std::string(key), std::nullopt);
    return true;
}

std::vector<std::string> PreferenceStore::Keys() const
{
    std::vector<std::string> keys;
    keys.reserve(mValues.size());
    for (const auto& [key, value] : mValues)
        keys.push_back(key);
    return keys;
}

PrefsResult PreferenceStore::Flush()
{
    if (mPending.empty())
        return {};
    if (mDb == nullptr && mRetryOpen && !Reopen()) {
        // The disk or the folder still fails: the changes stay pending for the next save.
        PrefsResult result{false, fmt::format("Prefs: not saved, {} still cannot be opened for saving", mPath)};
        if (!mFlushFailing)
            Log::Error("{}; the changes are kept and saved with the next flush that succeeds", result.message);
        mFlushFailing = true;
        return result;
    }
    if (mDb == nullptr) {
        // Memory-only run: the values live in mValues; there is nowhere to write them.
        mPending.clear();
        return {false, "Prefs: not saved, the store is in memory only"};
    }

    auto failed = [this](std::string_view step, int rc) {
        PrefsResult result{false, fmt::format("Prefs: flush failed at {}: {}", step, ErrorText(mDb, rc))};
        if (sqlite3_get_autocommit(mDb) == 0)
            sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        // A disk that stays full fails every save of the run: say it once, not at every coin.
        if (!mFlushFailing)
            Log::Error("{}; the changes are kept and saved with the next flush that succeeds", result.message);
        mFlushFailing = true;
        return result;
    };

    int rc = sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed("begin", rc);
    for (const auto& [key, value] : mPending) {
        sqlite3_stmt* stmt = value ? mUpsert : mRemove;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value)
            sqlite3_bind_text(stmt, 2, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
        rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE)
            return failed("write", rc);
    }
    rc = sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed("commit", rc);
    mPending.clear();
    if (mFlushFailing) {
        mFlushFailing = false;
        Log::Info("Prefs: saving to {} works again", mPath);
    }
    return {};
}

std::string PreferenceStore::DumpJson() const { return PreferenceReader::ToJson(mValues); }

PreferenceStore& PreferenceStore::Shared()
{
    auto& slot = SharedSlot();
    if (!slot)
        slot = std::make_unique<PreferenceStore>(Files::DataDir());
    return *slot;
}

void PreferenceStore::CloseShared() { SharedSlot().reset(); }

} // namespace bb
