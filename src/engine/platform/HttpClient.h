#pragma once

#include "engine/platform/HttpRequest.h"
#include "engine/platform/HttpResponse.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bb {

// GET requests over libcurl's multi interface, driven by the frame loop: Poll() is called once
// per frame on the main thread, advances every transfer without waiting, and is the only place
// completions run, so handlers need no locks and may start or abort requests (those take effect
// from the next Poll). Get and Abort never block and never call a completion themselves. A Poll
// takes at most maxBytesPerPoll of each body, so a fast or endless server costs a frame a slice
// of work, never the copying of megabytes.
//
// Each request ends with exactly one completion: Finished (any status code), Error, Aborted,
// ConnectionTimedOut or TimedOut. Limits come from HttpRequestOptions; only http and https are
// spoken, also across redirects. Destroying the client drops requests still running without
// calling their completions.
class HttpClient {
public:
    using RequestId = uint64_t;
    using Completion = std::function<void(const HttpRequest&, const HttpResponse&)>;

    HttpClient();
    explicit HttpClient(HttpRequestOptions defaults);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    RequestId Get(const std::string& uri, Completion completion);
    RequestId Get(const std::string& uri, Completion completion, const HttpRequestOptions& options);
    // Ends a running request; its completion runs with Aborted on the next Poll. False when
    // the request is not running (unknown, or already ended).
    bool Abort(RequestId id);

    void Poll();
    // Requests whose completion has not run yet.
    size_t PendingCount() const { return mRunning.size() + mEnded.size(); }

    const HttpRequestOptions& Defaults() const { return mDefaults; }

    // The game's client; the frame loop polls it.
    static HttpClient& Shared();
    static void CloseShared();

    // One request in flight (internal; public only for curl's C callbacks).
    struct Transfer;

private:
    void Collect();
    void End(std::unique_ptr<Transfer> transfer);

    HttpRequestOptions mDefaults;
    void* mMulti = nullptr; // CURLM*
    RequestId mNextId = 1;
    std::map<RequestId, std::unique_ptr<Transfer>> mRunning;
    std::vector<std::unique_ptr<Transfer>> mEnded;
};

} // namespace bb
