/*
 * Runs HTTP GET requests beside the game loop without blocking it, on one curl multi handle per
 * client. Get prepares a Transfer and puts it in mRunning; each Poll lets curl move data through
 * OnHeader and OnBody, and Collect shifts finished transfers to mEnded. Refused and aborted
 * requests go to mEnded too, so completions are called from Poll alone and not from inside Get or
 * Abort. The shared client is polled by a service registered with the current engine.
 */
#include "engine/platform/HttpClient.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Version.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <exception>

namespace bb {

const char* ToString(HttpRequestState state)
{
    switch (state) {
    case HttpRequestState::Processing: return "Processing";
    case HttpRequestState::Finished: return "Finished";
    case HttpRequestState::Error: return "Error";
    case HttpRequestState::Aborted: return "Aborted";
    case HttpRequestState::ConnectionTimedOut: return "ConnectionTimedOut";
    case HttpRequestState::TimedOut: return "TimedOut";
    }
    // Reached only by a value outside the enum; a new state needs its own case above.
    return "Unknown";
}

// One request from Get to its completion, owned by a single list at a time. curl keeps raw
// pointers to this object and its error buffer, so it must not change address; moving the
// unique_ptr between lists leaves it where it is.
struct HttpClient::Transfer {
    HttpRequest request;
    HttpResponse response;
    Completion completion;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    size_t maxBodyBytes = 0;
    // Lets Collect report the size limit instead of the plain write error curl returns.
    bool bodyTooLarge = false;
    // 0 means no limit per Poll.
    size_t maxBytesPerPoll = 0;
    size_t bytesThisPoll = 0;
    bool paused = false; // held by OnBody until the next Poll
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        // The easy handle goes first because it still refers to the header list. It must already
        // be off the multi handle by then.
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

namespace {

void InitCurlOnce()
{
    // A function static, so curl is set up once per process however many clients are made.
    static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK)
        Log::Error("HttpClient: curl could not start: {}", curl_easy_strerror(rc));
}

// Receives body bytes after decompression. Returning anything but `n`, apart from the pause code,
// makes curl end the transfer.
size_t OnBody(char* bytes, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<HttpClient::Transfer*>(user);
    const size_t n = size * count;
    auto& data = transfer->response.data;
    // A body of exactly maxBodyBytes passes: with a limit of 1000 and 900 held, 100 more are taken
    // but 101 are refused.
    if (data.size() + n > transfer->maxBodyBytes) {
        transfer->bodyTooLarge = true;
        return 0; // ends the transfer with a write error
    }
    // The share is tested before the chunk is added, so a chunk may overshoot it: with a share of
    // 10000 and 9000 taken, 4000 more still go in and the next chunk pauses. A chunk larger than
    // the whole share therefore cannot stall the transfer.
    if (transfer->maxBytesPerPoll > 0 && transfer->bytesThisPoll >= transfer->maxBytesPerPoll) {
        // This frame's share is taken: curl keeps these bytes and hands them over again once
        // the next Poll lets the transfer go on.
        transfer->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    transfer->bytesThisPoll += n;
    data.insert(data.end(), reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + n);
    return n;
}

// Keeps the reason phrase of the last status line ("HTTP/1.1 404 Not Found"); each redirect
// or interim response starts a new one.
size_t OnHeader(char* bytes, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<HttpClient::Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(bytes, n);
    if (line.substr(0, 5) == "HTTP/") {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        const size_t codeStart = line.find(' ');
        // The phrase begins after the second space. HTTP/2 status lines carry none, which leaves
        // it empty for Collect to fill from StandardReason.
        const size_t messageStart = codeStart == std::string_view::npos ? codeStart : line.find(' ', codeStart + 1);
        transfer->response.statusMessage =
            messageStart == std::string_view::npos ? std::string() : std::string(line.substr(messageStart + 1));
        // Drops bytes kept from an earlier response of this transfer, so `data` holds the last
        // body only and the size limit counts from zero again.
        transfer->response.data.clear();
    }
    return n;
}

const char* StandardReason(long code)
{
    switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
    }
}

} // namespace

HttpClient::HttpClient() : HttpClient(HttpRequestOptions{}) {}

HttpClient::HttpClient(HttpRequestOptions defaults) : mDefaults(std::move(defaults))
{
    // The global set-up has to come before the first curl handle is made.
    InitCurlOnce();
    mMulti = curl_multi_init();
    if (mMulti == nullptr)
        Log::Error("HttpClient: curl multi handle could not be created; every request will fail");
}

HttpClient::~HttpClient()
{
    // Handles must leave the multi handle before they are freed, and the multi handle goes last.
    // Requests still open end here without their completion being called.
    for (auto& [id, transfer] : mRunning)
        curl_multi_remove_handle(static_cast<CURLM*>(mMulti), transfer->easy);
    mRunning.clear();
    mEnded.clear();
    if (mMulti != nullptr)
        curl_multi_cleanup(static_cast<CURLM*>(mMulti));
}

HttpClient::RequestId HttpClient::Get(const std::string& uri, Completion completion)
{
    return Get(uri, std::move(completion), mDefaults);
}

// Returns an id even when the request is refused; the caller learns of the refusal through its
// completion, called from Poll with state Error. Nothing is sent until Collect runs curl.
HttpClient::RequestId HttpClient::Get(const std::string& uri, Completion completion, const HttpRequestOptions& options)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->request.id = mNextId++;
    transfer->request.uri = uri;
    transfer->completion = std::move(completion);
    transfer->maxBodyBytes = options.maxBodyBytes;
    transfer->maxBytesPerPoll = options.maxBytesPerPoll;
    // Copied now because `transfer` is moved away on either path out.
    const RequestId id = transfer->request.id;

