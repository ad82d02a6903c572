/*
 * Keeps preferences in memory, backed by a SQLite file. Opening reads every row into mValues, and
 * reads are answered from there; Set and Delete change it at once and queue the change in
 * mPending, which Flush writes in one transaction. An unreadable file is moved aside and replaced,
 * and if opening still fails, a null mDb marks a memory-only run.
 */
#include "engine/PreferenceStore.h"

#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/Log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace bb {

namespace {

std::unique_ptr<PreferenceStore>& SharedSlot()
{
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

std::string ErrorText(sqlite3* db, int rc)
{
    // The connection's message is more detailed, but it describes the latest call only, so it is
    // used just when its code matches rc.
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
        // Stepping on to the end brings out an error in a later row, which would otherwise be
        // missed.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool IsTransient(int rc)
{
    // The low byte of an extended code is its primary code: 517 (a busy snapshot) & 0xff = 5,
    // SQLITE_BUSY.
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
}

} // namespace

PreferenceStore::PreferenceStore(const std::string& dataDir)
{
    if (FileResult made = Files::CreateDirectories(dataDir); !made)
        Log::Error("Prefs: {}", made.message);
    mPath = Files::JoinInside(dataDir, kFileName);

    std::optional<OpenError> error = TryOpen();
    // A file that is merely locked, or that met a memory shortage, must not be moved aside, since
    // its contents may be sound. Other errors get one retry with a fresh file.
    if (error && !IsTransient(error->code) && Files::Exists(mPath)) {
        MoveAside(error->message);
        error = TryOpen();
    }
    if (error) {
        Log::Error("Prefs: cannot open {}: {}; keeping preferences in memory only for this run", mPath,
                   error->message);
        // Rows read before the failing step stay in mValues, so they can still be looked up during
        // this run.
        Close();
    }
}

PreferenceStore::~PreferenceStore()
{
    // This has to come before Close, which destroys the statements Flush uses.
    if (HasPendingChanges())
        (void)Flush();
    Close();
}

// Opens, checks, loads and prepares, in that order; each failure path closes the connection, so
// mDb is non-null only after complete success.
std::optional<PreferenceStore::OpenError> PreferenceStore::TryOpen()
{
    Close();
    mValues.clear();
    auto fail = [this](int rc, std::string_view what) {
        // The text is built before Close because it is read from the connection.
        OpenError error{rc, fmt::format("{}: {}", what, ErrorText(mDb, rc))};
        Close();
        return error;
    };

    int rc = sqlite3_open_v2(mPath.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, "open");
    sqlite3_extended_result_codes(mDb, 1);
    // Another copy of the game may hold the file for a moment; never stall a frame for long.
    sqlite3_busy_timeout(mDb, 250);

    // Read everything before switching the journal mode, which rewrites the file header: a
    // file that turns out to be damaged is then moved aside exactly as it was found.
    std::string ignored;
    std::string check;
    if ((rc = QueryText(mDb, "PRAGMA quick_check", check)) != SQLITE_OK)
        return fail(rc, "check");
    if (check != "ok") {
        Close();
        return OpenError{SQLITE_CORRUPT, fmt::format("check failed: {}", check)};
    }
    if ((rc = QueryText(mDb, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
                        ignored)) != SQLITE_OK)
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
        // Using the byte counts keeps values that contain zero bytes whole.
        mValues.insert_or_assign(std::string(key ? key : "", key ? keySize : 0),
                                 std::string(value ? value : "", value ? valueSize : 0));
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE)
        return fail(rc, "read");

    std::string mode;
    if ((rc = QueryText(mDb, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK)
        return fail(rc, "journal mode");
    // SQLite reports a refused switch by returning the mode still in force, not an error code.
    if (mode != "wal") {
        Close();
        return OpenError{SQLITE_ERROR, fmt::format("journal mode is '{}', not wal", mode)};
    }
    // In WAL mode, FULL syncs the log at each commit, so a finished Flush survives a power cut.
    if ((rc = QueryText(mDb, "PRAGMA synchronous=FULL", ignored)) != SQLITE_OK)
        return fail(rc, "synchronous");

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
    // Statements go first, as sqlite3_close refuses while some remain. Finalizing null does
    // nothing, so Close can be repeated.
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

void PreferenceStore::MoveAside(const std::string& reason)
{
    Close();
    std::string aside = fmt::format("{}.corrupt-{}", mPath, Clock::UnixSeconds());
    // Finds a free name when several files are set aside in one second: .corrupt-1000, then
    // .corrupt-1000-2, then .corrupt-1000-3.
    for (int n = 2; Files::Exists(aside); ++n)
        aside = fmt::format("{}.corrupt-{}-{}", mPath, Clock::UnixSeconds(), n);

    if (FileResult moved = Files::Rename(mPath, aside); !moved) {
        Log::Error("Prefs: database {} is unreadable ({}) and could not be moved aside: {}", mPath, reason,
                   moved.message);
        // The file stays where it was, so the constructor's second TryOpen meets it again.
        return;
    }
    // The write-ahead log belongs to the damaged file; keep it with it.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = mPath + suffix;
        if (Files::Exists(side))
            if (FileResult moved = Files::Rename(side, aside + suffix); !moved)
                Log::Warn("Prefs: {}", moved.message);
    }
    mMovedAside = aside;
    Log::Error("Prefs: database {} is unreadable ({}); kept as {} and starting a new one", mPath, reason, aside);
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
    // Only the last change per key is kept: setting a key to 1 and then 2 writes a single row.
    mPending.insert_or_assign(std::string(key), std::string(value));
}

bool PreferenceStore::Delete(std::string_view key)
{
    const auto it = mValues.find(key);
    if (it == mValues.end())
        return false;
    mValues.erase(it);
    // An empty optional marks a removal for Flush and replaces a queued value. If the row never
    // reached the file, the DELETE simply matches nothing.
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

// Writes all queued changes or none. After a database error mPending is left intact, so the next
// Flush tries the whole set again.
PrefsResult PreferenceStore::Flush()
{
    if (mPending.empty())
        return {};
    if (mDb == nullptr) {
        // Memory-only run: the values live in mValues; there is nowhere to write them.
        mPending.clear();
        return {false, "Prefs: not saved, the store is in memory only"};
    }

    auto failed = [this](std::string_view step, int rc) {
        // Composed before the rollback, which would overwrite the connection's error.
        PrefsResult result{false, fmt::format("Prefs: flush failed at {}: {}", step, ErrorText(mDb, rc))};
        // SQLite ends the transaction itself on some errors; autocommit is 0 only while one is
        // still open.
        if (sqlite3_get_autocommit(mDb) == 0)
            sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        Log::Error("{}", result.message);
        return result;
    };

    // Takes the write lock at once, so a competing writer shows up here and not halfway through
    // the changes.
    int rc = sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed("begin", rc);
    for (const auto& [key, value] : mPending) {
        sqlite3_stmt* stmt = value ? mUpsert : mRemove;
        // SQLITE_STATIC means SQLite does not copy the text; the strings in mPending stay
        // unchanged until the bindings are cleared below.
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
    return {};
}

std::string PreferenceStore::DumpJson() const
{
    nlohmann::json dump = nlohmann::json::object();
    for (const auto& [key, value] : mValues)
        dump[key] = value;
    // Writes compact JSON; invalid UTF-8 is replaced, where the default handler would throw.
    return dump.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

PreferenceStore& PreferenceStore::Shared()
{
    auto& slot = SharedSlot();
    if (!slot)
        slot = std::make_unique<PreferenceStore>(Files::DataDir());
    return *slot;
}

// Destroying the store flushes it and ends references obtained from Shared; a later Shared call
// opens a new one.
void PreferenceStore::CloseShared() { SharedSlot().reset(); }

} // namespace bb
