/*
 * Serves named texts to the game from one JSON object, fetched from an http(s) address or read
 * from a local file, and keeps the last good set in a cache file for later runs.
 * UpdateOnlineConfig starts one fetch at a time; a worker thread checks the text, writes the cache
 * file and posts an Outcome to the shared Inbox. Adopt then swaps the new set in, called from a
 * frame service and from the methods that start a fetch or read parameters. A failed fetch leaves
 * the set being served as it was.
 */
#include "device/DesktopOnlineConfigAgent.h"

#include "device/StaleTemporaries.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Files.h"
#include "engine/platform/HttpClient.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace bb {

namespace {

constexpr const char* kAgent = "config";
// What the journal keeps of an answer: enough to see which value was read.
constexpr size_t kJournalValueChars = 160;

enum class SourceKind { None, Url, File, Refused };

SourceKind KindOf(const std::string& source)
{
    if (source.empty())
        return SourceKind::None;
    std::string lower = source.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.starts_with("http://") || lower.starts_with("https://"))
        return SourceKind::Url;
    return source.find("://") != std::string::npos ? SourceKind::Refused : SourceKind::File;
}

// Counts bytes. A 200-byte value becomes its first 160 bytes followed by "... (200 bytes)"; one of
// exactly 160 bytes is kept whole.
std::string Shorten(std::string_view text)
{
    if (text.size() <= kJournalValueChars)
        return std::string(text);
    return fmt::format("{}... ({} bytes)", text.substr(0, kJournalValueChars), text.size());
}