    // Moves the transfer into mEnded, so each use must return at once. The log shows at most 200
    // characters of the address.
    auto refuse = [&](std::string reason) {
        transfer->request.state = HttpRequestState::Error;
        transfer->request.error = "HttpClient: " + std::move(reason);
        Log::Warn("{} ({:.200})", transfer->request.error, uri);
        mEnded.push_back(std::move(transfer));
        return id;
    };
    // curl takes a C string, so the address would be cut at the NUL.
    if (uri.find('\0') != std::string::npos)
        return refuse("the address contains a NUL byte");
    if (mMulti == nullptr)
        return refuse("no curl multi handle");
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr)
        return refuse("curl could not create a request");

    CURL* easy = transfer->easy;
    curl_easy_setopt(easy, CURLOPT_URL, uri.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Lets Collect find the Transfer again from the bare easy handle.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    // No signals: time-outs must not interrupt the game's main thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    // Stops a body whose announced length is too large before it is read; OnBody covers lengths
    // that are not announced and compressed bodies that expand.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    // With no redirects allowed, a 302 is delivered as the final response.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so a server cannot send the request on to a
    // local file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Compressed bodies are welcome; the size cap applies to what they expand to.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    static const std::string userAgent = std::string("BounceBack/") + Version::Text();
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
    for (const std::string& header : options.headers) {
        // A line break would end the header early and start another one in the request.
        if (header.find_first_of("\r\n") != std::string::npos) {
            Log::Warn("HttpClient: header with a line break dropped");
            continue;
        }
        transfer->headers = curl_slist_append(transfer->headers, header.c_str());
    }
    // curl does not copy the list, which is why the Transfer keeps it until the easy handle is
    // gone.
    if (transfer->headers != nullptr)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    const CURLMcode added = curl_multi_add_handle(static_cast<CURLM*>(mMulti), easy);
    if (added != CURLM_OK)
        return refuse(fmt::format("curl refused the request: {}", curl_multi_strerror(added)));
    mRunning.emplace(id, std::move(transfer));
    return id;
}

// Returns false for an id that is unknown or has already ended. Otherwise the completion still
// comes, from Poll, with state Aborted and an empty response.
bool HttpClient::Abort(RequestId id)
{
    const auto it = mRunning.find(id);
    if (it == mRunning.end())
        return false;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    mRunning.erase(it);
    curl_multi_remove_handle(static_cast<CURLM*>(mMulti), transfer->easy);
    transfer->request.state = HttpRequestState::Aborted;
    transfer->request.error = "HttpClient: aborted";
    transfer->response = {};
    mEnded.push_back(std::move(transfer));
    return true;
}

void HttpClient::End(std::unique_ptr<Transfer> transfer) { mEnded.push_back(std::move(transfer)); }

