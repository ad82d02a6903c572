#include "engine/platform/PreferenceReader.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace bb {

namespace {

// A write-ahead log shorter than its 32-byte header holds no saved change.
constexpr off_t kWalHeaderSize = 32;
// Seeks a salvage may spend stepping over damaged stretches of one file; each costs a few
// page reads, and a store that needs more than this is beyond rescue anyway.
constexpr int kSalvageProbes = 4096;

std::string ErrorText(sqlite3* db, int rc)
{
    if (db != nullptr && sqlite3_extended_errcode(db) == rc)
        return fmt::format("{} (code {})", sqlite3_errmsg(db), rc);
    return fmt::format("{} (code {})", sqlite3_errstr(rc), rc);
}

// The file name as an SQLite URI path: every byte outside the unreserved set is %-escaped, so
// no character of a folder name can read as a URI parameter.
std::string UriPath(const std::string& path)
{
    std::string uri = "file:";
    for (const char ch : path) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '/' || byte == '.' || byte == '_' || byte == '-' || byte == '~';
        if (plain)
            uri += ch;
        else
            uri += fmt::format("%{:02X}", byte);
    }
    return uri;
}

// One read-only connection, closed when it goes out of scope.
class ReadOnlyConnection {
public:
    ReadOnlyConnection() = default;
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;
    ~ReadOnlyConnection() { Close(); }
    void Close()
    {
        if (mDb != nullptr)
            sqlite3_close(mDb);
        mDb = nullptr;
    }

    // Opens `path` so that nothing is created or written: without saved changes in a
    // write-ahead log the file is read as immutable (no locks, no side files); with them, the
    // log's index is opened read-only (it exists whenever the log does; without it the open
    // fails rather than create one).
    enum class Wal { Use, Ignore };
    int Open(const std::string& path, Wal use = Wal::Use)
    {
        Close();
        struct stat wal {};
        const bool walHasChanges =
            use == Wal::Use && ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size >= kWalHeaderSize;
        const std::string uri = UriPath(path) + (walHasChanges ? "?mode=ro&readonly_shm=1" : "?mode=ro&immutable=1");
        const int rc = sqlite3_open_v2(uri.c_str(), &mDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (mDb != nullptr) {
            sqlite3_extended_result_codes(mDb, 1);
            // A read-only connection must never try to fold the log into the file when it closes.
            sqlite3_db_config(mDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_busy_timeout(mDb, 250);
        }
        return rc;
    }

    sqlite3* Db() const { return mDb; }

private:
    sqlite3* mDb = nullptr;
};

// One prepared statement, finalized when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { mRc = sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(mStmt); }

    int PrepareResult() const { return mRc; }
    sqlite3_stmt* Get() const { return mStmt; }

private:
    sqlite3_stmt* mStmt = nullptr;
    int mRc = SQLITE_OK;
};

enum class Layout { Missing, Ours, Foreign };

// Whether the file holds the store's table with its two columns. Reads only the schema.
int LayoutOf(sqlite3* db, Layout& layout)
{
    Statement columns(db, "SELECT name FROM pragma_table_info('prefs')");
    if (columns.PrepareResult() != SQLITE_OK)
        return columns.PrepareResult();
    bool any = false, key = false, value = false;
    int rc;
    while ((rc = sqlite3_step(columns.Get())) == SQLITE_ROW) {
        any = true;
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.Get(), 0));
        key = key || (name != nullptr && std::strcmp(name, "key") == 0);
        value = value || (name != nullptr && std::strcmp(name, "value") == 0);
    }
    if (rc != SQLITE_DONE)
        return rc;
    layout = !any ? Layout::Missing : (key && value) ? Layout::Ours : Layout::Foreign;
    return SQLITE_OK;
}