std::string IsoUtc(int64_t unixSeconds)
{
    const DateTime t = Clock::FromUnixUtc(unixSeconds);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Reads a regular file of at most `cap` bytes. Never blocks on a pipe or a device: those are
// refused, like directories and anything larger than the cap.
// `ownFile`: a file of the data folder, which is never read through a symbolic link.
bool ReadCapped(const std::string& path, size_t cap, std::string& data, std::string& why, bool ownFile = false)
{
    // O_NONBLOCK lets the open of a pipe return without waiting for a writer, so the S_ISREG test
    // below gets its chance to refuse it. O_NOFOLLOW makes the open fail with ELOOP when the last
    // part of the path is a link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (ownFile ? O_NOFOLLOW : 0));
    if (fd < 0) {
        why = ownFile && errno == ELOOP ? fmt::format("{} is a symbolic link, which is not followed", path)
                                        : fmt::format("cannot open {}: {}", path, std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool ok = true;
    // Asks about the open descriptor, not the path, so the type and size checked belong to the
    // very file that is read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        why = fmt::format("cannot read {}: {}", path, std::strerror(errno));
        ok = false;
    } else if (!S_ISREG(st.st_mode)) {
        why = fmt::format("{} is not a regular file", path);
        ok = false;
    } else if (static_cast<uint64_t>(st.st_size) > cap) {
        why = fmt::format("{} is {} bytes (limit {})", path, st.st_size, cap);
        ok = false;
    }
    // Cleared on failure too. After an error in the loop below, `data` can hold the part read so
    // far, so callers must use it only when the result is true.
    data.clear();
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = fmt::format("cannot read {}: {}", path, std::strerror(errno));
            ok = false;
        } else if (n == 0) {
            // The cap is tested again on each block because the file can grow after fstat has
            // reported its size.
            break;
        } else if (data.size() + static_cast<size_t>(n) > cap) {
            why = fmt::format("{} grew past {} bytes while being read", path, cap);
            ok = false;
        } else {
            data.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return ok;
}

// The result of one fetch, handed from a worker thread to the main thread.
struct Outcome {
    // While this is false `params` stays empty and `why` holds the reason. A cacheError can go
    // with a true `ok`: the set is still served, just not kept.
    bool ok = false;
    DesktopOnlineConfigAgent::Params params;
    std::string why;      // when not ok
    std::string dropped;  // parameters left out of a good set
    std::string cacheError;
};

// Shared by State and its workers, so a worker can post without holding the State. It has room for
// one outcome, which is enough because `fetching` admits one fetch at a time.
struct Inbox {
    std::mutex mutex;
    std::optional<Outcome> outcome;
    std::atomic<bool> ready{false};

    void Post(Outcome o)
    {
        std::lock_guard lock(mutex);
        outcome = std::move(o);
        // Set after the outcome is in place, so a reader that sees `ready` finds an outcome once
        // it has the lock.
        ready = true;
    }
};

// Checks a fetched text and, when it is a good set, stores it as the last good one. Runs on a
// worker thread: touches nothing but its arguments.
Outcome Check(const std::string& text, const std::string& source, const std::string& cachePath)
{
    Outcome o;
    std::optional<DesktopOnlineConfigAgent::Params> params = DesktopOnlineConfigAgent::ParseParams(text, o.why, o.dropped);
    if (!params)
        return o;
    o.ok = true;
    o.params = std::move(*params);
    if (cachePath.empty())
        return o;
    nlohmann::ordered_json doc;
    doc["source"] = source;
    doc["fetched"] = IsoUtc(Clock::UnixSeconds());
    doc["params"] = nlohmann::ordered_json::object();
    for (const auto& [name, value] : o.params)
        doc["params"][name] = value;
    // With the replace handler, bytes in `source` that are not UTF-8 are substituted. The default
    // handler would throw, and an exception leaving the worker's function ends the program.
    const std::string stored = doc.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    if (FileResult written = Files::WriteAtomic(cachePath, stored); !written)
        o.cacheError = written.message;
    return o;
}

} // namespace

struct DesktopOnlineConfigAgent::State {
    std::string source;
    SourceKind kind = SourceKind::None;
    std::string cachePath;
    // May be null; Record then does nothing.
    std::shared_ptr<DesktopAgentJournal> journal;
    Options options;
    Params params;
    bool debug = false;
    // True from the start of a fetch until Adopt or Failed has dealt with its result, so it also
    // covers the time an outcome waits in the inbox.
    bool fetching = false;
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    std::vector<std::thread> workers;
    // Expires when the frame service that owns the token is destroyed, which tells
    // EnsureFrameAdoption that a new one is needed.
    std::weak_ptr<int> frameToken;

    // Destroying a std::thread that is still joinable ends the program, hence the joins. Workers
    // hold the Inbox and never the State, so this cannot run on a thread it is waiting for.
    ~State()
    {
        // Workers only read a file, check a text and write the kept set: bounded work.
        for (std::thread& worker : workers)
            if (worker.joinable())
                worker.join();
    }

    void Record(std::string_view call, std::string_view key, const std::optional<std::string_view>& value)
    {
        if (journal)
            journal->Write(kAgent, call, key, value);
    }

    // The worker gets its own copies of the text, source and cache path and must not capture
    // `this`: the State's fields are used without a lock.
    void StartWorker(std::string text)
    {
        std::shared_ptr<Inbox> box = inbox;
        workers.emplace_back([box, text = std::move(text), src = source, cache = cachePath] {
            box->Post(Check(text, src, cache));
        });
    }

    // The read happens on the worker as well, so a slow disk does not hold up the caller. A read
    // error is posted like any other outcome, and Failed reports it when Adopt runs.
    void StartFileWorker()
    {
        std::shared_ptr<Inbox> box = inbox;
        workers.emplace_back([box, src = source, cache = cachePath] {
            std::string text;
            std::string why;
            if (!ReadCapped(src, kMaxSetBytes, text, why)) {
                Outcome o;
                o.why = why;
                box->Post(std::move(o));
                return;
            }
            box->Post(Check(text, src, cache));
        });
    }

    // Leaves `params` alone and clears `fetching`, so the next UpdateOnlineConfig can try again.
    void Failed(const std::string& why)
    {
        fetching = false;
        Log::Warn("DesktopOnlineConfigAgent fetch from {} failed: {}; still serving {} parameters", source, why,
                  params.size());
        Record("fetchFailed", source, why);
    }

    // Takes a finished fetch's outcome, if there is one. Cheap when there is none.
    void Adopt()
    {
        // Tested without the lock, so the call made each frame costs one atomic load while nothing
        // has arrived.
        if (!inbox->ready.load(std::memory_order_acquire))
            return;
        std::optional<Outcome> o;
        {
            std::lock_guard lock(inbox->mutex);
            o = std::move(inbox->outcome);
            inbox->outcome.reset();
            inbox->ready = false;
        }
        for (std::thread& worker : workers)
            if (worker.joinable())
                worker.join(); // it has posted: only its return is left
        workers.clear();
        if (!o)
            return;
        if (!o->ok) {
            Failed(o->why);
            return;
        }
        fetching = false;
        if (!o->dropped.empty())
            Log::Warn("DesktopOnlineConfigAgent from {} left out: {}", source, o->dropped);
        if (!o->cacheError.empty())
            Log::Warn("DesktopOnlineConfigAgent the parameters are not kept for the next run: {}", o->cacheError);
        // Replaces the whole set, with no merging: a name absent from the new set is gone, and
        // reads of it give the empty string again.
        params = std::move(o->params);
        Log::Info("DesktopOnlineConfigAgent {} parameters from {}", params.size(), source);
        Record("fetched", source, fmt::format("{} parameters", params.size()));
    }

    // Runs in the constructor, so an earlier run's set can be served before the first fetch ends.
    // Each failure here only logs and leaves `params` empty.
    void LoadKept()
    {
        if (cachePath.empty())
            return;
        StaleTemporaries::RemoveBeside(cachePath);
        // A link is let through so that ReadCapped refuses it and the reason is logged, instead of
        // the set merely seeming absent.
        if (!Files::FileExists(cachePath) && !Files::IsLink(cachePath))
            return;
        std::string text;
        std::string why;
        // Twice the set limit leaves room for what the kept file adds: the source, the fetch time
        // and the indentation. ParseParams below still holds the parameters themselves to
        // kMaxSetBytes.
        if (!ReadCapped(cachePath, kMaxSetBytes * 2, text, why, true)) {
            Log::Warn("DesktopOnlineConfigAgent the kept parameters are unreadable: {}", why);
            return;
        }
        // Parsing without exceptions gives a discarded value for bad JSON, which is_object() then
        // rejects.
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (!doc.is_object() || !doc.contains("params")) {
            Log::Warn("DesktopOnlineConfigAgent {} is not a kept parameter set; ignoring it", cachePath);
            return;
        }
        std::string dropped;
        // Goes through the same checks as a fetched text, so an edited cache file cannot bring in
        // values that a fetch would not.
        std::optional<Params> kept = ParseParams(doc["params"].dump(), why, dropped);
        if (!kept) {
            Log::Warn("DesktopOnlineConfigAgent the kept parameters in {} are unusable: {}", cachePath, why);
            return;
        }
        params = std::move(*kept);
        const auto fetched = doc.find("fetched");
        Log::Info("DesktopOnlineConfigAgent serving {} parameters kept from an earlier run (fetched {})", params.size(),
                  fetched != doc.end() && fetched->is_string() ? fetched->get<std::string>() : "at an unknown time");
    }

    void EnsureFrameAdoption(const std::shared_ptr<State>& self)
    {
        // Without an engine no service is added, and outcomes are taken up by the next
        // UpdateOnlineConfig, GetConfigParams or CurrentParams. While a token is alive a second
        // service would be redundant.
        if (!Engine::Exists() || !frameToken.expired())
            return;
        // The service lives in the engine's list and ends with that engine; it holds the agent
        // weakly, so an agent that goes first simply stops answering it.
        auto token = std::make_shared<int>(0);
        frameToken = token;
        std::weak_ptr<State> weak = self;
        Engine::Current().AddService(FramePhase::BeginFrame, [weak, token] {
            if (std::shared_ptr<State> state = weak.lock())
                state->Adopt();
        });
    }
};

DesktopOnlineConfigAgent::DesktopOnlineConfigAgent(std::string source, std::string cachePath,
                                                   std::shared_ptr<DesktopAgentJournal> journal)
    : DesktopOnlineConfigAgent(std::move(source), std::move(cachePath), std::move(journal), Options{})
{
}

DesktopOnlineConfigAgent::DesktopOnlineConfigAgent(std::string source, std::string cachePath,
                                                   std::shared_ptr<DesktopAgentJournal> journal, Options options)
    : mState(std::make_shared<State>())
{
    State& s = *mState;
    s.source = std::move(source);
    s.kind = KindOf(s.source);
    s.cachePath = std::move(cachePath);
    s.journal = std::move(journal);
    s.options = options;
    switch (s.kind) {
    // The kept set is not loaded here, so without a source the agent holds no parameters at all.
    case SourceKind::None:
        Log::Info("DesktopOnlineConfigAgent no --online-params: no online parameters, every default applies");
        break;
    case SourceKind::Refused:
        Log::Warn("DesktopOnlineConfigAgent {} is neither an http(s) address nor a file; it is never fetched",
                  s.source);
        s.LoadKept();
        break;
    case SourceKind::Url:
    case SourceKind::File:
        s.LoadKept();
        break;
    }
}

DesktopOnlineConfigAgent::~DesktopOnlineConfigAgent() = default;

// Journalled with an empty key and a null value.
void DesktopOnlineConfigAgent::OnInstanceTaken() { mState->Record("getInstance", {}, {}); }

void DesktopOnlineConfigAgent::SetDebugMode(bool on)
{
    mState->debug = on;
    mState->Record("setDebugMode", {}, on ? "true" : "false");
}

void DesktopOnlineConfigAgent::UpdateOnlineConfig(Activity& activity)
{
    State& s = *mState;
    s.Record("updateOnlineConfig", activity.PackageId(), {});
    // Comes before the `fetching` test: an outcome already waiting is taken up first, which clears
    // the flag and lets this call start a new fetch.
    s.Adopt();
    if (s.fetching) {
        Log::Info("DesktopOnlineConfigAgent a fetch from {} is already under way", s.source);
        return;
    }
    if (s.kind == SourceKind::None || s.kind == SourceKind::Refused)
        return;
    s.EnsureFrameAdoption(mState);
    // Set before the work starts, so a result that comes back early is not overwritten by a late
    // "true".
    s.fetching = true;
    if (s.kind == SourceKind::File) {
        s.StartFileWorker();
        return;
    }
    // A copy of the shared defaults, so the limits set below apply to this request alone.
    HttpRequestOptions request = HttpClient::Shared().Defaults();
    request.connectTimeout = s.options.connectTimeout;
    request.timeout = s.options.timeout;
    request.maxBodyBytes = kMaxSetBytes;
    request.headers.push_back("Accept: application/json");
    // The request may outlive the agent; the callback then finds the State gone and drops the
    // answer.
    std::weak_ptr<State> weak = mState;
    HttpClient::Shared().Get(
        s.source,
        [weak](const HttpRequest& req, const HttpResponse& resp) {
            std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            if (req.state != HttpRequestState::Finished) {
                state->Failed(req.error.empty() ? std::string(ToString(req.state)) : req.error);
                return;
            }
            // Finished only says that the exchange completed, so the status is checked apart from
            // it. A 404 page fails here; an empty 204 answer passes and is refused later by
            // ParseParams as "not JSON".
            if (resp.statusCode < 200 || resp.statusCode > 299) {
                state->Failed(fmt::format("the server answered {} {}", resp.statusCode, resp.statusMessage));
                return;
            }
            state->StartWorker(std::string(resp.data.begin(), resp.data.end()));
        },
        request);
    if (s.debug)
        Log::Info("DesktopOnlineConfigAgent fetching {}", s.source);
}

// An unknown name and a parameter whose value is empty both give "". The caller receives the full
// value; only the journal's copy is shortened.
std::string DesktopOnlineConfigAgent::GetConfigParams(Activity& /*activity*/, const std::string& name)
{
    State& s = *mState;
    s.Adopt();
    const auto it = s.params.find(name);
    std::string value = it == s.params.end() ? std::string() : it->second;
    s.Record("getConfigParams", name, Shorten(value));
    return value;
}

// The reference is to the live set, whose contents change when a later Adopt takes up a new one.
// Copy what must last beyond that.
const DesktopOnlineConfigAgent::Params& DesktopOnlineConfigAgent::CurrentParams()
{
    mState->Adopt();
    return mState->params;
}

bool DesktopOnlineConfigAgent::IsFetching() const { return mState->fetching; }

// A fault in the set's form refuses all of it: {"a":"1","b":2} gives nullopt because "b" is a
// number. A name or value of unsuitable length costs only that parameter, which is listed in
// `dropped` while the rest is returned. `why` is written only on refusal.
std::optional<DesktopOnlineConfigAgent::Params> DesktopOnlineConfigAgent::ParseParams(std::string_view text,
                                                                                      std::string& why,
                                                                                      std::string& dropped)
{
    dropped.clear();
    // Tested before parsing, so an oversized text costs no parsing work. A text of exactly
    // kMaxSetBytes is accepted.
    if (text.size() > kMaxSetBytes) {
        why = fmt::format("{} bytes (limit {})", text.size(), kMaxSetBytes);
        return std::nullopt;
    }
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        why = "not JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        why = fmt::format("a JSON {}, not an object of parameter names and texts", doc.type_name());
        return std::nullopt;
    }
    if (doc.size() > kMaxParams) {
        why = fmt::format("{} parameters (limit {})", doc.size(), kMaxParams);
        return std::nullopt;
    }
    Params params;
    std::vector<std::string> left;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it->is_string()) {
            // The name is shortened because `why` ends up in the log and the journal, and its
            // length has not been checked yet.
            why = fmt::format("parameter \"{}\" is a {}, not a text", Shorten(it.key()), it->type_name());
            return std::nullopt;
        }
        const std::string& name = it.key();
        const std::string& value = it->get_ref<const std::string&>();
        // An overlong name is reported by its size alone; an empty one reads "a name of 0 bytes".
        if (name.empty() || name.size() > kMaxNameBytes)
            left.push_back(fmt::format("a name of {} bytes", name.size()));
        else if (value.size() > kMaxValueBytes)
            left.push_back(fmt::format("\"{}\" ({} bytes, limit {})", name, value.size(), kMaxValueBytes));
        else
            params.emplace(name, value);
    }
    for (size_t i = 0; i < left.size(); ++i)
        dropped += (i ? ", " : "") + left[i];
    return params;
}

} // namespace bb