void HttpClient::Collect()
{
    if (mMulti == nullptr)
        return;
    auto* multi = static_cast<CURLM*>(mMulti);
    // A new frame's share for every transfer; the ones that used up the last one go on (curl
    // may hand over the bytes it kept right here, and they count against this frame).
    for (auto& [id, transfer] : mRunning) {
        // Must be reset before the transfer resumes, since curl_easy_pause may call OnBody at
        // once.
        transfer->bytesThisPoll = 0;
        if (transfer->paused) {
            // Cleared before the call because OnBody may pause the transfer again from inside it;
            // clearing it afterwards would lose that and leave the transfer stuck.
            transfer->paused = false;
            curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
        }
    }
    int running = 0;
    // Does what work is possible now and returns without waiting for the network.
    const CURLMcode rc = curl_multi_perform(multi, &running);
    if (rc != CURLM_OK)
        Log::Warn("HttpClient: curl_multi_perform: {}", curl_multi_strerror(rc));

    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        // Copied first: the message is no longer valid once its handle is removed.
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(multi, message->easy_handle);
        if (raw == nullptr)
            continue;
        const auto it = mRunning.find(raw->request.id);
        if (it == mRunning.end())
            continue;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        mRunning.erase(it);

        HttpRequest& request = transfer->request;
        HttpResponse& response = transfer->response;
        // CURLE_OK means that a response arrived, whatever its status. A 404 is Finished with
        // statusCode 404, so completions have to check the code.
        if (result == CURLE_OK) {
            long code = 0;
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &code);
            request.state = HttpRequestState::Finished;
            response.statusCode = static_cast<int>(code);
            if (response.statusMessage.empty())
                response.statusMessage = StandardReason(code);
        } else {
            curl_off_t connectTime = 0;
            curl_easy_getinfo(transfer->easy, CURLINFO_CONNECT_TIME_T, &connectTime);
            const std::string detail = transfer->errorBuffer[0] != '\0' ? transfer->errorBuffer : curl_easy_strerror(result);
            // The connect time stays 0 until a connection is made, which tells the two kinds of
            // time-out apart.
            if (result == CURLE_OPERATION_TIMEDOUT)
                request.state = connectTime == 0 ? HttpRequestState::ConnectionTimedOut : HttpRequestState::TimedOut;
            else
                request.state = HttpRequestState::Error;
            if (transfer->bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED)
                request.error = fmt::format("HttpClient: body larger than the {} byte limit", transfer->maxBodyBytes);
            else
                request.error = fmt::format("HttpClient: {} (curl {})", detail, static_cast<int>(result));
            // A failed request hands over no partial body or status.
            response = {};
        }
        End(std::move(transfer));
    }
}

void HttpClient::Poll()
{
    Collect();
    // Completions may start or abort requests; those land in the lists for the next Poll.
    std::vector<std::unique_ptr<Transfer>> ended = std::move(mEnded);
    mEnded.clear();
    for (auto& transfer : ended) {
        if (!transfer->completion)
            continue;
        // One throwing completion must not keep the others in this batch from being called.
        try {
            transfer->completion(transfer->request, transfer->response);
        } catch (const std::exception& e) {
            Log::Error("HttpClient: completion for {} threw: {}", transfer->request.uri, e.what());
        } catch (...) {
            Log::Error("HttpClient: completion for {} threw", transfer->request.uri);
        }
    }
}

namespace {
std::unique_ptr<HttpClient>& SharedSlot()
{
    static std::unique_ptr<HttpClient> client;
    return client;
}

// The frame loop's poll of the shared client, once per frame at its start. The service lives in
// the engine's list, so it ends with that engine; the next use of the client under another
// engine registers again there.
std::weak_ptr<int>& PollToken()
{
    static std::weak_ptr<int> token;
    return token;
}

void EnsureFramePoll()
{
    // The service's lambda holds the only lasting reference to the token. While it lives, the weak
    // pointer blocks a second registration; once the engine drops the service, the pointer expires
    // and the next call registers again.
    if (!Engine::Exists() || !PollToken().expired())
        return;
    auto token = std::make_shared<int>(0);
    PollToken() = token;
    Engine::Current().AddService(FramePhase::BeginFrame, [token] {
        // The slot is empty after CloseShared, while the service stays and picks up a client
        // created later.
        if (auto& client = SharedSlot())
            client->Poll();
    });
}
} // namespace

HttpClient& HttpClient::Shared()
{
    auto& slot = SharedSlot();
    if (!slot)
        slot = std::make_unique<HttpClient>();
    // Checked on each use, because the client can outlive the engine that polled it. Without an
    // engine nothing is registered, and requests advance only if the caller polls.
    EnsureFramePoll();
    return *slot;
}

// Open requests are dropped without their completions; the next call to Shared makes a new client.
void HttpClient::CloseShared() { SharedSlot().reset(); }

} // namespace bb