// Takes one row of "SELECT ..., key, value" at columns `at` and `at + 1`; rows whose key or
// value is not text (possible only in a damaged file) are skipped.
void TakeRow(sqlite3_stmt* stmt, int at, PreferenceReader::Values& values)
{
    if (sqlite3_column_type(stmt, at) != SQLITE_TEXT || sqlite3_column_type(stmt, at + 1) != SQLITE_TEXT)
        return;
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, at));
    const size_t keySize = static_cast<size_t>(sqlite3_column_bytes(stmt, at));
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, at + 1));
    const size_t valueSize = static_cast<size_t>(sqlite3_column_bytes(stmt, at + 1));
    values.insert_or_assign(std::string(key ? key : "", key ? keySize : 0),
                            std::string(value ? value : "", value ? valueSize : 0));
}

PreferenceReader::Result Failure(int rc, std::string message)
{
    PreferenceReader::Result result;
    result.status = PreferenceReader::IsDamage(rc) ? PreferenceReader::Status::Damaged : PreferenceReader::Status::Unreadable;
    result.message = std::move(message);
    return result;
}

// Walks the table in rowid order from any starting rowid; a damaged page of the table fails
// the walk where it is met, and a new walk can start past it.
class RowWalker {
public:
    enum class Step { Row, Done, Error };

    explicit RowWalker(sqlite3* db)
        : mStmt(db, "SELECT rowid, key, value FROM prefs NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid")
    {
    }
    bool Ok() const { return mStmt.PrepareResult() == SQLITE_OK; }

    Step Start(int64_t from)
    {
        sqlite3_reset(mStmt.Get());
        sqlite3_bind_int64(mStmt.Get(), 1, from);
        return Next();
    }
    Step Next()
    {
        const int rc = sqlite3_step(mStmt.Get());
        if (rc == SQLITE_ROW)
            return Step::Row;
        return rc == SQLITE_DONE ? Step::Done : Step::Error;
    }
    sqlite3_stmt* Get() const { return mStmt.Get(); }
    int64_t RowId() const { return sqlite3_column_int64(mStmt.Get(), 0); }

private:
    Statement mStmt;
};

int64_t Plus(int64_t a, int64_t b)
{
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

// The smallest rowid above `failed` from which a walk starts without an error (it may find the
// end of the table there), found by doubling steps and then halving the gap: seeks into a
// damaged page fail and seeks past it succeed, so the boundary is the first row after it.
std::optional<int64_t> ResumePoint(RowWalker& walker, int64_t failed, int& probes)
{
    int64_t bad = failed;
    int64_t good = 0;
    bool found = false;
    for (int64_t step = 1; probes > 0; step = Plus(step, step)) {
        const int64_t at = Plus(failed, step);
        --probes;
        if (walker.Start(at) != RowWalker::Step::Error) {
            good = at;
            found = true;
            break;
        }
        bad = at;
        if (at == std::numeric_limits<int64_t>::max())
            return std::nullopt;
    }
    if (!found)
        return std::nullopt;
    while (good - bad > 1 && probes > 0) {
        const int64_t mid = bad + (good - bad) / 2;
        --probes;
        if (walker.Start(mid) == RowWalker::Step::Error)
            bad = mid;
        else
            good = mid;
    }
    return good;
}

} // namespace

std::string PreferenceReader::DescribeCheck(const std::string& verdict)
{
    constexpr size_t kMaxLength = 300;
    std::string line;
    size_t start = 0;
    while (start <= verdict.size()) {
        size_t end = verdict.find('\n', start);
        if (end == std::string::npos)
            end = verdict.size();
        const std::string part = verdict.substr(start, end - start);
        // The check heads its report with the database's name; the problems follow.
        if (!part.empty() && part.rfind("*** in database", 0) != 0)
            line += (line.empty() ? "" : "; ") + part;
        start = end + 1;
    }
    if (line.empty())
        line = verdict;
    if (line.size() > kMaxLength) {
        line.resize(kMaxLength);
        line += "...";
    }
    return line;
}

