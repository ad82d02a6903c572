#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bb {

// How a request ended.
enum class HttpRequestState {
    Processing,         // still running (never seen by a completion)
    Finished,           // a response arrived; look at its status code
    Error,              // refused, reset, garbage, too many redirects, body over the cap, bad URI...
    Aborted,            // HttpClient::Abort
    ConnectionTimedOut, // no connection within the connect time-out
    TimedOut,           // connected, but the whole exchange took longer than the time-out
};

const char* ToString(HttpRequestState state);

// Limits of one request. The defaults keep a slow or hostile server from holding the game:
// every request ends on its own, bodies cannot fill memory, redirects cannot loop, and TLS
// certificates are checked.
struct HttpRequestOptions {
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds timeout{30000};
    size_t maxBodyBytes = 32u << 20;
    // Body bytes one request may take in one Poll (one frame); 0 for no limit. A fast server or
    // an endless body is then received a slice per frame instead of megabytes inside one frame,
    // and 256 KiB a frame is still 15 MB/s at 60 Hz.
    size_t maxBytesPerPoll = 256u << 10;
    int maxRedirects = 5;
    std::vector<std::string> headers; // "Name: value"
};

// The request as its completion sees it.
struct HttpRequest {
    uint64_t id = 0;
    std::string uri;
    HttpRequestState state = HttpRequestState::Processing;
    // Why it ended when it did not finish, starting with "HttpClient: ".
    std::string error;
};

} // namespace bb