bool PreferenceReader::IsDamage(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string PreferenceReader::ToJson(const Values& values)
{
    nlohmann::json dump = nlohmann::json::object();
    for (const auto& [key, value] : values)
        dump[key] = value;
    return dump.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

PreferenceReader::Result PreferenceReader::ReadAll(const std::string& path)
{
    Result result;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return result; // no store yet: empty
        result.status = Status::Unreadable;
        result.message = std::strerror(errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = Status::Damaged;
        result.message = "it is not a file";
        return result;
    }

    ReadOnlyConnection connection;
    int rc = connection.Open(path);
    sqlite3* db = connection.Db();
    if (rc != SQLITE_OK)
        return Failure(rc, fmt::format("open: {}", ErrorText(db, rc)));

    {
        Statement check(db, "PRAGMA quick_check");
        if ((rc = check.PrepareResult()) != SQLITE_OK)
            return Failure(rc, fmt::format("check: {}", ErrorText(db, rc)));
        std::string verdict;
        if ((rc = sqlite3_step(check.Get())) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.Get(), 0));
            verdict = text ? text : "";
        } else if (rc != SQLITE_DONE) {
            return Failure(rc, fmt::format("check: {}", ErrorText(db, rc)));
        }
        if (verdict != "ok")
            return Failure(SQLITE_CORRUPT, fmt::format("check failed: {}", DescribeCheck(verdict)));
    }

    Layout layout = Layout::Missing;
    if ((rc = LayoutOf(db, layout)) != SQLITE_OK)
        return Failure(rc, fmt::format("schema: {}", ErrorText(db, rc)));
    if (layout == Layout::Foreign)
        return Failure(SQLITE_CORRUPT, "its prefs table is not laid out as the game's");
    result.status = Status::Read;
    if (layout == Layout::Missing)
        return result;

    Statement select(db, "SELECT key, value FROM prefs NOT INDEXED");
    if ((rc = select.PrepareResult()) != SQLITE_OK)
        return Failure(rc, fmt::format("read: {}", ErrorText(db, rc)));
    while ((rc = sqlite3_step(select.Get())) == SQLITE_ROW)
        TakeRow(select.Get(), 0, result.values);
    if (rc != SQLITE_DONE)
        return Failure(rc, fmt::format("read: {}", ErrorText(db, rc)));
    return result;
}

PreferenceReader::Values PreferenceReader::Salvage(const std::string& path)
{
    Values values;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return values;
    // When the write-ahead log cannot be read (its index is gone), the rows of the file itself
    // are still worth having.
    ReadOnlyConnection connection;
    Layout layout = Layout::Missing;
    bool opened = false;
    for (const auto wal : {ReadOnlyConnection::Wal::Use, ReadOnlyConnection::Wal::Ignore}) {
        if (connection.Open(path, wal) == SQLITE_OK && LayoutOf(connection.Db(), layout) == SQLITE_OK) {
            opened = true;
            break;
        }
    }
    if (!opened || layout != Layout::Ours)
        return values;
    RowWalker walker(connection.Db());
    if (!walker.Ok())
        return values;

    int probes = kSalvageProbes;
    int64_t from = std::numeric_limits<int64_t>::min();
    RowWalker::Step step = walker.Start(from);
    for (;;) {
        bool any = false;
        int64_t last = from;
        for (; step == RowWalker::Step::Row; step = walker.Next()) {
            TakeRow(walker.Get(), 1, values);
            last = walker.RowId();
            any = true;
        }
        if (step == RowWalker::Step::Done)
            return values;
        // The walk met a damaged page just after `last` (or at its start). The game's rows
        // have positive rowids, so the search for the next readable one starts at 0 at least.
        const int64_t failed = any ? Plus(last, 1) : std::max<int64_t>(from, 0);
        if (any && last == std::numeric_limits<int64_t>::max())
            return values;
        const std::optional<int64_t> resume = ResumePoint(walker, failed, probes);
        if (!resume)
            return values;
        from = *resume;
        step = walker.Start(from);
    }
}

} // namespace bb
